/*
 * Implements FleetRelay: a QTcpServer on localhost at a port the system picks. Each accepted
 * socket is recorded at its index in m_clients, with a reassembly buffer at the same index in
 * m_reassembly. On readyRead, bytes are split into frames, unescaped and parsed; each parsed frame
 * is recorded and, where the relay's flags and vehicle table allow, answered on the same socket.
 * The static builders lay frames out as 0x7E, ID, body length, BCD terminal ID, flow number, body,
 * XOR check and 0x7E, and then escape them.
 */
#include "FleetRelay.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"

#include <QTcpSocket>

namespace {
// Big-endian: 0x1234 gives the bytes 0x12 then 0x34.
QByteArray u16(quint16 v)
{
    QByteArray bytes;
    bytes.append(char(v >> 8)).append(char(v & 0xFF));
    return bytes;
}

// The high 16 bits come first, so 0x00010002 gives 00 01 00 02.
QByteArray u32(quint32 v)
{
    return u16(quint16(v >> 16)) + u16(quint16(v & 0xFFFF));
}

// The 28 bytes of a position record without reply flow number: no alarm,
// positioned, a point in Hefei, the given speed, heading 90, 2014-05-06 14:37:12.
QByteArray record(quint16 speedTenths)
{
    // 4+4+4+4+2+2+2+6 bytes, which makes the 28 the header promises.
    return u32(0) + u32(0x2) + u32(31859600) + u32(117271000) + u16(40) + u16(speedTenths) + u16(90)
        + QByteArray::fromHex("140506143712");
}
} // namespace

FleetRelay::FleetRelay()
{
    // Port 0 lets the system choose a free port, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FleetRelay::onNewConnection);
}

FleetRelay::~FleetRelay()
{
    // Aborting drops each open socket at once, without waiting for pending writes.
    for (const QPointer<QTcpSocket> &client : std::as_const(m_clients)) {
        if (client)
            client->abort();
    }
}

int FleetRelay::openConnections() const
{
    int open = 0;
    for (const QPointer<QTcpSocket> &client : m_clients)
        open += client && client->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

QList<quint16> FleetRelay::receivedIds(int connection) const
{
    QList<quint16> ids;
    for (const Received &r : m_received) {
        if (connection < 0 || r.connection == connection)
            ids.append(r.id);
    }
    return ids;
}

void FleetRelay::send(const QByteArray &bytes)
{
    // Without a connection, or once the latest socket is gone, the bytes are dropped without
    // notice.
    if (!m_clients.isEmpty() && m_clients.last())
        m_clients.last()->write(bytes);
}

void FleetRelay::dropConnection()
{
    if (!m_clients.isEmpty() && m_clients.last()) {
        // Queued writes are pushed out before the close begins.
        m_clients.last()->flush();
        m_clients.last()->disconnectFromHost();
    }
}

void FleetRelay::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // Sockets are never removed from the list, so the size before appending stays this
        // connection's index for the life of the lambda.
        const int connection = int(m_clients.size());
        m_clients.append(client);
        m_reassembly.append(QByteArray());
        connect(client, &QTcpSocket::readyRead, this, [this, connection] { onReadyRead(connection); });
    }
}

void FleetRelay::onReadyRead(int connection)
{
    QTcpSocket *client = m_clients.at(connection);
    if (!client)
        return;
    QList<QByteArray> frames;
    // Each connection's own buffer is handed to the splitter along with the newly read bytes.
    ByteUtility::dealByte7E(client->readAll(), frames, m_reassembly[connection]);
    for (QByteArray &escaped : frames) {
        ByteUtility::dealByte7D(escaped);
        const std::optional<TerminalFrame> frame = TerminalFrame::fromBytes(escaped);
        // Frames that fail to parse are dropped and not recorded.
        if (!frame)
            continue;
        const Received r { connection, frame->messageId(), frame->terminalNumber(), frame->flowNumber(), escaped };
        m_received.append(r);
        answer(connection, r);
    }
}

void FleetRelay::answer(int connection, const Received &r)
{
    QTcpSocket *client = m_clients.at(connection);
    // The vehicle the query names, whatever the length of its ID.
    QString terminalId = r.terminalNumber.mid(1);
    for (auto it = vehicles.cbegin(); it != vehicles.cend(); ++it) {
        if (ByteUtility::normalTerminalId(it.key()) == r.terminalNumber)
            terminalId = it.key();
    }
    switch (r.id) {
    case MessageId::FleetLogin:
        // With the flag off, or for a vehicle not in the table, nothing is sent, which lets a test
        // make the relay go silent.
        if (answersLogin)
            client->write(loginAnswer());
        break;
    case MessageId::OnlineState:
        if (answersQueries && vehicles.contains(terminalId))
            client->write(stateAnswer(terminalId, vehicles.value(terminalId).online));
        break;
    case MessageId::PositionQuery:
        if (answersQueries && vehicles.contains(terminalId))
            client->write(positionAnswer(terminalId, vehicles.value(terminalId).speedTenths, r.flow));
        break;
    default:
        break;
    }
}

QByteArray FleetRelay::frame(quint16 id, const QString &terminalId, const QByteArray &body, quint16 flow)
{
    QByteArray f(1, char(0x7E));
    f += u16(id) + u16(quint16(body.size())) + ByteUtility::terminalIDStringToBCD(terminalId) + u16(flow) + body;
    char check = 0;
    // The check is the XOR of every byte after the opening 0x7E, up to the end of the body; for
    // example, the bytes 01 02 03 give 00.
    for (qsizetype i = 1; i < f.size(); ++i)
        check ^= f.at(i);
    f.append(check).append(char(0x7E));
    // Escaping comes last, so the check covers the raw bytes.
    ByteUtility::escapeMessage(f);
    return f;
}

QByteArray FleetRelay::loginAnswer()
{
    // The answer carries an empty terminal ID and a one-byte body of zero.
    return frame(MessageId::FleetLogin, QString(), QByteArray(1, '\0'));
}

QByteArray FleetRelay::stateAnswer(const QString &terminalId, bool online)
{
    return frame(MessageId::OnlineState, terminalId, QByteArray(1, online ? '\x01' : '\0'));
}

QByteArray FleetRelay::positionAnswer(const QString &terminalId, quint16 speedTenths, quint16 replyFlow)
{
    // The two-byte reply flow plus the 28-byte record give the 30-byte body.
    return frame(MessageId::PositionAnswer, terminalId, u16(replyFlow) + record(speedTenths));
}

QByteArray FleetRelay::positionReport(const QString &terminalId, quint16 speedTenths)
{
    return frame(MessageId::PositionReport, terminalId, record(speedTenths));
}

QByteArray FleetRelay::unescape(const QByteArray &escaped)
{
    QByteArray frame = escaped;
    ByteUtility::dealByte7D(frame);
    return frame;
}

/*
 * Plays the relay server that a terminal client talks to over TCP. Frames are flag-delimited and
 * escaped, with a big-endian header, a length field, an XOR check byte and an optional sub-package
 * header. Incoming bytes are cut into frames per connection, parsed, recorded and used to learn
 * which terminals a connection watches. Unless the relay is silent, they are then answered from
 * per-terminal Terminal state. Outgoing frames pass through queue, which can batch them per
 * event-loop turn, then emitUnit, which can split units in two, then pump, which writes chunks one
 * at a time.
 */
#include "peers/FakeRelay.h"

#include "core/terminal/ByteUtility.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {
constexpr char Flag = 0x7E;
constexpr char Escape = 0x7D;
// The low ten bits of the properties word hold the body length, so the header records only the low
// ten bits of a body's size.
constexpr quint16 LengthMask = 0x03FF;
// Set in the properties word when a total and an index word follow the 13-byte header.
constexpr quint16 SubPackageBit = 0x2000;
constexpr quint32 ReportIntervalParameter = 0x0029;
// The multimedia header at the start of a picture's first package.
constexpr int MediaHeaderSize = 36;

// Writes the most significant byte first, matching the big-endian reads below.
void appendU16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void appendU32(QByteArray &out, quint32 value)
{
    appendU16(out, quint16(value >> 16));
    appendU16(out, quint16(value & 0xFFFF));
}

// Callers check sizes first so that offset plus two (or four) stays inside bytes.
quint16 readU16(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

quint32 readU32(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// 7D 01 and 7D 02 between the flags back to 7D and 7E.
QByteArray unescape(const QByteArray &wire)
{
    // An escape byte is translated only when it is not the first byte and at least two bytes
    // follow it; otherwise it is copied as is. Example: 7E 00 7D 02 01 7E gives 7E 00 7E 01 7E.
    QByteArray out;
    out.reserve(wire.size());
    for (qsizetype i = 0; i < wire.size(); ++i) {
        const char byte = wire[i];
        if (byte == Escape && i > 0 && i + 2 < wire.size()) {
            if (wire[i + 1] == 0x01) {
                out.append(Escape);
                ++i;
                continue;
            }
            if (wire[i + 1] == 0x02) {
                out.append(Flag);
                ++i;
                continue;
            }
        }
        out.append(byte);
    }
    return out;
}

// Reads the six BCD bytes at offsets 5 to 10 as twelve digits, two per byte, high nibble first.
QString headerDigits(const QByteArray &bytes)
{
    QString digits;
    for (int i = 5; i < 11; ++i) {
        const auto byte = quint8(bytes[i]);
        digits += QString::number(byte >> 4) + QString::number(byte & 0x0F);
    }
    return digits;
}

// Packs yyMMddHHmmss into six bytes, each holding two digits as its high and low nibble.
QByteArray bcdTime(const QDateTime &time)
{
    const QString digits = time.toString(QStringLiteral("yyMMddHHmmss"));
    QByteArray out;
    for (int i = 0; i + 1 < digits.size(); i += 2)
        out.append(char((digits[i].digitValue() << 4) | digits[i + 1].digitValue()));
    return out;
}

// The check byte XORs everything after the opening flag. Escaping runs last, over the complete
// frame including the check byte and closing flag.
QByteArray finishFrame(QByteArray frame)
{
    char check = 0;
    for (qsizetype i = 1; i < frame.size(); ++i)
        check ^= frame[i];
    frame.append(check);
    frame.append(Flag);
    ByteUtility::escapeMessage(frame);
    return frame;
}

// Lays out the 13-byte header that handleFrame expects: flag, message id, properties, terminal
// number as six BCD bytes (padded with zeros or cut to six), and flow number.
QByteArray header(quint16 messageId, quint16 properties, const QString &terminalNumber, quint16 flowNumber)
{
    QByteArray frame;
    frame.append(Flag);
    appendU16(frame, messageId);
    appendU16(frame, properties);
    QByteArray bcd = ByteUtility::terminalIDStringToBCD(terminalNumber);
    bcd.resize(6, '\0');
    frame.append(bcd);
    appendU16(frame, flowNumber);
    return frame;
}
} // namespace

FakeRelay::FakeRelay(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Registration lets Frame travel through queued signal connections.
    qRegisterMetaType<FakeRelay::Frame>();
    connect(m_server, &QTcpServer::newConnection, this, &FakeRelay::onNewConnection);
}

FakeRelay::~FakeRelay()
{
    for (const auto &connection : m_connections) {
        if (connection->socket) {
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
    }
}

bool FakeRelay::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeRelay::port() const
{
    return m_server->serverPort();
}

// Creates a default Terminal for an unknown id, so tests can configure a terminal before any frame
// names it.
FakeRelay::Terminal &FakeRelay::terminal(const QString &terminalId)
{
    return m_terminals[terminalId];
}

QList<FakeRelay::Frame> FakeRelay::received(quint16 messageId) const
{
    QList<Frame> frames;
    for (const Frame &frame : m_received) {
        if (frame.messageId == messageId)
            frames.append(frame);
    }
    return frames;
}

// Connection 0 means every connection; serials start at 1, so no real connection has it.
QList<quint16> FakeRelay::receivedIds(int connection) const
{
    QList<quint16> ids;
    for (const Frame &frame : m_received) {
        if (connection == 0 || frame.connection == connection)
            ids.append(frame.messageId);
    }
    return ids;
}

void FakeRelay::clearReceived()
{
    m_received.clear();
    m_malformed = 0;
}

int FakeRelay::openConnectionCount() const
{
    int open = 0;
    for (const auto &connection : m_connections)
        open += connection->socket ? 1 : 0;
    return open;
}

// Walks newest first and returns the serial of the last still-open connection, or 0 when none is
// open.
int FakeRelay::latestConnection() const
{
    for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
        if ((*it)->socket)
            return (*it)->serial;
    }
    return 0;
}

void FakeRelay::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Connections live on the heap so the raw pointers captured below stay valid as
        // m_connections grows. Entries are never removed; only their socket is nulled.
        auto connection = std::make_unique<Connection>();
        connection->serial = ++m_serial;
        connection->socket = socket;
        Connection *raw = connection.get();
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] {
            // While stalled, incoming bytes stay in the socket until setStalled(false) reads them.
            if (!m_stalled)
                readFrom(raw);
        });
        // Nulling the socket makes every loop skip this connection and stops readFrom and pump.
        // The Connection stays for its serial and watch list.
        connect(socket, &QTcpSocket::disconnected, this, [this, raw, socket] {
            raw->socket = nullptr;
            socket->deleteLater();
            Q_EMIT connectionClosed(raw->serial);
        });
        // A one-byte read buffer makes the socket stop reading from the network once it holds a
        // byte, so the peer's writes back up while stalled.
        if (m_stalled)
            socket->setReadBufferSize(1);
        Q_EMIT connectionOpened(raw->serial);
    }
}

void FakeRelay::setStalled(bool stalled)
{
    m_stalled = stalled;
    for (const auto &connection : m_connections) {
        if (!connection->socket)
            continue;
        // Zero restores an unlimited buffer. Reading at once picks up what arrived while stalled,
        // since no new readyRead may come for it.
        connection->socket->setReadBufferSize(stalled ? 1 : 0);
        if (!stalled)
            readFrom(connection.get());
    }
}

void FakeRelay::closeConnections()
{
    for (const auto &connection : m_connections) {
        if (connection->socket)
            connection->socket->disconnectFromHost();
    }
}

void FakeRelay::readFrom(Connection *connection)
{
    if (!connection->socket)
        return;
    // Bytes before a flag are dropped, and pending carries a partial frame over to the next read.
    // Example: 00 7E 7E 01 … 7E drops the 00, the second 7E collapses onto the first, and the
    // final flag closes the frame.
    const QByteArray bytes = connection->socket->readAll();
    for (const char byte : bytes) {
        if (connection->pending.isEmpty()) {
            if (byte == Flag)
                connection->pending.append(byte);
            continue;
        }
        connection->pending.append(byte);
        if (byte != Flag)
            continue;
        if (connection->pending.size() == 2) {
            // Two flags in a row: the second starts the frame.
            connection->pending.truncate(1);
            continue;
        }
        // Copied before clearing so the next frame can start while this one is handled.
        const QByteArray wire = connection->pending;
        connection->pending.clear();
        handleFrame(connection, wire);
        // Handling a frame can leave the connection without a socket; the remaining bytes are then
        // not parsed.
        if (!connection->socket)
            return;
    }
}

void FakeRelay::handleFrame(Connection *connection, const QByteArray &wire)
{
    Frame frame;
    frame.connection = connection->serial;
    frame.wire = wire;
    frame.bytes = unescape(wire);
    const QByteArray &bytes = frame.bytes;
    // 15 bytes is the 13-byte header plus check code and closing flag. Shorter frames are only
    // counted as malformed: not recorded, signalled or answered.
    if (bytes.size() < 15) {
        ++m_malformed;
        return;
    }
    frame.messageId = readU16(bytes, 1);
    frame.properties = readU16(bytes, 3);
    frame.terminalNumber = headerDigits(bytes);
    frame.flowNumber = readU16(bytes, 11);
    // The header's length is capped at what lies before the check code. Example: 20 unescaped
    // bytes with length 10 leave 5 available, so the body is 5 bytes.
    const qsizetype available = bytes.size() - 2 - 13;
    frame.body = bytes.mid(13, qMin<qsizetype>(frame.properties & LengthMask, available));
    char check = 0;
    // Recomputes the XOR from after the opening flag up to the check byte. A mismatch is only
    // noted in checkCodeValid; the frame is still recorded and answered.
    for (qsizetype i = 1; i < bytes.size() - 2; ++i)
        check ^= bytes[i];
    frame.checkCodeValid = check == bytes[bytes.size() - 2];
    m_received.append(frame);
    watch(connection, frame);
    Q_EMIT frameReceived(frame);
    if (!m_silent)
        answer(connection, frame);
}

void FakeRelay::watch(Connection *connection, const Frame &frame)
{
    // A fleet login's first four body bytes name a fleet, and every terminal of that fleet becomes
    // watched by this connection.
    if (frame.messageId == FleetLogin) {
        if (frame.body.size() >= 4) {
            for (const QString &terminalId : m_fleets.value(readU32(frame.body, 0)))
                connection->watched.insert(terminalId);
        }
        return;
    }
    // A fleet link names its user where a vehicle's link names the terminal.
    const QString terminalId = frame.terminalId();
    // An id that parses as a number within 32 bits and names a known fleet adds that fleet's
    // members instead of itself. Example: "42" with fleet 42 defined adds its members; "42"
    // without it adds "42".
    bool isNumber = false;
    const qulonglong number = terminalId.toULongLong(&isNumber);
    if (isNumber && number <= 0xFFFFFFFFu && m_fleets.contains(quint32(number))) {
        for (const QString &member : m_fleets.value(quint32(number)))
            connection->watched.insert(member);
        return;
    }
    connection->watched.insert(terminalId);
}

void FakeRelay::answer(Connection *connection, const Frame &frame)
{
    const QString number = frame.terminalNumber;
    const quint16 flow = frame.flowNumber;
    // Replies take a fresh flow number from nextFlow, while withFlow puts the request's own flow
    // number first in the body to tie the answer to it.
    auto reply
        = [&](quint16 id, const QByteArray &body) { queue(connection, buildFrame(id, number, nextFlow(), body)); };
    auto withFlow = [&](const QByteArray &rest) {
        QByteArray body;
        appendU16(body, flow);
        return body + rest;
    };
    // The general response body is the request's flow number, then its message id, then the
    // terminal's scripted result byte.
    auto general = [&](const Terminal &terminal) {
        QByteArray result;
        appendU16(result, frame.messageId);
        result.append(char(terminal.commandResult));
        reply(GeneralResponse, withFlow(result));
    };

    // Logins and heartbeats are answered by the relay itself, before any terminal state is looked
    // up or created. Logins get a zero result byte unless logins are withheld.
    switch (frame.messageId) {
    case FleetLogin:
        if (m_withholdsLogins)
            return;
        queue(connection, buildFrame(FleetLogin, QStringLiteral("000000000000"), nextFlow(), QByteArray(1, '\0')));
        return;
    case SingleLogin:
        if (!m_withholdsLogins)
            reply(SingleLogin, QByteArray(1, '\0'));
        return;
    case Heartbeat:
        reply(HeartbeatAnswer, {});
        return;
    default:
        break;
    }

    // operator[] creates a default Terminal for an id not seen before, so any frame with a new id
    // adds an entry.
    Terminal &terminal = m_terminals[frame.terminalId()];
    switch (frame.messageId) {
    case OnlineState:
        reply(OnlineState, QByteArray(1, terminal.online ? '\x01' : '\0'));
        return;
    case AlarmBinding: {
        // A nonzero body byte 1 means unbind, and the token is the text from byte 2 up to the
        // first zero byte. Example: 00 01 'a' 'b' 00 unbinds "ab".
        const bool unbind = frame.body.size() > 1 && frame.body[1] != '\0';
        const QString token = QString::fromLatin1(frame.body.mid(2)).section(QChar(0), 0, 0);
        if (unbind)
            terminal.boundTokens.remove(token);
        else
            terminal.boundTokens.insert(token);
        reply(AlarmBinding, QByteArray(1, unbind ? '\x01' : '\0'));
        return;
    }
    default:
        break;
    }

    // Everything else is for the terminal, which answers only when it is
    // reachable and willing.
    if (!terminal.online || !terminal.answersCommands)
        return;
    switch (frame.messageId) {
    case PositionQuery:
        reply(PositionAnswer, withFlow(positionReport(terminal)));
        return;
    case DoorControl:
        // Bit 0 of the first body byte sets or clears status bit 12; an empty body leaves the
        // status alone. Either way the reply carries the current position report.
        if (!frame.body.isEmpty()) {
            if (frame.body[0] & 0x01)
                terminal.statusWord |= 1u << 12;
            else
                terminal.statusWord &= ~(1u << 12);
        }
        reply(DoorControlAnswer, withFlow(positionReport(terminal)));
        return;
    case CircuitControl:
        if (!frame.body.isEmpty()) {
            // Bits 0 and 1 set and clear status bit 10, and bits 2 and 3 set and clear bit 11.
            // Clears come after sets, so command 0x03 leaves bit 10 clear.
            const auto command = quint8(frame.body[0]);
            if (command & 0x01)
                terminal.statusWord |= 1u << 10;
            if (command & 0x02)
                terminal.statusWord &= ~(1u << 10);
            if (command & 0x04)
                terminal.statusWord |= 1u << 11;
            if (command & 0x08)
                terminal.statusWord &= ~(1u << 11);
        }
        reply(CircuitControlAnswer, withFlow(QByteArray(1, char(terminal.commandResult))));
        return;
    case Question:
        reply(QuestionAnswer, withFlow(QByteArray(1, char(terminal.answerId))));
        return;
    case QueryParameters: {
        // Lists one parameter: count 1, the parameter id, length 4, and the interval as a 32-bit
        // value.
        QByteArray items(1, '\x01');
        appendU32(items, ReportIntervalParameter);
        items.append('\x04');
        appendU32(items, terminal.reportInterval);
        reply(ParameterAnswer, withFlow(items));
        return;
    }
    case SetParameters:
        // Reads body byte 0 as the count, bytes 1–4 as the id, byte 5 as the length and bytes 6–9
        // as the value. Any other body is still acknowledged by the general response.
        if (frame.body.size() >= 10 && qFromBigEndian<quint32>(frame.body.constData() + 1) == ReportIntervalParameter)
            terminal.reportInterval = qFromBigEndian<quint32>(frame.body.constData() + 6);
        general(terminal);
        return;
    case FirmwareQuery:
        // The answer carries no reply flow number in its body; the terminal
        // gives the query's number in the header.
        queue(connection, buildFrame(FirmwareAnswer, number, flow, terminal.firmwareText));
        return;
    case TakePicture:
        // The general response is queued before any picture package, so it reaches the client
        // first. Channel and resolution from body bytes 0 and 6 persist on the terminal for later
        // pictures.
        general(terminal);
        if (frame.body.size() >= 7) {
            terminal.pictureChannel = quint8(frame.body.at(0));
            terminal.pictureResolution = quint8(frame.body.at(6));
        }
        // When set, the camera callback replaces the stored picture on each command; otherwise the
        // picture already on the terminal is reused. An empty picture sends nothing after the
        // general response.
        if (m_camera && !terminal.failsPictures)
            terminal.picture = m_camera(frame.terminalId(), terminal.pictureChannel, terminal.pictureResolution);
        if (terminal.failsPictures)
            reply(PictureFailed, {});
        else if (!terminal.picture.isEmpty())
            sendPicture(connection, number, terminal, terminal.skipPackages);
        return;
    case PictureResend:
        if (frame.body.size() >= 4 && !terminal.picture.isEmpty()) {
            // The index from body bytes 2–3 is 1-based. Out-of-range or lost packages get no
            // answer at all.
            const int index = readU16(frame.body, 2);
            if (index >= 1 && index <= packageCount(terminal) && !terminal.lostPackages.contains(index))
                queue(connection, picturePackage(number, terminal, index));
        }
        return;
    case TerminalControl:
    case TextMessage:
    case CallBack:
        general(terminal);
        return;
    default:
        return;
    }
}

// Resolution codes other than 2, 3 and 4 fall back to 320 by 240.
QSize FakeRelay::pictureSize(int resolution)
{
    switch (resolution) {
    case 2:
        return { 640, 480 };
    case 3:
        return { 800, 600 };
    case 4:
        return { 1024, 768 };
    default:
        return { 320, 240 };
    }
}

// Ceiling division with a package size of at least one. Example: 2500 picture bytes in 1000-byte
// packages give 3 packages; an empty picture gives 0.
int FakeRelay::packageCount(const Terminal &terminal) const
{
    const int size = qMax(1, terminal.packageSize);
    return int((terminal.picture.size() + size - 1) / size);
}

QByteArray FakeRelay::picturePackage(const QString &terminalNumber, const Terminal &terminal, int index) const
{
    const int size = qMax(1, terminal.packageSize);
    QByteArray body;
    // Only the first package carries the 36-byte multimedia header: id, media type, format, event,
    // channel, then the 28-byte position report.
    if (index == 1) {
        appendU32(body, terminal.multimediaId);
        body.append('\0'); // picture
        body.append('\0'); // JPEG
        body.append('\0'); // taken on command
        body.append(char(terminal.pictureChannel > 0 ? terminal.pictureChannel : 1)); // the camera that took it
        body.append(positionReport(terminal));
        Q_ASSERT(body.size() == MediaHeaderSize);
    }
    // Package i carries picture bytes from (i−1)·size, and the last package may be shorter.
    // Example: with size 1000, package 3 of 2500 bytes holds bytes 2000–2499.
    body.append(terminal.picture.mid(qsizetype(index - 1) * size, size));
    // A positive claimedTotal is written instead of the real count. Flow numbers follow m_flow +
    // index − 1, so consecutive packages get consecutive numbers.
    const int total = terminal.claimedTotal > 0 ? terminal.claimedTotal : packageCount(terminal);
    return buildPackage(MultimediaData, terminalNumber, quint16(m_flow + index - 1), quint16(total), quint16(index),
                        body);
}

void FakeRelay::sendPicture(Connection *connection, const QString &terminalNumber, const Terminal &terminal,
                            const QSet<int> &skip)
{
    const int total = packageCount(terminal);
    for (int index = 1; index <= total; ++index) {
        if (!skip.contains(index) && !terminal.lostPackages.contains(index))
            queue(connection, picturePackage(terminalNumber, terminal, index));
    }
    // Advances m_flow past all packages, sent or skipped, so the next picture's flow numbers start
    // after these.
    m_flow = quint16(m_flow + total);
}

// 28 bytes: alarm word, status word, latitude and longitude as 32-bit values; altitude, speed and
// direction as 16-bit values; then the six-byte BCD time.
QByteArray FakeRelay::positionReport(const Terminal &terminal)
{
    QByteArray report;
    appendU32(report, terminal.alarmWord);
    appendU32(report, terminal.statusWord);
    appendU32(report, terminal.latitude);
    appendU32(report, terminal.longitude);
    appendU16(report, terminal.altitude);
    appendU16(report, terminal.speed);
    appendU16(report, terminal.direction);
    report.append(bcdTime(terminal.time));
    return report;
}

QByteArray FakeRelay::buildFrame(quint16 messageId, const QString &terminalNumber, quint16 flowNumber,
                                 const QByteArray &body)
{
    // No sub-package header; the properties carry only the length.
    return finishFrame(header(messageId, quint16(body.size() & LengthMask), terminalNumber, flowNumber) + body);
}

QByteArray FakeRelay::buildPackage(quint16 messageId, const QString &terminalNumber, quint16 flowNumber, quint16 total,
                                   quint16 index, const QByteArray &body)
{
    QByteArray frame
        = header(messageId, quint16((body.size() & LengthMask) | SubPackageBit), terminalNumber, flowNumber);
    appendU16(frame, total);
    appendU16(frame, index);
    return finishFrame(frame + body);
}

void FakeRelay::sendPositionReport(const QString &terminalId)
{
    // Uses the terminal id as the header's terminal number, and creates the terminal's state if it
    // is missing.
    deliver(terminalId, buildFrame(PositionReport, terminalId, nextFlow(), positionReport(terminal(terminalId))));
}

void FakeRelay::sendAlarm(const QString &terminalId, quint32 alarmWord)
{
    // The alarm word stays on the terminal, so later position reports and picture headers carry it
    // too.
    terminal(terminalId).alarmWord = alarmWord;
    sendPositionReport(terminalId);
}

void FakeRelay::sendOnlineState(const QString &terminalId, quint8 stateByte)
{
    deliver(terminalId, buildFrame(OnlineState, terminalId, nextFlow(), QByteArray(1, char(stateByte))));
}

void FakeRelay::sendFrame(quint16 messageId, const QString &terminalNumber, const QByteArray &body,
                          std::optional<quint16> flowNumber)
{
    // Ignores routing and goes to every open connection. A given flow number is used as is;
    // otherwise nextFlow supplies one.
    broadcast(buildFrame(messageId, terminalNumber, flowNumber ? *flowNumber : nextFlow(), body));
}

void FakeRelay::sendRaw(const QByteArray &bytes)
{
    // Queued unframed and unescaped, so tests can send malformed input.
    broadcast(bytes);
}

void FakeRelay::broadcast(const QByteArray &bytes)
{
    for (const auto &connection : m_connections) {
        if (connection->socket)
            queue(connection.get(), bytes);
    }
}

void FakeRelay::deliver(const QString &terminalId, const QByteArray &bytes)
{
    // Without routing, every open connection gets every delivery. With routing, only connections
    // watching the terminal get it, and none do when nobody watches it.
    if (!m_routes) {
        broadcast(bytes);
        return;
    }
    for (const auto &connection : m_connections) {
        if (connection->socket && connection->watched.contains(terminalId))
            queue(connection.get(), bytes);
    }
}

void FakeRelay::queue(Connection *connection, const QByteArray &bytes)
{
    // With batching on, frames queued in one turn are joined and leave as one unit on the next
    // event-loop turn. Example: three frames queued together become one write. batchQueued lets
    // only the first of them schedule the timer.
    if (!m_batch) {
        emitUnit(connection, bytes);
        return;
    }
    connection->batch += bytes;
    if (connection->batchQueued)
        return;
    connection->batchQueued = true;
    QTimer::singleShot(0, this, [this, connection] {
        connection->batchQueued = false;
        const QByteArray batch = std::exchange(connection->batch, QByteArray());
        if (!batch.isEmpty())
            emitUnit(connection, batch);
    });
}

void FakeRelay::emitUnit(Connection *connection, const QByteArray &unit)
{
    // Splitting halves each unit, so a frame arrives in two pieces and a batch may be cut
    // mid-frame; a single byte is never split.
    if (m_split && unit.size() > 1) {
        const qsizetype cut = unit.size() / 2;
        connection->outgoing.append(unit.left(cut));
        connection->outgoing.append(unit.mid(cut));
    } else {
        connection->outgoing.append(unit);
    }
    // pumping keeps a second chain from starting on a connection whose later chunks are still
    // waiting on a timer.
    if (!connection->pumping)
        pump(connection);
}

void FakeRelay::pump(Connection *connection)
{
    // A closed connection drops whatever was still queued for it.
    if (!connection->socket) {
        connection->outgoing.clear();
        connection->pumping = false;
        return;
    }
    if (connection->outgoing.isEmpty()) {
        connection->pumping = false;
        return;
    }
    connection->socket->write(connection->outgoing.takeFirst());
    // flush sends the chunk toward the network now rather than leaving it buffered with the next
    // one.
    connection->socket->flush();
    if (connection->outgoing.isEmpty()) {
        connection->pumping = false;
        return;
    }
    // Chunks after the first wait, so that each reaches the other side in a read of its own.
    connection->pumping = true;
    QTimer::singleShot(m_split ? m_splitDelayMs : 0, this, [this, connection] { pump(connection); });
}

/*
 * Answers terminal queries over UDP on the loopback address. Each pending datagram is first
 * recorded and signalled. Only then, if it parses as a query and the server is not silent, a
 * GB18030 reply goes back to its sender. That reply is the text set for the terminal, or the
 * answerForUnknown text.
 */
#include "FakeUpgradeServer.h"

#include "core/util/Gb18030.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>

FakeUpgradeServer::FakeUpgradeServer(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &FakeUpgradeServer::readPending);
}

FakeUpgradeServer::~FakeUpgradeServer() = default;

bool FakeUpgradeServer::listen(quint16 port)
{
    if (!m_socket->bind(QHostAddress::LocalHost, port))
        return false;
    m_port = m_socket->localPort();
    return true;
}

void FakeUpgradeServer::setAnswer(const QString &terminalId, const QString &text)
{
    m_answers.insert(terminalId, text);
}

QString FakeUpgradeServer::answerForUnknown(const QString &terminalId)
{
    return QStringLiteral("终端%1未登记").arg(terminalId);
}

QString FakeUpgradeServer::terminalIdOfQuery(const QByteArray &datagram)
{
    // The whole datagram must match: an asterisk, 1 to 20 digits, then ",A#". For example
    // "*13800000001,A#" gives "13800000001", while a trailing newline gives no match.
    static const QRegularExpression query(QStringLiteral("^\\*(\\d{1,20}),A#$"));
    if (datagram.size() > MaxQueryBytes)
        return {};
    const QRegularExpressionMatch match = query.match(QString::fromUtf8(datagram));
    return match.hasMatch() ? match.captured(1) : QString();
}

void FakeUpgradeServer::readPending()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        m_received.append(datagram.data());
        Q_EMIT datagramReceived(datagram.data());
        const QString terminalId = terminalIdOfQuery(datagram.data());
        // A datagram is recorded before this check, so silent mode and non-queries still show up
        // in received().
        if (m_silent || terminalId.isEmpty())
            continue;
        const QString text = m_answers.value(terminalId, answerForUnknown(terminalId));
        m_socket->writeDatagram(Gb18030::encode(text), datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

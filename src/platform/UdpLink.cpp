/*
 * Datagrams are sent through one QUdpSocket, bound on first send, and receive requests are
 * answered in order. A send stays in m_sends under a serial id until complete takes it out. That
 * happens from the event loop for a literal address or an empty host, otherwise after the host
 * lookup or its time-out, whichever comes first. Each successful send records its address and port
 * as a peer. onReadyRead keeps only datagrams from peers, at most maximumWaiting of them, and
 * deliverPending pairs them with pending receives. Once close has run, sendData and receiveData
 * are ignored.
 */
#include "platform/UdpLink.h"

#include "platform/Timer.h"

#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcUdpLink, "quonda.platform.udp")

namespace {
// Datagrams kept while no receive is pending; later ones are dropped.
constexpr int maximumWaiting = 16;
} // namespace

UdpLink::UdpLink(UdpLinkDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_receiveTimer(new Timer(0, true, this))
{
    connect(m_receiveTimer, &Timer::timeout, this, &UdpLink::onReceiveTimeout);
}

UdpLink::~UdpLink()
{
    m_delegate = nullptr;
    close();
}

quint16 UdpLink::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

bool UdpLink::ensureSocket()
{
    if (m_socket)
        return true;
    m_socket = new QUdpSocket(this);
    // Binds any port on all interfaces first and falls back to IPv4 only if that fails.
    if (!m_socket->bind(QHostAddress::Any, 0) && !m_socket->bind(QHostAddress::AnyIPv4, 0)) {
        qCWarning(lcUdpLink) << "cannot bind a local port:" << m_socket->errorString();
        // Deleted directly, since nothing is connected to it yet.
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpLink::onReadyRead);
    return true;
}

void UdpLink::sendData(const QByteArray &data, const QString &host, quint16 port, int timeoutMs, long tag)
{
    if (m_closed)
        return;
    Send send;
    // The serial id tells apart sends that share a tag. Once a send has completed, a second
    // completion for the same id, such as a lookup answer arriving after the time-out, finds
    // nothing.
    send.id = ++m_serial;
    send.data = data;
    send.host = host;
    send.port = port;
    send.tag = tag;
    const quint64 id = send.id;
    m_sends.append(send);

    const QHostAddress address(host);
    // A literal IPv4 or IPv6 address needs no lookup. An empty host gives a null address and is
    // reported as "no host".
    if (!address.isNull() || host.isEmpty()) {
        // Reported from the event loop, so that a delegate may send or close
        // inside its callbacks.
        QMetaObject::invokeMethod(
            this,
            [this, id, address] { complete(id, address, address.isNull() ? QStringLiteral("no host") : QString()); },
            Qt::QueuedConnection);
        return;
    }
    // The time-out covers only the host lookup; a literal address never gets one.
    if (timeoutMs >= 0) {
        auto *timer = new Timer(timeoutMs, true, this);
        connect(timer, &Timer::timeout, this, [this, id] { complete(id, {}, QStringLiteral("send timed out")); });
        // last() is still this send, because it was appended just above and nothing has run in
        // between.
        m_sends.last().timer = timer;
        timer->start();
    }
    // The lookup id is kept so that close and complete can abort a lookup that is still running;
    // the callback uses this link as its context.
    m_sends.last().lookupId = QHostInfo::lookupHost(host, this, [this, id](const QHostInfo &info) {
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            complete(id, {}, info.errorString());
        else
            complete(id, info.addresses().constFirst(), QString());
    });
}

void UdpLink::complete(quint64 id, const QHostAddress &address, const QString &lookupError)
{
    for (int i = 0; i < m_sends.size(); ++i) {
        if (m_sends[i].id != id)
            continue;
        Send done = m_sends.takeAt(i);
        if (done.timer)
            done.timer->deleteLater();
        // When the time-out completes a send first, its lookup is aborted.
        if (done.lookupId >= 0 && !lookupError.isEmpty())
            QHostInfo::abortHostLookup(done.lookupId);
        // A lookup error is reported as it stands, and nothing is transmitted.
        const QString error = lookupError.isEmpty() ? transmit(done, address) : lookupError;
        // Without a delegate the datagram still goes out; only the report is skipped.
        if (!m_delegate)
            return;
        if (error.isEmpty())
            m_delegate->didSendDataWithTag(this, done.tag);
        else
            m_delegate->didNotSendDataWithTag(this, done.tag, error);
        return;
    }
}

QString UdpLink::transmit(const Send &send, const QHostAddress &address)
{
    if (!ensureSocket())
        return QStringLiteral("no local port");
    // A short write counts as a failure, and the socket's error text becomes the
    // didNotSendDataWithTag error.
    if (m_socket->writeDatagram(send.data, address, send.port) != send.data.size())
        return m_socket->errorString();
    // The address is recorded once, after the first successful send to it, and replies from it are
    // accepted from then on.
    if (!isPeer(address, send.port))
        m_peers.append({ address, send.port });
    return {};
}

void UdpLink::receiveData(int timeoutMs, long tag)
{
    if (m_closed)
        return;
    m_receives.enqueue({ timeoutMs, tag });
    // As in the read queue, only the head receive has a running timer.
    if (m_receives.size() == 1 && timeoutMs >= 0)
        m_receiveTimer->start(timeoutMs);
    // Each call may queue its own delivery; deliverPending does nothing when either queue is
    // empty.
    if (!m_arrived.isEmpty())
        QMetaObject::invokeMethod(this, &UdpLink::deliverPending, Qt::QueuedConnection);
}

void UdpLink::close()
{
    m_closed = true;
    m_receiveTimer->stop();
    for (const Send &send : std::as_const(m_sends)) {
        if (send.lookupId >= 0)
            QHostInfo::abortHostLookup(send.lookupId);
    }
    // Completions already queued from the event loop then find their send gone and report nothing.
    m_sends.clear();
    m_receives.clear();
    m_arrived.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

bool UdpLink::isPeer(const QHostAddress &address, quint16 port) const
{
    for (const Peer &peer : m_peers) {
        // With ConvertV4MappedToIPv4, an IPv4-mapped IPv6 sender matches the plain IPv4 address
        // that was sent to.
        if (peer.port == port && peer.address.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

void UdpLink::onReadyRead()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        const QHostAddress sender = datagram.senderAddress();
        const auto port = quint16(datagram.senderPort());
        if (!isPeer(sender, port)) {
            qCDebug(lcUdpLink) << "datagram from a peer not asked ignored:" << sender << port;
            continue;
        }
        // When the queue is full, new arrivals are dropped and older ones are kept.
        if (m_arrived.size() >= maximumWaiting)
            continue;
        m_arrived.enqueue({ datagram.data(), Peer { sender, port } });
    }
    deliverPending();
}

void UdpLink::deliverPending()
{
    // The guard stops the loop if a delegate deletes the link inside didReceiveData.
    QPointer<UdpLink> self(this);
    while (self && !m_closed && !m_receives.isEmpty() && !m_arrived.isEmpty()) {
        const Receive receive = m_receives.dequeue();
        // One datagram answers one receive, in arrival order.
        const auto [data, peer] = m_arrived.dequeue();
        m_receiveTimer->stop();
        if (!m_receives.isEmpty() && m_receives.head().timeoutMs >= 0)
            m_receiveTimer->start(m_receives.head().timeoutMs);
        QHostAddress shown = peer.address;
        bool isV4 = false;
        // A mapped address is shown to the delegate as plain dotted IPv4 text.
        const quint32 v4 = shown.toIPv4Address(&isV4);
        if (isV4)
            shown = QHostAddress(v4);
        if (m_delegate)
            m_delegate->didReceiveData(this, data, receive.tag, shown.toString(), peer.port);
    }
}

void UdpLink::onReceiveTimeout()
{
    if (m_receives.isEmpty())
        return;
    // The timed-out receive is removed, and any later datagram waits for the next receive.
    const Receive receive = m_receives.dequeue();
    // The next receive's time-out starts now.
    if (!m_receives.isEmpty() && m_receives.head().timeoutMs >= 0)
        m_receiveTimer->start(m_receives.head().timeoutMs);
    if (m_delegate)
        m_delegate->didNotReceiveDataWithTag(this, receive.tag, QStringLiteral("receive timed out"));
}

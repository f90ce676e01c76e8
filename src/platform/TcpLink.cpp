/*
 * A QTcpSocket is wrapped in queues of read and write requests, each with a tag and an optional
 * time-out, and progress is reported through the delegate. Only one write is in flight at a time:
 * startNextWrite hands the head of the write queue to the socket, onBytesWritten counts it down,
 * dequeues it and starts the next. deliverRead answers reads in order. Every close goes through
 * finishClose, which empties both queues and reports socketDidDisconnect later from the event
 * loop. m_closing stays true until then, so connectToHost and writeData refuse in that window.
 */
#include "platform/TcpLink.h"

#include "platform/Clock.h"
#include "platform/Timer.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>

#include <utility>

Q_LOGGING_CATEGORY(lcTcpLink, "quonda.platform.tcp")

TcpLink::TcpLink(TcpLinkDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_writeTimer(new Timer(0, true, this))
    , m_readTimer(new Timer(0, true, this))
    , m_connectTimer(new Timer(0, true, this))
{
    connect(m_writeTimer, &Timer::timeout, this, &TcpLink::onWriteTimeout);
    connect(m_readTimer, &Timer::timeout, this, &TcpLink::onReadTimeout);
    connect(m_connectTimer, &Timer::timeout, this, [this] { closeWithError(QStringLiteral("connect timed out")); });
}

TcpLink::~TcpLink()
{
    // Cleared first, so nothing that runs during teardown reaches the delegate.
    m_delegate = nullptr;
    if (m_socket) {
        // The socket is detached before abort, so its disconnected and error signals cannot call
        // back into a link that is being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool TcpLink::connectToHost(const QString &host, quint16 port, int timeoutMs)
{
    // A link can connect again only after socketDidDisconnect has run, because m_closing stays set
    // until then even though m_socket is already null.
    if (host.isEmpty() || m_socket || m_closing)
        return false;
    if (m_delegate && !m_delegate->socketWillConnect(this))
        return false;
    m_host = host;
    m_port = port;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &TcpLink::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpLink::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &TcpLink::onBytesWritten);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpLink::onSocketError);
    // A peer that closes cleanly may not raise an error on every platform.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closing)
            closeWithError(QStringLiteral("closed by the peer"));
    });
    qCDebug(lcTcpLink) << "connecting to" << host << port;
    m_socket->connectToHost(host, port);
    // A negative timeoutMs leaves the connect without a limit.
    if (timeoutMs >= 0)
        m_connectTimer->start(timeoutMs);
    return true;
}

void TcpLink::readData(int timeoutMs, long tag)
{
    m_reads.enqueue({ QByteArray(), timeoutMs, tag });
    // The read timer runs only for the read at the head of the queue; a later read gets its timer
    // from deliverRead once the earlier one is answered.
    if (m_reads.size() == 1 && timeoutMs >= 0)
        m_readTimer->start(timeoutMs);
    // Bytes that are already waiting are handed over from the event loop, so a
    // delegate that asks for the next read inside its read callback does not recurse.
    if (m_socket && m_socket->bytesAvailable() > 0 && !m_deliveryQueued) {
        // The flag keeps several readData calls in one pass to a single queued delivery;
        // deliverRead clears it.
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &TcpLink::deliverRead, Qt::QueuedConnection);
    }
}

void TcpLink::writeData(const QByteArray &data, int timeoutMs, long tag)
{
    // Empty data is dropped without a report. A write queued before the connection is up waits for
    // onConnected.
    if (data.isEmpty() || m_closing)
        return;
    m_writes.enqueue({ data, timeoutMs, tag });
    startNextWrite();
}

void TcpLink::disconnect()
{
    if (!m_socket || m_closing)
        return;
    // Setting m_closing first marks a close that was asked for: no willDisconnectWithError is
    // reported, only the later socketDidDisconnect.
    m_closing = true;
    finishClose();
}

void TcpLink::drop(TcpLink *&link)
{
    // Clearing the caller's pointer first makes a second drop on the same variable do nothing.
    TcpLink *dropped = std::exchange(link, nullptr);
    if (!dropped)
        return;
    dropped->setDelegate(nullptr);
    dropped->disconnect();
    dropped->deleteLater();
}

bool TcpLink::isConnected() const
{
    // A closing link counts as not connected, even inside willDisconnectWithError while its socket
    // still reports ConnectedState.
    return m_socket && !m_closing && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpLink::isDisconnected() const
{
    // Already true in the window between finishClose and socketDidDisconnect, although
    // connectToHost still refuses during that window.
    return !m_socket;
}

void TcpLink::setWritesPaused(bool paused)
{
    m_writesPaused = paused;
    // Resuming hands over the head again only if none of it has gone out: the remaining count
    // equals its size and the socket holds nothing unsent. That is the case when startNextWrite
    // skipped the write while paused.
    if (!paused && m_writing && m_socket && m_socket->state() == QAbstractSocket::ConnectedState
        && m_writeRemaining == m_writes.head().data.size() && m_socket->bytesToWrite() == 0)
        m_socket->write(m_writes.head().data);
}

void TcpLink::onConnected()
{
    m_connectTimer->stop();
    if (m_delegate)
        m_delegate->didConnectToHost(this, m_host, m_port);
    // Writes queued before the connection finished start here.
    startNextWrite();
}

void TcpLink::startNextWrite()
{
    if (m_writing || m_writes.isEmpty() || !m_socket || m_closing
        || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const Request &next = m_writes.head();
    m_writing = true;
    m_writeRemaining = next.data.size();
    // The write time-out counts from this moment, not from the writeData call.
    m_writeStartedMs = Clock::instance().elapsedMs();
    if (next.timeoutMs >= 0)
        m_writeTimer->start(next.timeoutMs);
    // While paused, the request still counts as started and its timer runs, but nothing reaches
    // the socket.
    if (!m_writesPaused)
        m_socket->write(next.data);
}

void TcpLink::onBytesWritten(qint64 bytes)
{
    if (!m_writing)
        return;
    // For example, a 10-byte request starts with 10 remaining; bytesWritten of 4 and then 6 brings
    // it to 0 and completes it.
    m_writeRemaining -= bytes;
    if (m_writeRemaining > 0)
        return;
    m_writeTimer->stop();
    // The request is copied out and m_writing cleared before the callback, so a delegate may queue
    // the next write or close from inside it.
    const Request done = m_writes.dequeue();
    m_writing = false;
    // The guard detects a delegate that deletes the link in its callback; startNextWrite would
    // otherwise touch freed members.
    QPointer<TcpLink> self(this);
    if (m_delegate)
        m_delegate->didWriteDataWithTag(this, done.tag);
    if (self)
        startNextWrite();
}

void TcpLink::onWriteTimeout()
{
    if (!m_writing || m_writes.isEmpty())
        return;
    const Request &current = m_writes.head();
    // For example, a write started at 1000 ms and timing out at 3500 ms gives 2.5 seconds; done
    // counts the bytes acknowledged so far.
    const double elapsed = (Clock::instance().elapsedMs() - m_writeStartedMs) / 1000.0;
    const qint64 done = current.data.size() - m_writeRemaining;
    QPointer<TcpLink> self(this);
    // Without a delegate the extra time is 0 and the link closes.
    const double extra = m_delegate ? m_delegate->shouldTimeoutWriteWithTag(this, current.tag, elapsed, done) : 0;
    if (!self)
        return;
    if (extra > 0) {
        // The extra time is given in seconds, so 1.5 restarts the timer for 1500 ms.
        m_writeTimer->start(int(extra * 1000));
        return;
    }
    closeWithError(QStringLiteral("write timed out"));
}

void TcpLink::onReadTimeout()
{
    if (!m_reads.isEmpty())
        closeWithError(QStringLiteral("read timed out"));
}

void TcpLink::onReadyRead()
{
    // Bytes that arrive while no read is pending stay in the socket's buffer until a later
    // readData queues their delivery.
    if (!m_reads.isEmpty())
        deliverRead();
}

void TcpLink::deliverRead()
{
    m_deliveryQueued = false;
    // The state is checked again because the call may come from the queue after the link has
    // closed, or after another delivery has already taken the bytes.
    if (!m_socket || m_closing || m_reads.isEmpty() || m_socket->bytesAvailable() <= 0)
        return;
    // One read is answered per call, with everything buffered; a second pending read waits for new
    // bytes.
    const Request request = m_reads.dequeue();
    m_readTimer->stop();
    // The next read's time-out starts now, not when that read was requested.
    if (!m_reads.isEmpty() && m_reads.head().timeoutMs >= 0)
        m_readTimer->start(m_reads.head().timeoutMs);
    const QByteArray data = m_socket->readAll();
    if (m_delegate)
        m_delegate->didReadData(this, data, request.tag);
}

void TcpLink::onSocketError()
{
    if (m_closing || !m_socket)
        return;
    // Bytes that arrived just before the peer closed still reach a pending read.
    if (m_socket->bytesAvailable() > 0 && !m_reads.isEmpty())
        deliverRead();
    // deliverRead may have run a delegate callback that closed the link, so the state is checked
    // again.
    if (!m_closing && m_socket)
        closeWithError(m_socket->errorString());
}

void TcpLink::closeWithError(const QString &error)
{
    if (m_closing || !m_socket)
        return;
    // Set before the callback, so disconnect or writeData called from inside
    // willDisconnectWithError is ignored.
    m_closing = true;
    qCDebug(lcTcpLink) << "link closing:" << error;
    QPointer<TcpLink> self(this);
    if (m_delegate)
        m_delegate->willDisconnectWithError(this, error);
    // If the delegate deleted the link in its callback, nothing more is touched.
    if (self)
        finishClose();
}

void TcpLink::finishClose()
{
    m_writeTimer->stop();
    m_readTimer->stop();
    m_connectTimer->stop();
    // Pending requests are dropped without a report for each one.
    m_writes.clear();
    m_reads.clear();
    m_writing = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // deleteLater is used because finishClose can run inside one of this socket's own signal
        // handlers, such as onSocketError or the disconnected lambda.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // Reported from the event loop, as the socket package did, so that a
    // delegate may drop the link inside any callback.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A link deleted before this runs never reports, because Qt drops a queued call whose
            // context object is gone.
            m_closing = false;
            if (m_delegate)
                m_delegate->socketDidDisconnect(this);
        },
        Qt::QueuedConnection);
}

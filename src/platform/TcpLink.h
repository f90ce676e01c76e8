#pragma once

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>

class QTcpSocket;
class Timer;
class TcpLink;

// Receives the events of a TcpLink, on the link's thread. Every callback is
// optional. A link reports nothing once its delegate has been detached.
class TcpLinkDelegate
{
public:
    virtual ~TcpLinkDelegate() = default;

    // Asked before a connection starts; false refuses the connect call.
    virtual bool socketWillConnect(TcpLink *) { return true; }
    virtual void didConnectToHost(TcpLink *, const QString &host, quint16 port)
    {
        Q_UNUSED(host)
        Q_UNUSED(port)
    }
    virtual void didReadData(TcpLink *, const QByteArray &data, long tag)
    {
        Q_UNUSED(data)
        Q_UNUSED(tag)
    }
    virtual void didWriteDataWithTag(TcpLink *, long tag) { Q_UNUSED(tag) }
    // A write reached its time-out: the seconds of extra time to grant; 0 or
    // less closes the link with an error.
    virtual double shouldTimeoutWriteWithTag(TcpLink *, long tag, double elapsed, qint64 bytesDone)
    {
        Q_UNUSED(tag)
        Q_UNUSED(elapsed)
        Q_UNUSED(bytesDone)
        return 0;
    }
    // The link is closing because of an error (the peer closed it, the
    // connection failed, a time-out); the link object still exists.
    virtual void willDisconnectWithError(TcpLink *, const QString &error) { Q_UNUSED(error) }
    // The link is closed (reported after any close, also one asked for).
    virtual void socketDidDisconnect(TcpLink *) { }
};

// A TCP client in the manner of the phone's socket package: reads and writes
// are queued requests with a time-out and a tag, answered by delegate callbacks.
// The requests are virtual, so that a transport in memory can stand in for the
// network.
// Qt's socket has no write time-out; this link adds it. Time-outs run on the
// installed Clock. Used on the thread it lives on: the main thread, or a
// worker that runs an event loop for a link of its own.
class TcpLink : public QObject
{
    Q_OBJECT
public:
    explicit TcpLink(TcpLinkDelegate *delegate, QObject *parent = nullptr);
    ~TcpLink() override;

    TcpLinkDelegate *delegate() const { return m_delegate; }
    void setDelegate(TcpLinkDelegate *delegate) { m_delegate = delegate; }

    // Starts connecting; false when the call is refused (empty host, a link
    // already open, or the delegate declines). timeoutMs < 0: no time-out.
    virtual bool connectToHost(const QString &host, quint16 port, int timeoutMs = -1);
    // Asks for the next bytes that arrive (all that are available at once).
    virtual void readData(int timeoutMs, long tag);
    // Queues a write; it goes out once the link is connected. Its time-out
    // counts from the moment it starts going out.
    virtual void writeData(const QByteArray &data, int timeoutMs, long tag);
    // Closes the link at once; queued writes are dropped.
    virtual void disconnect();
    // Lets go of a link: detaches its delegate (so nothing of its closing is
    // reported), closes it, deletes it from the event loop and clears the pointer.
    static void drop(TcpLink *&link);

    virtual bool isConnected() const;
    bool isDisconnected() const;
    QString connectedHost() const { return m_host; }
    quint16 connectedPort() const { return m_port; }

    // Test seam: while paused, queued writes are not handed to the network, as
    // if the network stalled; time-outs still run.
    void setWritesPaused(bool paused);

private:
    struct Request
    {
        QByteArray data;
        int timeoutMs = -1;
        long tag = 0;
    };

    void onConnected();
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onSocketError();
    void onWriteTimeout();
    void onReadTimeout();
    void startNextWrite();
    void deliverRead();
    void closeWithError(const QString &error);
    void finishClose();

    TcpLinkDelegate *m_delegate = nullptr;
    QTcpSocket *m_socket = nullptr;
    QString m_host;
    quint16 m_port = 0;
    bool m_closing = false;
    bool m_writesPaused = false;

    QQueue<Request> m_writes;
    bool m_writing = false;
    qint64 m_writeRemaining = 0;
    qint64 m_writeStartedMs = 0;
    Timer *m_writeTimer = nullptr;

    QQueue<Request> m_reads;
    bool m_deliveryQueued = false;
    Timer *m_readTimer = nullptr;
    Timer *m_connectTimer = nullptr;
};

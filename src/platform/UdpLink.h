#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>

class QUdpSocket;
class Timer;
class UdpLink;

// Receives the events of a UdpLink, on the link's thread. Every callback is
// optional. A link reports nothing once its delegate has been detached.
class UdpLinkDelegate
{
public:
    virtual ~UdpLinkDelegate() = default;

    // A datagram answered a pending receive; host and port are its sender.
    virtual void didReceiveData(UdpLink *, const QByteArray &data, long tag, const QString &host, quint16 port)
    {
        Q_UNUSED(data)
        Q_UNUSED(tag)
        Q_UNUSED(host)
        Q_UNUSED(port)
    }
    virtual void didSendDataWithTag(UdpLink *, long tag) { Q_UNUSED(tag) }
    // The datagram could not go out (unknown host, network error, time-out).
    virtual void didNotSendDataWithTag(UdpLink *, long tag, const QString &error)
    {
        Q_UNUSED(tag)
        Q_UNUSED(error)
    }
    // A receive ended without a datagram (time-out, socket error).
    virtual void didNotReceiveDataWithTag(UdpLink *, long tag, const QString &error)
    {
        Q_UNUSED(tag)
        Q_UNUSED(error)
    }
};

// A UDP socket in the manner of the phone's socket package: sends and
// receives are requests with a time-out and a tag, answered by delegate
// callbacks. The link sends from any local port; it takes in only datagrams
// that come from an address and port it has sent to, so that anyone else on
// the network cannot answer in the asked server's place. Time-outs run on the
// installed Clock (a negative time-out: none). Main thread only.
class UdpLink : public QObject
{
    Q_OBJECT
public:
    explicit UdpLink(UdpLinkDelegate *delegate, QObject *parent = nullptr);
    ~UdpLink() override;

    UdpLinkDelegate *delegate() const { return m_delegate; }
    void setDelegate(UdpLinkDelegate *delegate) { m_delegate = delegate; }

    // Sends one datagram; a host name is looked up first.
    void sendData(const QByteArray &data, const QString &host, quint16 port, int timeoutMs, long tag);
    // Waits for the next datagram from a peer sent to (one per call).
    void receiveData(int timeoutMs, long tag);
    // Closes the socket; pending requests are dropped without a report.
    void close();

    // The local port once the first datagram has gone out (0 before).
    quint16 localPort() const;

private:
    struct Send
    {
        quint64 id = 0;
        QByteArray data;
        QString host;
        quint16 port = 0;
        long tag = 0;
        Timer *timer = nullptr;
        int lookupId = -1;
    };
    struct Peer
    {
        QHostAddress address;
        quint16 port = 0;
    };

    bool ensureSocket();
    // Sends a datagram whose address is known (or reports lookupError).
    void complete(quint64 id, const QHostAddress &address, const QString &lookupError);
    // The error text, empty once the datagram has gone out.
    QString transmit(const Send &send, const QHostAddress &address);
    void onReadyRead();
    void onReceiveTimeout();
    void deliverPending();
    bool isPeer(const QHostAddress &address, quint16 port) const;

    UdpLinkDelegate *m_delegate = nullptr;
    QUdpSocket *m_socket = nullptr;
    QList<Send> m_sends;
    QList<Peer> m_peers;
    struct Receive
    {
        int timeoutMs = -1;
        long tag = 0;
    };
    QQueue<Receive> m_receives;
    QQueue<std::pair<QByteArray, Peer>> m_arrived;
    Timer *m_receiveTimer;
    quint64 m_serial = 0;
    bool m_closed = false;
};

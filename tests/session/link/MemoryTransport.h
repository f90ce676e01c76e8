#pragma once

#include "platform/TcpLink.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

// A connection in memory in place of the network: it connects when the test
// says so, records what is written and how many reads are asked for, and hands
// the test's bytes to the delegate as a read.
class MemoryTransport : public TcpLink
{
public:
    struct Write
    {
        QByteArray data;
        int timeoutMs = 0;
        long tag = 0;
    };

    using TcpLink::TcpLink;

    bool connectToHost(const QString &host, quint16 port, int) override
    {
        if (host.isEmpty() || attempted)
            return false;
        if (delegate() && !delegate()->socketWillConnect(this))
            return false;
        attempted = true;
        this->host = host;
        this->port = port;
        return true;
    }
    void readData(int, long) override { ++readsAsked; }
    void writeData(const QByteArray &data, int timeoutMs, long tag) override
    {
        if (!closed)
            writes.append({ data, timeoutMs, tag });
    }
    void disconnect() override { closed = true; }
    bool isConnected() const override { return connected && !closed; }

    // The connection is up.
    void accept()
    {
        connected = true;
        if (delegate())
            delegate()->didConnectToHost(this, host, port);
    }
    // The peer sends bytes; they answer the read asked for.
    void feed(const QByteArray &bytes)
    {
        --readsAsked;
        if (delegate())
            delegate()->didReadData(this, bytes, 0);
    }
    // The peer closes the connection.
    void peerCloses()
    {
        closed = true;
        if (delegate())
            delegate()->willDisconnectWithError(this, QStringLiteral("closed by the peer"));
        if (delegate())
            delegate()->socketDidDisconnect(this);
    }
    QList<quint16> writtenIds() const
    {
        QList<quint16> ids;
        for (const Write &w : writes)
            ids << quint16((quint8(w.data.at(1)) << 8) | quint8(w.data.at(2)));
        return ids;
    }

    QString host;
    quint16 port = 0;
    bool attempted = false;
    bool connected = false;
    bool closed = false;
    int readsAsked = 0;
    QList<Write> writes;
};

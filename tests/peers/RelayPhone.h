#pragma once

#include "core/terminal/ByteUtility.h"

#include <QHostAddress>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>

#include <optional>

// A phone's link to the fake relay in a test: sends the application's frames
// and reads the frames the relay sent back.
struct RelayPhone
{
    struct Frame
    {
        quint16 messageId = 0;
        // The header's terminal number without its first digit.
        QString terminalId;
        QByteArray body;
    };

    QTcpSocket socket;
    QByteArray read;

    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }

    bool send(const std::optional<QByteArray> &frame)
    {
        if (!frame)
            return false;
        socket.write(*frame);
        return socket.flush();
    }

    // Every whole frame received so far, unescaped.
    QList<Frame> frames()
    {
        read += socket.readAll();
        QList<Frame> out;
        const qsizetype lastFlag = read.lastIndexOf(char(0x7E));
        for (QByteArray piece : read.left(lastFlag + 1).split(0x7E)) {
            if (piece.isEmpty())
                continue;
            piece.replace("\x7d\x02", "\x7e").replace("\x7d\x01", "\x7d");
            if (piece.size() < 13)
                continue;
            const int length = ((quint8(piece[2]) << 8) | quint8(piece[3])) & 0x03FF;
            out.append(Frame { quint16((quint8(piece[0]) << 8) | quint8(piece[1])),
                               ByteUtility::BCDToTerminalIDString(QByteArrayView(piece).sliced(4, 6)).mid(1),
                               piece.mid(12, length) });
        }
        return out;
    }

    // "<message ID in hex>:<terminal ID>" of each frame received so far.
    QStringList summary()
    {
        QStringList out;
        for (const Frame &frame : frames())
            out.append(QString::number(frame.messageId, 16) + u':' + frame.terminalId);
        return out;
    }
};

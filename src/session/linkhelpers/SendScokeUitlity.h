#pragma once

#include "platform/ui/Screen.h"

#include <QByteArray>
#include <QString>

#include <optional>

class TcpLink;

// Writes the vehicle queries on a link given by the caller (on the link's
// thread). Also a screen with nothing of its own.
class SendScokeUitlity : public Screen
{
    Q_OBJECT
public:
    using Screen::Screen;

    static constexpr long positionQueryTag = 33;
    static constexpr long onLineStateQueryTag = 34;
    static constexpr double queryTimeout = 5;

    // The position query 0x8201, then the online-state query.
    static void sendPositionInformationQuery(const QString &terminalId, TcpLink *socket);
    // The online-state query 0x8FE6.
    static void sendOnLineStateQuery(const QString &terminalId, TcpLink *socket);
    // Writes the bytes with the time-out (seconds) and tag; null bytes or no
    // link write nothing.
    static void writeData(const std::optional<QByteArray> &data, double timeout, long tag, TcpLink *socket);

    // A time-out in seconds as the link takes it: milliseconds, or -1 (none)
    // for a negative one.
    static int timeoutMs(double seconds);
};

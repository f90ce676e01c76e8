/*
 * Writes the vehicle queries that DataBuilder makes to a link the caller passes in, converting the
 * time-out from seconds to milliseconds. A position query is always followed by an online-state
 * query.
 */
#include "session/linkhelpers/SendScokeUitlity.h"

#include "core/terminal/DataBuilder.h"
#include "platform/TcpLink.h"

#include <algorithm>
#include <cmath>

void SendScokeUitlity::sendPositionInformationQuery(const QString &terminalId, TcpLink *socket)
{
    writeData(DataBuilder::buildPositionInformationQueryWithTerminalID(terminalId), queryTimeout, positionQueryTag,
              socket);
    sendOnLineStateQuery(terminalId, socket);
}

void SendScokeUitlity::sendOnLineStateQuery(const QString &terminalId, TcpLink *socket)
{
    writeData(DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(terminalId), queryTimeout, onLineStateQueryTag,
              socket);
}

void SendScokeUitlity::writeData(const std::optional<QByteArray> &data, double timeout, long tag, TcpLink *socket)
{
    if (!data || !socket)
        return;
    socket->writeData(*data, timeoutMs(timeout), tag);
}

int SendScokeUitlity::timeoutMs(double seconds)
{
    // NaN fails this test as well as negatives, so both give -1.
    if (!(seconds >= 0))
        return -1;
    // The time-out is capped at one day: 5 s gives 5000, and 0.0004 s rounds to 0.
    return int(std::lround(std::min(seconds, 86400.0) * 1000));
}

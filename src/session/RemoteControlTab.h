#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the single-vehicle main screen's link and receive dispatch ask of its
// remote-control tab.
class RemoteControlTab
{
public:
    virtual ~RemoteControlTab() = default;

    // The awaited reply to a command (0x0500 or 0x0F01) arrived, or (false,
    // no frame) a command's write timed out.
    virtual void whetherReceived(bool received, const std::optional<QByteArray> &frame) = 0;
    // The terminal's reporting interval in seconds, as text.
    virtual void setLableValue(const QString &value) = 0;
    // The relay's answer 0x8FE5 to an alarm binding or unbinding.
    virtual void didGetBindResponse(const QByteArray &frame) = 0;
    // The terminal's firmware version answer 0x0F0A.
    virtual void _onProcessFirmVersionResponse(const QByteArray &frame) = 0;
};

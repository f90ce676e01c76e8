#pragma once

#include "../session/SessionTestSupport.h"
#include "FakeVehicleTabHost.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"
#include "peers/FakeRelay.h"
#include "session/vehicle/RealtimeTab.h"

#include <QtEndian>

namespace ControlTest {

// A position answer 0x0201 of the terminal, unescaped as the link hands it on.
inline TerminalFrame positionFrame(const FakeRelay::Terminal &terminal,
                                   const QString &terminalId = QStringLiteral("13800000001"))
{
    QByteArray body(2, '\0');
    body += FakeRelay::positionReport(terminal);
    QByteArray frame = FakeRelay::buildFrame(0x0201, terminalId, 7, body);
    ByteUtility::dealByte7D(frame);
    return *TerminalFrame::fromBytes(frame);
}

// The real-time tab as the status tab reaches it: keeps the addresses handed over.
class AddressRecorder : public RealtimeTab
{
public:
    QStringList addresses;
    void setData(const TerminalFrame &) override { }
    void refreshWithAddress(const QString &address) override { addresses.append(address); }
};

using FakeTabHost = FakeVehicleTabHost;

} // namespace ControlTest

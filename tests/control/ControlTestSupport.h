#pragma once

#include "../session/SessionTestSupport.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"
#include "peers/FakeRelay.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Screen.h"
#include "session/vehicle/RealtimeTab.h"
#include "session/vehicle/VehicleTabHost.h"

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

// The vehicle screen as a tab sees it: the record, the online state, the
// back button, the address handed over and the real-time tab.
class FakeTabHost : public Screen, public VehicleTabHost
{
public:
    explicit FakeTabHost(const CarMsgEntity &car)
        : car(car)
        , back(new ImageButton(QStringLiteral("返回   "), this))
    {
        back->hide();
    }

    const CarMsgEntity &carMsg() const override { return car; }
    bool isOnLine() const override { return online; }
    QWidget *hostView() override { return this; }
    ImageButton *backBtn() const override { return back; }
    QString locationString() const override { return location; }
    void setLocationString(const QString &address) override
    {
        location = address;
        handedOver.append(address);
    }
    RealtimeTab *realtimeTab() const override { return realtime; }
    void sendPositionInformationQuery() override { ++positionQueries; }
    bool beginPicture() const override { return false; }
    void setBeginPicture(bool) override { }
    bool isReceiveImageData() const override { return false; }
    void setIsReceiveImageData(bool) override { }
    void stopPictureTimers() override { }
    void writeData(const QByteArray &, double, long) override { }
    NavigationController *navigationController() const override { return Screen::navigationController(); }
    void cancelTimer() override { }
    void disconnectServer() override { }

    CarMsgEntity car;
    ImageButton *back;
    bool online = true;
    QString location;
    QStringList handedOver;
    RealtimeTab *realtime = nullptr;
    int positionQueries = 0;
};

} // namespace ControlTest

#pragma once

// Header only: the test areas that include it link the application's libraries;
// the support library itself does not.

#include "core/entities/CarMsgEntity.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Screen.h"
#include "session/vehicle/RealtimeTab.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The vehicle screen as a tab sees it, for tab screens tested on their own:
// the record, the online state, a hidden back button, the writes on the link,
// the address handed over, the real-time tab and the picture transfer's
// switches, each recorded for the test to read.
class FakeVehicleTabHost : public Screen, public VehicleTabHost
{
public:
    struct Write
    {
        QByteArray data;
        double timeoutSeconds = 0;
        long tag = 0;
    };

    explicit FakeVehicleTabHost(const CarMsgEntity &car, const QString &backTitle = QStringLiteral("返回"))
        : car(car)
        , back(new ImageButton(backTitle, this))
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
    bool beginPicture() const override { return picturesBegun; }
    void setBeginPicture(bool begin) override { picturesBegun = begin; }
    bool isReceiveImageData() const override { return pictureDataReceived; }
    void setIsReceiveImageData(bool received) override { pictureDataReceived = received; }
    void stopPictureTimers() override { ++pictureTimerStops; }
    void writeData(const QByteArray &data, double timeoutSeconds, long tag) override
    {
        writes.append({ data, timeoutSeconds, tag });
    }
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
    QList<Write> writes;
    bool picturesBegun = false;
    bool pictureDataReceived = false;
    int pictureTimerStops = 0;
};

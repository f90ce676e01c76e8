#pragma once

#include "MapCovers.h"
#include "SessionReset.h"
#include "TabDisplay.h"

#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "map/MapTypeLongPress.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "peers/FakeGeocoder.h"
#include "peers/FakeRelay.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/RecordingLocationSource.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace RealtimeTest {

inline const QString terminalId = QStringLiteral("13800000001");
inline const QString terminalNumber = QStringLiteral("013800000001");
// Hefei, as the terminal reports it (WGS-84, millionths of a degree).
constexpr quint32 hefeiLatitude = 31859600;
constexpr quint32 hefeiLongitude = 117271000;
// A second place, some 30 km away, with an address of its own.
constexpr quint32 feixiLatitude = 31702000;
constexpr quint32 feixiLongitude = 117165000;
// How long a real wait for the loopback peers may take.
constexpr int patienceMs = 10000;

// A position answer 0x0201 as a terminal sends it, unescaped as the vehicle
// screen hands it over.
struct Position
{
    quint32 latitude = hefeiLatitude;
    quint32 longitude = hefeiLongitude;
    quint16 speedTenths = 350;
    quint16 direction = 90;
    // Invalid: the terminal sends no time (all zero).
    QDateTime time = QDateTime(QDate(2025, 12, 31), QTime(9, 30, 5));
};

inline QByteArray positionBody(const Position &p)
{
    FakeRelay::Terminal terminal;
    terminal.latitude = p.latitude;
    terminal.longitude = p.longitude;
    terminal.speed = p.speedTenths;
    terminal.direction = p.direction;
    if (p.time.isValid())
        terminal.time = p.time;
    QByteArray body = QByteArray("\x00\x01", 2) + FakeRelay::positionReport(terminal);
    if (!p.time.isValid())
        body.replace(body.size() - 6, 6, QByteArray(6, '\0'));
    return body;
}

inline QByteArray frameOf(const QByteArray &body)
{
    QByteArray frame = FakeRelay::buildFrame(FakeRelay::PositionAnswer, terminalNumber, 7, body);
    ByteUtility::dealByte7D(frame);
    return frame;
}

inline QByteArray positionFrame(const Position &p = {})
{
    return frameOf(positionBody(p));
}

// The corrected position of a frame, as the tab draws it.
inline MapCoordinate correctedOf(const Position &p)
{
    const double latitude = p.latitude / 1000000.0;
    const double longitude = p.longitude / 1000000.0;
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 1),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 0) };
}

// What lies over the tab's map, by name, in the tab's points.
inline QList<MapCovers::Area> coversOf(VEMRealTimePositionView *screen)
{
    QList<MapCovers::Area> covers
        = MapCovers::shownOn(screen,
                             { { QStringLiteral("panel"), screen->subbackgroundView() },
                               { QStringLiteral("panel button"), screen->hidenInfoTextButton() },
                               { QStringLiteral("+ button"), screen->zoomInButton() },
                               { QStringLiteral("- button"), screen->zoomOutButton() } });
    // The vehicle screen's alarm banner, over the tab while it shows.
    if (QWidget *banner = screen->realTimeParentView() ? screen->realTimeParentView()->alarmBanner() : nullptr) {
        if (banner->isVisible())
            covers.append({ QStringLiteral("alarm banner"),
                            QRect(screen->mapFromGlobal(banner->mapToGlobal(QPoint(0, 0))), banner->size()) });
    }
    return covers;
}

// What an area of the tab (in its points) lies under, or reaches out of the
// map at; empty when it is in full sight.
inline QStringList hiddenParts(VEMRealTimePositionView *screen, const QRectF &area)
{
    const QRectF map(screen->mapView()->mapTo(screen, QPoint(0, 0)), screen->mapView()->size());
    QStringList hidden = MapCovers::hiding(coversOf(screen), map, area);
    if (!hidden.isEmpty())
        hidden << QStringLiteral("at %1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    return hidden;
}

// The vehicle screen, as far as the tab sees it.
class FakeHost : public VehicleTabHost
{
public:
    CarMsgEntity car;
    bool online = false;
    ImageButton *back = nullptr;
    QWidget *view = nullptr;
    QString location;
    RealtimeTab *tab = nullptr;
    QPointer<QWidget> banner;
    int positionQueries = 0;

    void writeData(const QByteArray &, double, long) override { }
    NavigationController *navigationController() const override { return nullptr; }
    void cancelTimer() override { }
    void disconnectServer() override { }
    const CarMsgEntity &carMsg() const override { return car; }
    bool isOnLine() const override { return online; }
    QWidget *hostView() override { return view; }
    ImageButton *backBtn() const override { return back; }
    QString locationString() const override { return location; }
    void setLocationString(const QString &address) override { location = address; }
    RealtimeTab *realtimeTab() const override { return tab; }
    QWidget *alarmBanner() const override { return banner; }
    void sendPositionInformationQuery() override { ++positionQueries; }
    bool beginPicture() const override { return false; }
    void setBeginPicture(bool) override { }
    bool isReceiveImageData() const override { return false; }
    void setIsReceiveImageData(bool) override { }
    void stopPictureTimers() override { }
};

// The tab in a phone-sized window against a web service and both geocoders
// on 127.0.0.1, on a virtual clock, with the session reset and the phone's
// position from a recording source.
struct Fixture
{
    QTemporaryDir home;
    VirtualClock clock { QDateTime(QDate(2026, 1, 1), QTime(8, 0)) };
    FakeWebService web;
    FakeGeocoder primary { FakeGeocoder::Kind::Primary };
    FakeGeocoder fallback { FakeGeocoder::Kind::Fallback };
    RecordingLocationSource::Installer location;
    FakeHost host;
    std::unique_ptr<QWidget> window;
    QPointer<VEMRealTimePositionView> screen;
    std::unique_ptr<QSignalSpy> lastPositions;
    std::unique_ptr<QSignalSpy> addresses;

    Fixture()
    {
        AppPaths::setRoot(home.path());
        resetSessionForTest();
        TimedAnimation::setEnabled(false);
        MapTypeLongPress::resetShared();
        ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);

        web.listenLocal();
        FakeVehicle vehicle;
        vehicle.plate = QStringLiteral("皖a12345");
        vehicle.terminalId = terminalId;
        vehicle.latitude = hefeiLatitude;
        vehicle.longitude = hefeiLongitude;
        vehicle.speed = 35;
        vehicle.direction = 45;
        vehicle.gpsTime = QStringLiteral("2025-12-31 09:30:05");
        web.addVehicle(vehicle);
        SettingManager &settings = SettingManager::sharedInstance();
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), web.httpBaseUrl());
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                                 SettingManager::standardGroupText());

        primary.listenLocal();
        primary.addDemoData();
        primary.addPlace(
            FakePlace { 31.70,
                        117.17,
                        FakeGeocoder::entry(1, QStringLiteral("安徽省合肥市肥西县"), QStringLiteral("巢湖路")),
                        {},
                        {},
                        QStringLiteral("中国安徽省合肥市肥西县巢湖路") });
        fallback.listenLocal();
        Deployment::setValue(Deployment::GeocoderPrimary, primary.baseUrl());
        Deployment::setValue(Deployment::GeocoderFallback, fallback.baseUrl());

        host.car.VehicleNO = QStringLiteral("皖a12345");
        host.car.TerminalID = terminalId;
        host.car.DBHost = QStringLiteral("127.0.0.1");
    }

    ~Fixture()
    {
        window.reset();
        // Lookups still under way must end before their peers go.
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        MapTypeLongPress::resetShared();
        AlertPresenter::shared().dismissAll();
        AlertSink::setPresenter({});
        Reachability::setOverride(std::nullopt);
        Deployment::clearOverrides();
        AppPaths::setRoot(QString());
    }

    // Makes the tab as the vehicle screen does (hidden, in its window) and
    // loads it; show() then puts it on display, and hide() takes it off, with
    // the appearance steps the vehicle screen runs.
    VEMRealTimePositionView *make(bool online)
    {
        window = std::make_unique<QWidget>();
        window->resize(ScreenMetrics::screenSize());
        host.view = window.get();
        host.back = new ImageButton(window.get());
        host.back->hide();
        host.online = online;
        AppMemoryData::sharedInstance().setIsOnLine(online);
        screen = new VEMRealTimePositionView(window.get());
        screen->setGeometry(0, 0, 320, ScreenMetrics::isIPhone5() ? 472 : 384);
        screen->setCarMsg(host.car);
        screen->setIsOnLine(online);
        screen->setRealTimeParentView(&host);
        host.tab = screen;
        screen->hide();
        new TabDisplay(screen);
        window->show();
        lastPositions = std::make_unique<QSignalSpy>(screen.data(), &VEMRealTimePositionView::lastPositionTaken);
        addresses = std::make_unique<QSignalSpy>(screen.data(), &VEMRealTimePositionView::addressTaken);
        screen->loadViewIfNeeded();
        return screen;
    }

    // Makes the tab, shows it and waits for the web service's answer.
    VEMRealTimePositionView *open(bool online)
    {
        make(online);
        screen->show();
        waitForLastPosition();
        return screen;
    }

    bool waitForLastPosition(int count = 1)
    {
        return QTest::qWaitFor([&] { return lastPositions->count() >= count; }, patienceMs);
    }

    // Waits until every worker has ended and its result has been taken in.
    static void settle()
    {
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Lets a re-centring map come to rest, as the user sees it between
    // reports: its last animation frame can fall just past animationMs.
    void mapAtRest()
    {
        clock.advance(MapView::animationMs);
        for (int i = 0; i < 10 && screen && screen->mapView() && screen->mapView()->isAnimating(); ++i)
            clock.advance(MapView::animationMs / 10);
    }

    void hand(const QByteArray &frame, const QString &address = QString())
    {
        const std::optional<TerminalFrame> wrapped = TerminalFrame::fromBytes(frame);
        QVERIFY(wrapped);
        screen->setData(*wrapped);
        screen->refreshWithAddress(address);
    }

    int geocoderRequests() const { return int(primary.requests().size()); }

    QList<std::shared_ptr<DetailAnnotation>> detailsOnMap() const
    {
        QList<std::shared_ptr<DetailAnnotation>> out;
        for (const MapAnnotationPtr &a : screen->mapView()->annotations()) {
            if (auto detail = std::dynamic_pointer_cast<DetailAnnotation>(a))
                out << detail;
        }
        return out;
    }
};

} // namespace RealtimeTest

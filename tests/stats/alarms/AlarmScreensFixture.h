#pragma once

#include "SessionReset.h"

#include "core/entities/AlarmInfoEntity.h"
#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "core/manager/SettingManager.h"
#include "core/util/Deployment.h"
#include "peers/FakeGeocoder.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/VirtualClock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The session of one test of the alarm screens: files in a fresh folder,
// every manager in its first state, a phone window with an empty root screen,
// the period and vehicle that the statistics dialog would have set, and no
// map tiles (the maps draw their plain background). Both geocoders answer on
// 127.0.0.1, knowing no place until a test adds one.
struct AlarmScreensFixture
{
    QTemporaryDir dir;
    FakeGeocoder primary { FakeGeocoder::Kind::Primary };
    FakeGeocoder fallback { FakeGeocoder::Kind::Fallback };
    std::unique_ptr<PhoneWindow> window;
    Screen *root = nullptr;

    AlarmScreensFixture()
    {
        AppPaths::setRoot(dir.path());
        ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
        Deployment::setValue(Deployment::TileStandard, QString());
        Deployment::setValue(Deployment::TileSatellite, QString());
        primary.listenLocal();
        fallback.listenLocal();
        Deployment::setValue(Deployment::GeocoderPrimary, primary.baseUrl());
        Deployment::setValue(Deployment::GeocoderFallback, fallback.baseUrl());
        resetSessionForTest();
        MoreManager::sharedInstance().resetForTest();
        TimedAnimation::setEnabled(false);
        AppMemoryData::sharedInstance().setCurrentVehicle(QStringLiteral("皖A12345"));
        MoreManager &more = MoreManager::sharedInstance();
        more.setBeginDateStr(QStringLiteral(" 2026-01-01"));
        more.setBeginTimeStr(QStringLiteral(" 08:00"));
        more.setEndTimeStr(QStringLiteral(" 18:30"));
        root = new Screen;
        window = std::make_unique<PhoneWindow>(root);
        window->show();
    }

    ~AlarmScreensFixture()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Lookups still running must end before the geocoders go.
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        while (ActionSheet *sheet = ActionSheet::current())
            sheet->press(sheet->cancelButtonIndex());
        AlertPresenter::shared().dismissAll();
        Deployment::clearOverrides();
        AppPaths::setRoot(QString());
    }

    NavigationController *navigation() const { return window->navigationController(); }
    Screen *top() const { return navigation()->topViewController(); }
    void push(Screen *screen)
    {
        navigation()->pushViewController(screen, false);
        QCoreApplication::processEvents();
    }
    // Lets screens taken away (later, from the event loop) go.
    static void letGo() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static void useGroup(bool standard)
    {
        SettingManager::sharedInstance().setSettingValue(
            QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
            standard ? SettingManager::standardGroupText() : QStringLiteral("C 组"));
    }
};

// A row of the alarm query.
inline AlarmInfoEntity alarmRow(int code, const QString &time = QStringLiteral("2026-01-01 09:15:30"),
                                const QString &speed = QStringLiteral("45"))
{
    AlarmInfoEntity row;
    row.wanType = QString::number(code);
    row.GPSTime = time;
    row.speed = speed;
    row.latitude = QStringLiteral("31859600");
    row.longitude = QStringLiteral("117271000");
    return row;
}

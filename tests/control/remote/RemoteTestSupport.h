#pragma once

#include "control/remote/VEMAlertView.h"
#include "control/remote/VEMRemoteContentView.h"
#include "control/remote/VEMRemoteOperation.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/PictureImageManage.h"
#include "core/manager/SettingManager.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/FlowNumManage.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/Deployment.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/Timer.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TimedAnimation.h"
#include "session/vehicle/VehicleTabHost.h"

#include "FakeVehicleTabHost.h"
#include "SessionReset.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace RemoteTest {

inline const QString terminalId = QStringLiteral("13800000001");
inline const QString standardGroup = QStringLiteral("部标");
inline const QString otherGroup = QStringLiteral("C 组");

// The vehicle's main screen as the remote-control tab sees it: it records the
// frames written on its link and the picture switches the tab turns.
// The vehicle screen as the remote-control tab sees it; the online state is
// the session's, as the link keeps it.
class FakeVehicleHost : public FakeVehicleTabHost
{
public:
    explicit FakeVehicleHost(const CarMsgEntity &car)
        : FakeVehicleTabHost(car)
    { }

    VEMRemoteOperation *remote = nullptr;

    // Makes the tab as the application's maker does and loads it.
    VEMRemoteOperation *makeTab()
    {
        remote = new VEMRemoteOperation(this);
        remote->setCarMsg(car);
        remote->setParentView(this);
        remote->loadViewIfNeeded();
        remote->setGeometry(rect());
        remote->show();
        return remote;
    }

    bool isOnLine() const override { return AppMemoryData::sharedInstance().isOnLine(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (remote)
            remote->setGeometry(rect());
    }
};

// A written frame, unescaped and read.
struct Written
{
    quint16 messageId = 0;
    QString terminalId;
    quint16 flowNumber = 0;
    QByteArray body;
};

inline Written readWritten(const QByteArray &escaped)
{
    QByteArray frame = escaped;
    ByteUtility::dealByte7D(frame);
    Written read;
    if (const std::optional<TerminalFrame> parsed = TerminalFrame::fromBytes(frame)) {
        read.messageId = parsed->messageId();
        read.terminalId = parsed->terminalId();
        read.flowNumber = parsed->flowNumber();
        read.body = parsed->body().toByteArray();
    }
    return read;
}

inline void useGroup(const QString &group)
{
    SettingManager &settings = SettingManager::sharedInstance();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), group);
    settings.save();
}

// "title/message" of the alerts shown since the history was last cleared.
inline QStringList alertsShown()
{
    QStringList shown;
    for (const AlertPresenter::Record &record : AlertPresenter::shared().history())
        shown << record.title + QLatin1Char('/') + record.message;
    return shown;
}

// The text of the overlay shown on a widget, empty when none shows.
inline QString overlayText(QWidget *host)
{
    ProgressOverlay *overlay = ProgressOverlay::find(host);
    return overlay && overlay->isShowing() ? overlay->labelText() : QString();
}

// A vehicle tab in the application's window, with its session state, the
// network up, the vehicle online and the upgrade defaults fixed.
struct RemoteFixture
{
    QTemporaryDir home;
    VirtualClock clock;
    FakeVehicleHost *host = nullptr;
    std::unique_ptr<PhoneWindow> window;

    explicit RemoteFixture(const QString &group = standardGroup, bool online = true)
    {
        AppPaths::setRoot(home.path());
        Deployment::setValue(Deployment::SecretBackend, QStringLiteral("memory"));
        Deployment::setValue(Deployment::UpgradeHost, QStringLiteral("127.0.0.1"));
        Deployment::setValue(Deployment::UpgradeManufacturerId, QStringLiteral("QUOND"));
        resetSessionForTest();
        PictureImageManage::sharedInstance().resetForTest();
        FlowNumManage::sharedInstance().reset();
        TimedAnimation::setEnabled(false);
        useGroup(group);
        AppMemoryData::sharedInstance().setIsOnLine(online);
        CarMsgEntity car;
        car.VehicleNO = QStringLiteral("皖a12345");
        car.TerminalID = terminalId;
        host = new FakeVehicleHost(car);
        window = std::make_unique<PhoneWindow>(host);
        window->show();
        host->makeTab();
        QCoreApplication::processEvents();
    }

    ~RemoteFixture()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        AlertPresenter::shared().dismissAll();
        Reachability::setOverride(std::nullopt);
        Deployment::clearOverrides();
        AppPaths::setRoot(QString());
    }

    VEMRemoteOperation *remote() const { return host->remote; }
    VEMAlertView *dialog() const { return host->remote->alertView(); }
    VEMRemoteContentView *form() const { return dialog() ? dialog()->contentView() : nullptr; }

    // Taps a row of the menu as a finger does.
    void tap(int section, int row)
    {
        QAbstractButton *cell = remote()->cellForRow(section, row);
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, cell->height() / 2));
        QCoreApplication::processEvents();
    }
    void pressOk() { QTest::mouseClick(dialog()->okButton(), Qt::LeftButton); }
    void pressCancel() { QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton); }
    void pressQuery() { QTest::mousePress(dialog()->queryButton(), Qt::LeftButton); }
    void type(int tag, const QString &text)
    {
        if (QLineEdit *field = form()->textField(tag)) {
            field->setText(text);
        } else if (QPlainTextEdit *view = form()->textView(tag)) {
            view->setPlainText(text);
        } else {
            QFAIL("no text control of that tag");
        }
    }
    Written lastWritten() const { return host->writes.isEmpty() ? Written() : readWritten(host->writes.last().data); }
    // Lets the deferred deletions and posted alerts happen.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

} // namespace RemoteTest

/*
 * Reacts to two notifications. Alarms from the link become a banner that hides itself after 10 s
 * or opens the alarm's detail screen when tapped. "showPicturesImage" replaces the picture view
 * with the latest picture. The alarm observer lives only from viewWillAppear to viewWillDisappear
 * and is not added for fleet logins; the picture observer is added on the first appearance and
 * kept.
 */
#include "session/vehicle/UniformViewController.h"

#include "common/NavigaTitleView.h"
#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/PictureImageManage.h"
#include "core/manager/SettingManager.h"
#include "core/service/GetAddress.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/Timer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "session/vehicle/AlarmBanner.h"

#include <QLabel>

namespace {
UniformViewController::AlarmDetailMaker &alarmDetailMaker()
{
    static UniformViewController::AlarmDetailMaker maker;
    return maker;
}

Screen *alarmDetailPlaceholder(const AlarmPtr &alarm)
{
    auto *screen = new Screen;
    screen->setObjectName(QStringLiteral("VEMAlarmDetailView"));
    screen->setTitle(QStringLiteral("Quonda北斗"));
    screen->navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    screen->setProperty("alarm", QVariant::fromValue(alarm));
    return screen;
}
} // namespace

// The picture view belongs to the window it is shown on: it stays there, also
// when this screen goes, until the user closes it.
UniformViewController::UniformViewController(QWidget *parent)
    : Screen(parent)
{ }

void UniformViewController::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    // A fleet login registers no alarm observer, so it never sees a banner.
    if (SettingManager::sharedInstance().isGroupUserLogin())
        return;
    m_alarmObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::alarm_receive_notification), [this](const Notification &notification) {
            showAlarmView(
                notification.userInfo.value(QLatin1String(NotificationKeys::alarm_user_info_key)).value<AlarmPtr>());
        });
}

void UniformViewController::viewDidAppear(bool animated)
{
    Screen::viewDidAppear(animated);
    // Later appearances keep the observer made on the first one.
    if (!m_pictureObserver.isActive()) {
        m_pictureObserver
            = NotificationCenter::defaultCenter().addObserver(this, QLatin1String(NotificationNames::showPicturesImage),
                                                              [this](const Notification &) { showPicturesImage(); });
    }
}

void UniformViewController::viewWillDisappear(bool animated)
{
    Screen::viewWillDisappear(animated);
    m_alarmObserver.reset();
    hiddenAlarmView();
}

void UniformViewController::showAlarmView(const AlarmPtr &alarm)
{
    if (!alarm)
        return;
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    const QString loginUser = memory.loginUser();
    // An alarm for another plate, or one arriving with no login or while a pushed alarm is set, is
    // dropped and the current banner stays.
    if (loginUser.isEmpty() || loginUser.compare(alarm->vehicle, Qt::CaseInsensitive) != 0 || memory.isPushAlarm())
        return;
    // Stored apart from the banner: hiddenAlarmView removes only the banner, so the alarm is still
    // there for tapGesture.
    m_alarmData = alarm;
    hiddenAlarmView();
    auto *banner = new AlarmBanner(alarm, this);
    connect(banner, &AlarmBanner::tapped, this, &UniformViewController::tapGesture);
    banner->show();
    banner->raise();
    m_alarmView = banner;
    // Tied to this banner: a newer banner keeps its own 10 s.
    Timer::singleShot(alarmBannerMs, banner, [this, banner] {
        if (m_alarmView == banner)
            hiddenAlarmView();
    });
}

void UniformViewController::hiddenAlarmView()
{
    if (!m_alarmView)
        return;
    AlarmBanner *banner = m_alarmView;
    m_alarmView = nullptr;
    banner->hide();
    // deleteLater, not delete, because this can run from the banner's own tapped() signal, emitted
    // inside its mouseReleaseEvent.
    banner->deleteLater();
}

void UniformViewController::tapGesture()
{
    hiddenAlarmView();
    // The detail screen is made before m_alarmData is reset, since it needs the alarm.
    Screen *detail = makeAlarmDetailView(m_alarmData);
    m_alarmData.reset();
    disconnectServer();
    AppMemoryData::sharedInstance().setPushAlarm({});
    // Without a navigation controller, the parentless detail screen is deleted instead of pushed.
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(detail, true);
    else
        delete detail;
}

void UniformViewController::showPicturesImage()
{
    const QImage picture = PictureImageManage::sharedInstance().pictureImage();
    if (picture.isNull())
        return;
    // The old view is removed first, because showPicture shows nothing while a picture is already
    // on the window.
    if (m_imageView)
        m_imageView->removeFromWindow();
    showPicture(picture);
}

void UniformViewController::hiddenImageView()
{
    if (m_imageView)
        m_imageView->removeFromWindow();
    m_imageView = nullptr;
    // The notification lets the remote-control command list accept touches again.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::remoteControlTableView));
}

void UniformViewController::showPicture(const QImage &image)
{
    auto *view = new VEMImageView(image);
    // A view that is refused destroys itself.
    if (view->show())
        m_imageView = view;
}

void UniformViewController::keepBannerOnTop()
{
    if (m_alarmView)
        m_alarmView->raise();
}

QString UniformViewController::getAddress(const QString &latitude, const QString &longitude)
{
    const double lat = LooseValue::doubleValue(latitude);
    const double lon = LooseValue::doubleValue(longitude);
    // The last argument selects the value: 0 gives the corrected longitude and 1 the latitude.
    const double correctedLongitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 0);
    const double correctedLatitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 1);
    if (correctedLatitude == 0 || correctedLongitude == 0)
        return QString();
    const QString address
        = GetAddress::getGoogleMap(LooseValue::formatF(correctedLatitude), LooseValue::formatF(correctedLongitude));
    // Example: an 8-character address returns its first 6 characters; one of 5 or fewer is
    // returned whole.
    return address.size() > 5 ? address.left(6) : address;
}

void UniformViewController::setAlarmDetailMaker(AlarmDetailMaker maker)
{
    alarmDetailMaker() = std::move(maker);
}

Screen *UniformViewController::makeAlarmDetailView(const AlarmPtr &alarm)
{
    if (alarmDetailMaker()) {
        // A maker that returns null also falls back to the placeholder, which has no parent and is
        // owned by the caller.
        if (Screen *screen = alarmDetailMaker()(alarm))
            return screen;
    }
    return alarmDetailPlaceholder(alarm);
}

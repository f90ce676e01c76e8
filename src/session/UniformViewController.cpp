/*
 * A base screen that shows alarm banners and pictures over any screen derived from it. While it is
 * visible it observes alarm notifications. An alarm for the logged-in vehicle replaces the current
 * AlarmBanner with one that hides itself after alarmBannerMs. A tap builds a detail screen,
 * disconnects and pushes that screen. The picture viewer and the detail maker are function-local
 * statics shared by all instances. They can be replaced through setPictureViewer and
 * setAlarmDetailMaker, with plain fallbacks. getAddress turns coordinates into a short address
 * text.
 */
#include "session/UniformViewController.h"

#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/PictureImageManage.h"
#include "core/manager/SettingManager.h"
#include "core/service/GetAddress.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/Timer.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "session/AlarmBanner.h"
#include "session/NavigaTitleView.h"

#include <QLabel>

namespace {
UniformViewController::AlarmDetailMaker &alarmDetailMaker()
{
    // One maker serves the whole process, so setAlarmDetailMaker affects every instance.
    static UniformViewController::AlarmDetailMaker maker;
    return maker;
}

// Stands in for the picture view: the picture over the whole window on a
// dimmed background.
QWidget *plainPictureView(const QImage &image)
{
    // With no key window or an empty image it returns null, and the caller's m_imageView stays
    // null.
    QWidget *window = KeyWindow::get();
    if (!window || image.isNull())
        return nullptr;
    auto *view = new QLabel(window);
    view->setObjectName(QStringLiteral("pictureView"));
    view->setGeometry(window->rect());
    view->setAlignment(Qt::AlignCenter);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.16f, 0.17f, 0.21f, 0.4f));
    view->setPalette(palette);
    // The picture is fitted into 95% of the width and 80% of the height, keeping its aspect. A
    // 1000x1000 image in a 400x800 window becomes 380x380.
    view->setPixmap(QPixmap::fromImage(image.scaled(window->width() * 95 / 100, window->height() * 8 / 10,
                                                    Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    view->show();
    view->raise();
    return view;
}

UniformViewController::PictureViewer &pictureViewer()
{
    static UniformViewController::PictureViewer viewer = plainPictureView;
    return viewer;
}

Screen *alarmDetailPlaceholder(const AlarmPtr &alarm)
{
    auto *screen = new Screen;
    screen->setObjectName(QStringLiteral("VEMAlarmDetailView"));
    screen->setTitle(QStringLiteral("Quonda北斗"));
    screen->navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    // The alarm is attached as a property, so the placeholder still carries it.
    screen->setProperty("alarm", QVariant::fromValue(alarm));
    return screen;
}
} // namespace

UniformViewController::UniformViewController(QWidget *parent)
    : Screen(parent)
{ }

UniformViewController::~UniformViewController()
{
    if (m_imageView)
        m_imageView->deleteLater();
}

void UniformViewController::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    // Group-user logins get no alarm banners.
    if (SettingManager::sharedInstance().isGroupUserLogin())
        return;
    // The observer is added on each appearance and reset in viewWillDisappear, so alarms show only
    // while the screen is on view.
    m_alarmObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::alarm_receive_notification), [this](const Notification &notification) {
            showAlarmView(
                notification.userInfo.value(QLatin1String(NotificationKeys::alarm_user_info_key)).value<AlarmPtr>());
        });
}

void UniformViewController::viewDidAppear(bool animated)
{
    Screen::viewDidAppear(animated);
    // Unlike the alarm observer, this one is not reset on disappearing; the isActive check keeps
    // it from being added twice.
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
    // The alarm must be for the logged-in vehicle, compared case-insensitively, and isPushAlarm
    // must be false. An empty login user shows nothing.
    if (loginUser.isEmpty() || loginUser.compare(alarm->vehicle, Qt::CaseInsensitive) != 0 || memory.isPushAlarm())
        return;
    // Kept for tapGesture, which needs the alarm after the banner is gone.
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
    // The pointer is cleared before hiding, so a nested call finds no banner and returns.
    AlarmBanner *banner = m_alarmView;
    m_alarmView = nullptr;
    banner->hide();
    banner->deleteLater();
}

void UniformViewController::tapGesture()
{
    hiddenAlarmView();
    // The detail screen is made before m_alarmData is cleared, since it takes the alarm.
    Screen *detail = makeAlarmDetailView(m_alarmData);
    m_alarmData.reset();
    disconnectServer();
    AppMemoryData::sharedInstance().setPushAlarm({});
    // Without a navigation controller the detail screen is deleted rather than left unowned.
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
    if (m_imageView)
        m_imageView->deleteLater();
    showPicture(picture);
}

void UniformViewController::hiddenImageView()
{
    if (m_imageView)
        m_imageView->deleteLater();
    m_imageView = nullptr;
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::remoteControlTableView));
}

void UniformViewController::showPicture(const QImage &image)
{
    if (pictureViewer())
        m_imageView = pictureViewer()(image);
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
    // Both calls get the same input and differ only in their last argument. A zero in either
    // result means there is no usable position, and an empty text is returned.
    const double correctedLongitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 0);
    const double correctedLatitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 1);
    if (correctedLatitude == 0 || correctedLongitude == 0)
        return QString();
    const QString address
        = GetAddress::getGoogleMap(LooseValue::formatF(correctedLatitude), LooseValue::formatF(correctedLongitude));
    // Long addresses are cut to 6 characters: a 10-character address comes back as its first 6.
    return address.size() > 5 ? address.left(6) : address;
}

void UniformViewController::setAlarmDetailMaker(AlarmDetailMaker maker)
{
    alarmDetailMaker() = std::move(maker);
}

Screen *UniformViewController::makeAlarmDetailView(const AlarmPtr &alarm)
{
    if (alarmDetailMaker()) {
        // A maker that returns null falls back to the placeholder.
        if (Screen *screen = alarmDetailMaker()(alarm))
            return screen;
    }
    return alarmDetailPlaceholder(alarm);
}

void UniformViewController::setPictureViewer(PictureViewer viewer)
{
    // A null viewer restores the plain one, so the check in showPicture always finds a callable.
    pictureViewer() = viewer ? std::move(viewer) : PictureViewer(plainPictureView);
}

#pragma once

#include "common/VEMImageView.h"
#include "core/entities/Alarm.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "session/vehicle/AlarmBanner.h"

#include <QImage>
#include <QPointer>

#include <functional>

// The base of the vehicle's main screen: the in-app alarm banner and the full
// screen display of the last picture the terminal sent.
//
// While the screen is shown, and only when the login is not a fleet login,
// alarms found on the link ("alarm_receive_notification") for the plate the
// user logged in with are shown in a banner for 10 s; a tap on the banner
// opens the alarm's detail screen. From its first appearance on, the screen
// shows the last picture on "showPicturesImage". Main thread only.
class UniformViewController : public Screen
{
    Q_OBJECT
public:
    static constexpr int alarmBannerMs = 10000;

    explicit UniformViewController(QWidget *parent = nullptr);

    // Shows the banner of an alarm when it is for the logged-in plate
    // (ignoring case) and was found on the link, not pushed.
    void showAlarmView(const AlarmPtr &alarm);
    // Takes the banner away (later, from the event loop) and forgets it.
    void hiddenAlarmView();
    // The banner was tapped: the link is dropped and the alarm's detail screen pushed.
    void tapGesture();
    AlarmBanner *alarmView() const { return m_alarmView; }
    AlarmPtr alarmData() const { return m_alarmData; }

    // Shows PictureImageManage's picture in a new picture view, in place of
    // the one shown.
    void showPicturesImage();
    // Takes the picture view away and lets the command list take touches again.
    void hiddenImageView();
    // The picture view this screen put on the window (null once it is closed).
    VEMImageView *imageView() const { return m_imageView; }

    // The address of a position (WGS-84 latitude and longitude texts), from
    // the fallback geocoder, cut to 6 characters when longer than 5; null
    // when the corrected position has a 0. Blocking: worker threads only.
    static QString getAddress(const QString &latitude, const QString &longitude);

    // Makes the alarm detail screen for an alarm (a placeholder named
    // "VEMAlarmDetailView" until its screen is registered; the placeholder
    // keeps the alarm in its "alarm" property).
    using AlarmDetailMaker = std::function<Screen *(const AlarmPtr &alarm)>;
    static void setAlarmDetailMaker(AlarmDetailMaker maker);
    static Screen *makeAlarmDetailView(const AlarmPtr &alarm);

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Drops the screen's link; the alarm detail is opened without it.
    virtual void disconnectServer() { }

protected:
    // Shows a picture in a new picture view kept as imageView; while a
    // picture is shown on the window the new one is not.
    void showPicture(const QImage &image);
    // The alarm banner, if any, must stay above a view placed now.
    void keepBannerOnTop();

private:
    QPointer<AlarmBanner> m_alarmView;
    AlarmPtr m_alarmData;
    QPointer<VEMImageView> m_imageView;
    NotificationObserver m_alarmObserver;
    NotificationObserver m_pictureObserver;
};

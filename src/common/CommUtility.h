#pragma once

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class ImageButton;
class ImageView;
class QWidget;
class Toast;

// The helpers the screens share: alerts and short notices, the input checks
// of the login and password screens, time texts, the animated link-state
// icon and small list and number helpers. The alert and banner operations
// touch widgets and belong to the main thread (alert() may be called from any
// thread: it hands the alert to the main thread).
class Alarm;

class CommUtility
{
public:
    // Alerts and notices.
    static void alert(const QString &title, const QString &message);
    static Toast *ToastNotification(const QString &text, QWidget *view, bool loading, bool isBottom);
    static void hiddenKeyBoard();
    // False, with the alert "网络连接失败,请检查网络,或关闭飞行模式", when the
    // network is reported down.
    static bool checkNetwork();
    // A bar button titled " " on the named picture.
    static ImageButton *navigationBackButton(const QString &imageName);

    // The link-state icon of the main screens' title bar: 28 x 20, showing
    // "tcp_offline.png" until the link is lost (didLogout: the frames
    // "tcp_online_1.png" .. "tcp_online_4.png", "tcp_online.png" cycle once
    // every 2.0 s) or data arrives (didLogin: "tcp_online.png").
    static constexpr int statusCycleMs = 2000;
    static ImageView *createStatusImage();
    static void didLogin(ImageView *imageView);
    static void didLogout(ImageView *imageView);

    // Input checks; each pattern must match the whole text.
    // Exactly 11 ASCII digits.
    static bool checkPhoneNumInput(const QString &text);
    // One or more ASCII letters or digits.
    static bool checkpassInput(const QString &text);
    // A new password: at least 6 ASCII letters or digits; otherwise an alert.
    static bool checkPassword(const QString &text);
    // The typed old password equals the stored one; otherwise an alert.
    static bool checkInput(const QString &typed, const QString &stored);
    static bool isNullOrEmpty(const QVariant &value);
    static bool isNullOrEmpty(const QString &text);
    // Whether the alarm names a vehicle: only such alarms are announced and archived.
    static bool isAlarm(const Alarm *alarm);

    // "yyyy-MM-dd HH:mm:ss" read and written again (single-digit fields
    // gain their zero); absent when the text is no such time.
    static std::optional<QString> gpsTime2newTime(const QString &text);
    // The time of day "HH:mm:ss" of a "yyyy/MM/dd HH:mm:ss" or
    // "yyyy-MM-dd HH:mm:ss" text; absent when it is neither.
    static std::optional<QString> getTimeToDate(const QString &text);

    // Small helpers.
    static QString getDocumentDirDir();
    // The store version check: the lookup runs on a worker, what it found is
    // recorded in VersionManager on the main thread, then done(true) when the
    // store has a newer version. Nothing is called when context has gone.
    static void CheckNewVersion(QObject *context, std::function<void(bool)> done);
    static bool arrayIsContainsItem(const QVariantList &list, const QVariant &item);
    template<typename T> static bool arrayIsContainsItem(const QList<T> &list, const T &item)
    {
        return list.contains(item);
    }
    static QString intToString(qint32 value);
    // 0 for a null-or-empty text or a text that is not a decimal number; a
    // fraction is cut off and a number beyond 32 bits is held at the limit.
    static qint32 stringToInt(const QString &text);
    // The image drawn into a new bitmap of that size (stretched), at scale 1.
    static QImage imageWithImageSimple(const QImage &image, const QSizeF &size);
};

/*
 * Implements the shared screen helpers as stateless static functions. Alerts go through
 * AlertPresenter on the application's thread. Checks either return a flag or also raise an alert,
 * and both time converters share one parser, readStamp, which yields a checked date and time pair.
 * The link-state icon is built by createStatusImage and then switched between its animation and
 * its still frame by didLogout and didLogin. The version check hands its lookup to runInBackground
 * and passes the result to the caller's callback.
 */
#include "common/CommUtility.h"

#include "core/entities/Alarm.h"
#include "core/service/VersionCheck.h"
#include "core/util/Deployment.h"

#include "core/util/LooseValue.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/Toast.h"

#include <QApplication>
#include <QDate>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {
// Only ASCII is accepted here, whereas QChar::isDigit would also accept digits from other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

struct Stamp
{
    QDate date;
    QTime time;
};

// Reads "yyyy<sep>MM<sep>dd HH:mm:ss" as a whole text; month, day and the
// time fields may have one digit or two, as the phone's date reader accepts.
std::optional<Stamp> readStamp(const QString &text, QChar separator)
{
    // The separator is escaped before it replaces %1, so a separator such as '.' matches only
    // itself. anchoredPattern forces the whole text to match, so a month of "1" and a time of
    // "8:3:9" are accepted but trailing text is not.
    static const QString pattern = QStringLiteral("([0-9]{4})%1([0-9]{1,2})%1([0-9]{1,2}) "
                                                  "([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})");
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(pattern.arg(QRegularExpression::escape(QString(separator)))));
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto field = [&match](int n) { return match.captured(n).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    // The pattern only limits digit counts, so month 13, a 31st day in a 30-day month or hour 24
    // still reach this point and are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return Stamp { date, time };
}

} // namespace

void CommUtility::alert(const QString &title, const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no thread to show or queue the alert on, so the call
    // is dropped silently.
    if (!app)
        return;
    auto show = [title, message] { AlertPresenter::shared().show(title, message, { QStringLiteral("确定") }); };
    // Off the application's thread, the lambda is queued to the application object and runs later
    // on that thread. title and message were captured by value so that they outlive this call.
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

Toast *CommUtility::ToastNotification(const QString &text, QWidget *view, bool loading, bool isBottom)
{
    return Toast::showOn(view, text, loading, isBottom);
}

void CommUtility::hiddenKeyBoard()
{
    // Nothing happens when no widget has focus.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

bool CommUtility::checkNetwork()
{
    // Only reachability of the configured probe host counts. On failure the alert is raised and
    // false is returned, so callers only need to stop.
    if (Reachability::isHostReachable(Deployment::value(Deployment::ProbeHost)))
        return true;
    alert(QStringLiteral("温馨提示"), QStringLiteral("网络连接失败,请检查网络,或关闭飞行模式"));
    return false;
}

ImageButton *CommUtility::navigationBackButton(const QString &imageName)
{
    auto *button = new ImageButton(QStringLiteral(" "));
    button->setBackgroundImage(imageName);
    const QPixmap image = Images::pixmap(imageName);
    // A missing picture leaves the button at its default size. deviceIndependentSize divides by
    // the pixel ratio, so a 2x picture of 64x40 pixels gives 32x20.
    if (!image.isNull())
        button->resize(image.deviceIndependentSize().toSize());
    return button;
}

ImageView *CommUtility::createStatusImage()
{
    // This still frame stays until didLogin or didLogout changes it.
    auto *view = new ImageView(QStringLiteral("tcp_offline.png"));
    view->setFixedSize(28, 20);
    view->setAnimationImages({ QStringLiteral("tcp_online_1.png"), QStringLiteral("tcp_online_2.png"),
                               QStringLiteral("tcp_online_3.png"), QStringLiteral("tcp_online_4.png"),
                               QStringLiteral("tcp_online.png") });
    view->setAnimationDuration(statusCycleMs);
    return view;
}

void CommUtility::didLogin(ImageView *imageView)
{
    if (!imageView)
        return;
    // The animation is stopped before the still frame is set, so the icon rests on the online
    // picture.
    imageView->stopAnimating();
    imageView->setImage(QStringLiteral("tcp_online.png"));
}

void CommUtility::didLogout(ImageView *imageView)
{
    // A null view is ignored here and in didLogin, so screens without the icon can still call
    // both.
    if (imageView)
        imageView->startAnimating();
}

bool CommUtility::checkPhoneNumInput(const QString &text)
{
    // size() counts UTF-16 units: ten digits fail, as do eleven characters with a dash among them.
    return text.size() == 11 && std::all_of(text.cbegin(), text.cend(), isAsciiDigit);
}

bool CommUtility::checkpassInput(const QString &text)
{
    // The empty check is needed because std::all_of is true on an empty range.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isAsciiLetterOrDigit);
}

bool CommUtility::checkPassword(const QString &text)
{
    // "abc12" (5 characters) gets the alert and "abc123" passes.
    if (text.size() >= 6 && checkpassInput(text))
        return true;
    alert(QStringLiteral("温馨提示"), QStringLiteral("新密码要求至少6位字母或数字！"));
    return false;
}

bool CommUtility::checkInput(const QString &typed, const QString &stored)
{
    // The comparison is exact: case-sensitive and without trimming.
    if (typed == stored)
        return true;
    alert(QStringLiteral("温馨提示"), QStringLiteral("原密码不正确"));
    return false;
}

bool CommUtility::isNullOrEmpty(const QVariant &value)
{
    return LooseValue::isNullOrEmpty(value);
}

bool CommUtility::isNullOrEmpty(const QString &text)
{
    return LooseValue::isNullOrEmpty(text);
}

std::optional<QString> CommUtility::gpsTime2newTime(const QString &text)
{
    const std::optional<Stamp> stamp = readStamp(text, u'-');
    if (!stamp)
        return std::nullopt;
    // Single-digit fields come back padded: a month of "1" and a time of "8:3:9" become "01" and
    // "08:03:09".
    return stamp->date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + stamp->time.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QString> CommUtility::getTimeToDate(const QString &text)
{
    // The '/' form is tried first and the '-' form as a fallback. The date is validated but
    // dropped from the result.
    std::optional<Stamp> stamp = readStamp(text, u'/');
    if (!stamp)
        stamp = readStamp(text, u'-');
    if (!stamp)
        return std::nullopt;
    return stamp->time.toString(QStringLiteral("HH:mm:ss"));
}

void CommUtility::CheckNewVersion(QObject *context, std::function<void(bool)> done)
{
    runInBackground(
        context, [] { return VersionCheck::CheckNewVersion(); },
        [done = std::move(done)](const VersionCheck::Result &result) {
            // apply records the result and reports whether the store's version is newer. A null
            // done is tolerated.
            const bool newer = VersionCheck::apply(result);
            if (done)
                done(newer);
        });
}

bool CommUtility::isAlarm(const Alarm *alarm)
{
    return Alarm::isAlarm(alarm);
}

QString CommUtility::getDocumentDirDir()
{
    return AppPaths::documentsDir();
}

bool CommUtility::arrayIsContainsItem(const QVariantList &list, const QVariant &item)
{
    return list.contains(item);
}

QString CommUtility::intToString(qint32 value)
{
    return QString::number(value);
}

qint32 CommUtility::stringToInt(const QString &text)
{
    // Null or empty input maps to 0 without running the pattern.
    if (isNullOrEmpty(text))
        return 0;
    // The pattern accepts an optional sign and "12", "12." or ".5", but no exponent, hex or inner
    // spaces, so "1e3" gives 0.
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)")));
    // Surrounding whitespace is removed before matching, so "  42 " yields 42.
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return 0;
    // trunc cuts toward zero, so "-7.9" becomes -7. Values past the qint32 range clamp, so
    // "3000000000" gives 2147483647.
    const double value = std::trunc(trimmed.toDouble());
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

QImage CommUtility::imageWithImageSimple(const QImage &image, const QSizeF &size)
{
    const QSize pixels = size.toSize();
    // toSize rounds each side, so a size that rounds to zero width or height yields a null image.
    if (pixels.isEmpty())
        return QImage();
    QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so the clear fill keeps transparent parts of the
    // source from showing garbage.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source is stretched to fill the target rectangle, so its aspect ratio is not kept.
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return drawn;
}

/*
 * Tests the shared helpers: input checks for phone numbers and passwords, conversions of time
 * text, numbers and variants, the image and button builders, the alert helpers, the animated
 * link-status icon, toasts and keyboard dismissal. Before each test, init creates a fresh shown
 * window, makes it the key window and clears the AlertPresenter history, so shownAlerts holds only
 * what that test raised. Time-driven behaviour runs on a VirtualClock that the tests advance by
 * hand. Alerts raised off the main thread are checked to appear only after posted events are
 * delivered.
 */
#include "common/AlertExtension.h"
#include "common/CommUtility.h"
#include "platform/AppPaths.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/Toast.h"

#include "TestRegistry.h"

#include <QJsonValue>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using Alert = AlertPresenter::Record;
// Lets std::optional<QString> be a QTest data column; in the time-conversion rows an empty
// optional means the text is rejected.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
QList<Alert> shownAlerts()
{
    return AlertPresenter::shared().history();
}

// Compares the records in order by title, message and buttons; a size mismatch fails before any
// field is looked at.
bool sameAlerts(const QList<Alert> &a, const QList<Alert> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].title != b[i].title || a[i].message != b[i].message || a[i].buttons != b[i].buttons)
            return false;
    }
    return true;
}

// The title and sole button text that the validation alerts below are expected to carry.
const QString kTip = QStringLiteral("温馨提示");
const QStringList kOk { QStringLiteral("确定") };
} // namespace

class TestCommUtility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void checkPhoneNumInput_data();
    void checkPhoneNumInput();
    void checkpassInput_data();
    void checkpassInput();
    void checkPassword_data();
    void checkPassword();
    void checkInputComparesWithTheStoredPassword();
    void isNullOrEmpty_data();
    void isNullOrEmpty();
    void gpsTime2newTime_data();
    void gpsTime2newTime();
    void getTimeToDate_data();
    void getTimeToDate();
    void stringToInt_data();
    void stringToInt();
    void smallHelpers();
    void alertsGoToThePresenter_data();
    void alertsGoToThePresenter();
    void alertFromAWorkerShowsOnTheMainThread();
    void statusImageAnimatesUntilLogin();
    void toastNotificationHidesItself();
    void hiddenKeyBoardTakesTheFocusAway();

private:
    // Recreated for each test: init shows it and makes it the key window, and cleanup dismisses
    // alerts before destroying it.
    std::unique_ptr<QWidget> m_window;
};

void TestCommUtility::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(320, 568);
    m_window->show();
    // Alerts are parented to the key window, which alertsGoToThePresenter checks through
    // parentWidget.
    KeyWindow::set(m_window.get());
    AlertPresenter::shared().clearHistory();
}

void TestCommUtility::cleanup()
{
    // Alerts are dismissed before the window goes, since alerts shown during a test are children
    // of that window.
    AlertPresenter::shared().dismissAll();
    AlertPresenter::shared().clearHistory();
    m_window.reset();
}

void TestCommUtility::checkPhoneNumInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("11 digits") << QStringLiteral("13800138000") << true;
    QTest::newRow("10 digits") << QStringLiteral("1380013800") << false;
    QTest::newRow("12 digits") << QStringLiteral("138001380001") << false;
    // Only exactly eleven ASCII digits pass. A leading blank, a trailing line end, Arabic-Indic
    // digits and full-width digits are each rejected, so this is neither a plain length test nor a
    // Unicode digit test.
    QTest::newRow("blank before") << QStringLiteral(" 13800138000") << false;
    QTest::newRow("10 digits and a letter") << QStringLiteral("1380013800a") << false;
    QTest::newRow("line end after") << QStringLiteral("13800138000\n") << false;
    QTest::newRow("arabic-indic digits") << QStringLiteral("١٣٨٠٠١٣٨٠٠٠") << false;
    QTest::newRow("full-width digits") << QStringLiteral("１３８００１３８０００") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestCommUtility::checkPhoneNumInput()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(CommUtility::checkPhoneNumInput(text), accepted);
    // The phone check reports only through its result and raises no alert.
    QVERIFY(shownAlerts().isEmpty());
}

void TestCommUtility::checkpassInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Any non-empty run of ASCII letters and digits passes, even a single letter; unlike
    // checkPassword, this check has no minimum length.
    QTest::newRow("letters and digits") << QStringLiteral("Abc123") << true;
    QTest::newRow("one letter") << QStringLiteral("x") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("abc 123") << false;
    QTest::newRow("punctuation") << QStringLiteral("abc_123") << false;
    QTest::newRow("chinese") << QStringLiteral("密码123") << false;
    QTest::newRow("full-width letters") << QStringLiteral("ａｂｃ123") << false;
    QTest::newRow("line end") << QStringLiteral("abc123\n") << false;
}

void TestCommUtility::checkpassInput()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(CommUtility::checkpassInput(text), accepted);
    QVERIFY(shownAlerts().isEmpty());
}

void TestCommUtility::checkPassword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // checkPassword needs at least six ASCII letters or digits. Five characters fail on length,
    // and the seven-character text fails on its blank, not on its length.
    QTest::newRow("five letters and digits") << QStringLiteral("ab123") << false;
    QTest::newRow("seven with a blank") << QStringLiteral("abc 123") << false;
    QTest::newRow("six letters and digits") << QStringLiteral("abc123") << true;
    QTest::newRow("six full-width digits") << QStringLiteral("１２３４５６") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestCommUtility::checkPassword()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(CommUtility::checkPassword(text), accepted);
    // A rejection raises exactly one alert with the tip title, the rule message and a single OK
    // button; acceptance raises none.
    const QList<Alert> expected
        = accepted ? QList<Alert>() : QList<Alert> { { kTip, QStringLiteral("新密码要求至少6位字母或数字！"), kOk } };
    QVERIFY(sameAlerts(shownAlerts(), expected));
}

void TestCommUtility::checkInputComparesWithTheStoredPassword()
{
    QVERIFY(CommUtility::checkInput(QStringLiteral("abc123"), QStringLiteral("abc123")));
    QVERIFY(shownAlerts().isEmpty());
    // The comparison is case-sensitive: the same text in capitals fails and raises the
    // wrong-original-password alert.
    QVERIFY(!CommUtility::checkInput(QStringLiteral("ABC123"), QStringLiteral("abc123")));
    QVERIFY(sameAlerts(shownAlerts(), { { kTip, QStringLiteral("原密码不正确"), kOk } }));
}

void TestCommUtility::isNullOrEmpty_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("nullOrEmpty");
    // An absent value, a JSON null, empty text and the literal texts null and (null) count as
    // empty. The match is case-sensitive, so NULL does not count, and neither a single blank nor
    // the number 0 counts as empty.
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("json null") << QVariant::fromValue(QJsonValue(QJsonValue::Null)) << true;
    QTest::newRow("empty text") << QVariant(QString()) << true;
    QTest::newRow("null") << QVariant(QStringLiteral("null")) << true;
    QTest::newRow("(null)") << QVariant(QStringLiteral("(null)")) << true;
    QTest::newRow("NULL") << QVariant(QStringLiteral("NULL")) << false;
    QTest::newRow("one blank") << QVariant(QStringLiteral(" ")) << false;
    QTest::newRow("zero") << QVariant(0) << false;
    QTest::newRow("text") << QVariant(QStringLiteral("粤B12345")) << false;
}

void TestCommUtility::isNullOrEmpty()
{
    QFETCH(QVariant, value);
    QFETCH(bool, nullOrEmpty);
    QCOMPARE(CommUtility::isNullOrEmpty(value), nullOrEmpty);
    // Text values also go through the QString overload, which must agree with the QVariant one.
    if (value.typeId() == QMetaType::QString)
        QCOMPARE(CommUtility::isNullOrEmpty(value.toString()), nullOrEmpty);
}

void TestCommUtility::gpsTime2newTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("result");
    const std::optional<QString> none;
    // Only a hyphen-separated date and a colon-separated time, one blank apart, are accepted, and
    // single-digit parts are zero-padded: 2013-5-1 8:9:0 becomes 2013-05-01 08:09:00.
    QTest::newRow("as it is") << QStringLiteral("2013-05-01 08:09:10")
                              << std::optional<QString>(QStringLiteral("2013-05-01 08:09:10"));
    QTest::newRow("single digits") << QStringLiteral("2013-5-1 8:9:0")
                                   << std::optional<QString>(QStringLiteral("2013-05-01 08:09:00"));
    QTest::newRow("slashes") << QStringLiteral("2013/05/01 08:09:10") << none;
    // The parts must form a real date and time, so February 30 and hour 24 are rejected rather
    // than rolled over.
    QTest::newRow("no such day") << QStringLiteral("2013-02-30 08:09:10") << none;
    QTest::newRow("hour 24") << QStringLiteral("2013-05-01 24:00:00") << none;
    QTest::newRow("date only") << QStringLiteral("2013-05-01") << none;
    // Nothing may follow the seconds, neither a fraction nor a line end.
    QTest::newRow("more after") << QStringLiteral("2013-05-01 08:09:10.5") << none;
    QTest::newRow("line end") << QStringLiteral("2013-05-01 08:09:10\n") << none;
    QTest::newRow("full-width digits") << QStringLiteral("２０１３-05-01 08:09:10") << none;
    QTest::newRow("empty") << QString() << none;
}

void TestCommUtility::gpsTime2newTime()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, result);
    QCOMPARE(CommUtility::gpsTime2newTime(text), result);
}

void TestCommUtility::getTimeToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("result");
    const std::optional<QString> time(QStringLiteral("08:09:10"));
    // Returns only the padded time part, from a date written with slashes throughout or hyphens
    // throughout; 2013/5/1 8:9:10 gives 08:09:10. Mixing separators or leaving out the date gives
    // no result.
    QTest::newRow("slashes") << QStringLiteral("2013/05/01 08:09:10") << time;
    QTest::newRow("hyphens") << QStringLiteral("2013-05-01 08:09:10") << time;
    QTest::newRow("single digits") << QStringLiteral("2013/5/1 8:9:10") << time;
    QTest::newRow("mixed separators") << QStringLiteral("2013/05-01 08:09:10") << std::optional<QString>();
    QTest::newRow("time only") << QStringLiteral("08:09:10") << std::optional<QString>();
    QTest::newRow("empty") << QString() << std::optional<QString>();
}

void TestCommUtility::getTimeToDate()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, result);
    QCOMPARE(CommUtility::getTimeToDate(text), result);
}

void TestCommUtility::stringToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("letters") << QStringLiteral("abc") << 0;
    QTest::newRow("12") << QStringLiteral("12") << 12;
    QTest::newRow("negative") << QStringLiteral("-7") << -7;
    // Surrounding blanks are allowed and a fraction is cut toward zero, as 12.9 gives 12, but
    // trailing letters turn the whole text into 0.
    QTest::newRow("fraction cut") << QStringLiteral("12.9") << 12;
    QTest::newRow("digits then letters") << QStringLiteral("12abc") << 0;
    QTest::newRow("blanks around") << QStringLiteral(" 12 ") << 12;
    QTest::newRow("null") << QStringLiteral("null") << 0;
    QTest::newRow("empty") << QString() << 0;
    // Out-of-range values clamp to the 32-bit limits instead of wrapping: 99999999999 gives
    // 2147483647 and its negative gives -2147483648.
    QTest::newRow("beyond 32 bits") << QStringLiteral("99999999999") << 2147483647;
    QTest::newRow("below 32 bits") << QStringLiteral("-99999999999") << -2147483647 - 1;
    QTest::newRow("full-width") << QStringLiteral("１２") << 0;
}

void TestCommUtility::stringToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(CommUtility::stringToInt(text), value);
}

void TestCommUtility::smallHelpers()
{
    // The smallest int is written out in full, sign included.
    QCOMPARE(CommUtility::intToString(-2147483647 - 1), QStringLiteral("-2147483648"));
    QCOMPARE(CommUtility::intToString(35), QStringLiteral("35"));

    const QVariantList received { 3, 1, 7 };
    QVERIFY(CommUtility::arrayIsContainsItem(received, QVariant(7)));
    QVERIFY(!CommUtility::arrayIsContainsItem(received, QVariant(2)));
    QVERIFY(!CommUtility::arrayIsContainsItem(QVariantList(), QVariant(2)));
    // The helper also accepts a typed list with a plain value, not only variants.
    QVERIFY(CommUtility::arrayIsContainsItem(QList<int> { 3, 1, 7 }, 1));

    QTemporaryDir root;
    AppPaths::setRoot(root.path());
    // The documents directory is home/Documents under the AppPaths root, so it follows setRoot;
    // the root is reset straight afterwards.
    QCOMPARE(CommUtility::getDocumentDirDir(), root.path() + QStringLiteral("/home/Documents"));
    AppPaths::setRoot(QString());

    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // Scaling ignores the aspect ratio: a 10x10 image drawn to 20x5 fills the whole target, out to
    // its last pixel. A zero width gives a null image.
    const QImage drawn = CommUtility::imageWithImageSimple(red, QSizeF(20, 5));
    QCOMPARE(drawn.size(), QSize(20, 5));
    QCOMPARE(drawn.pixelColor(19, 4), QColor(Qt::red));
    QVERIFY(CommUtility::imageWithImageSimple(red, QSizeF(0, 5)).isNull());

    std::unique_ptr<ImageButton> back(CommUtility::navigationBackButton(QStringLiteral("new_back.png")));
    QCOMPARE(back->title(), QStringLiteral(" "));
    QCOMPARE(back->backgroundImageName(), QStringLiteral("new_back.png"));
    // The back button has a single blank as its title and a fixed 88x40 size.
    QCOMPARE(back->size(), QSize(88, 40));

    // Without a network backend reporting it down, the network counts as there.
    QVERIFY(CommUtility::checkNetwork());
    // Reporting the network as present raises no alert.
    QVERIFY(shownAlerts().isEmpty());
}

void TestCommUtility::alertsGoToThePresenter_data()
{
    QTest::addColumn<int>("helper");
    QTest::addColumn<QString>("title");
    // Each AlertExtension helper maps to a fixed title; the last row calls CommUtility::alert
    // directly with the title from its row.
    QTest::newRow("alertMessage") << 0 << kTip;
    QTest::newRow("alertPrompt") << 1 << kTip;
    QTest::newRow("alertWarning") << 2 << QStringLiteral("警告");
    QTest::newRow("alertError") << 3 << QStringLiteral("错误");
    QTest::newRow("alert") << 4 << QStringLiteral("查询超时");
}

void TestCommUtility::alertsGoToThePresenter()
{
    QFETCH(int, helper);
    QFETCH(QString, title);
    const QString message = QStringLiteral("用户名不能为空!");
    switch (helper) {
    case 0:
        AlertExtension::alertMessage(message);
        break;
    case 1:
        AlertExtension::alertPrompt(message);
        break;
    case 2:
        AlertExtension::alertWarning(message);
        break;
    case 3:
        AlertExtension::alertError(message);
        break;
    default:
        CommUtility::alert(title, message);
    }
    // On the main thread the alert is shown at once and becomes the presenter's current alert;
    // pressing its only button must succeed.
    AlertView *alert = AlertPresenter::shared().current();
    QVERIFY(alert);
    QCOMPARE(alert->title(), title);
    QCOMPARE(alert->message(), message);
    QCOMPARE(alert->buttonTitles(), kOk);
    QCOMPARE(alert->parentWidget(), m_window.get());
    QVERIFY(alert->press(QStringLiteral("确定")));
}

void TestCommUtility::alertFromAWorkerShowsOnTheMainThread()
{
    // Called on a worker thread, the alert is posted rather than shown. Nothing is current after
    // the join, and the alert appears once posted events are delivered on the main thread.
    std::thread worker([] { CommUtility::alert(QStringLiteral("温馨提示"), QStringLiteral("网络超时!")); });
    worker.join();
    QVERIFY(!AlertPresenter::shared().current());
    QCoreApplication::sendPostedEvents();
    QVERIFY(AlertPresenter::shared().current());
    QCOMPARE(AlertPresenter::shared().current()->message(), QStringLiteral("网络超时!"));
}

void TestCommUtility::statusImageAnimatesUntilLogin()
{
    VirtualClock clock;
    // The new icon is still, 28x20, shows the offline picture and holds no timer on the clock.
    std::unique_ptr<ImageView> icon(CommUtility::createStatusImage());
    QCOMPARE(icon->size(), QSize(28, 20));
    QVERIFY(!icon->isAnimating());
    QCOMPARE(icon->displayedImageName(), QStringLiteral("tcp_offline.png"));
    QCOMPARE(clock.activeTimerCount(), 0);

    // didLogout starts the animation on the first online frame. Each fifth of statusCycleMs moves
    // one frame, so five steps run through tcp_online_2 to _4 and tcp_online, then wrap to
    // tcp_online_1.
    CommUtility::didLogout(icon.get());
    QVERIFY(icon->isAnimating());
    QStringList frames { icon->displayedImageName() };
    for (int i = 0; i < 5; ++i) {
        clock.advance(CommUtility::statusCycleMs / 5);
        frames << icon->displayedImageName();
    }
    // One cycle through the five frames every 2.0 s, then again.
    QCOMPARE(frames,
             (QStringList { QStringLiteral("tcp_online_1.png"), QStringLiteral("tcp_online_2.png"),
                            QStringLiteral("tcp_online_3.png"), QStringLiteral("tcp_online_4.png"),
                            QStringLiteral("tcp_online.png"), QStringLiteral("tcp_online_1.png") }));

    // didLogin stops the animation on tcp_online and releases its timer, so advancing the clock by
    // 10 s afterwards changes nothing.
    CommUtility::didLogin(icon.get());
    QVERIFY(!icon->isAnimating());
    QCOMPARE(icon->displayedImageName(), QStringLiteral("tcp_online.png"));
    QCOMPARE(clock.activeTimerCount(), 0);
    clock.advance(10000);
    QCOMPARE(icon->displayedImageName(), QStringLiteral("tcp_online.png"));

    // Losing the link again animates again; a missing icon is ignored.
    CommUtility::didLogout(icon.get());
    QVERIFY(icon->isAnimating());
    CommUtility::didLogin(nullptr);
    CommUtility::didLogout(nullptr);
}

void TestCommUtility::toastNotificationHidesItself()
{
    VirtualClock clock;
    // A plain toast, neither loading nor at the bottom, is found through its parent window and
    // hides itself; 2600 ms on the virtual clock is past its lifetime.
    Toast *toast = CommUtility::ToastNotification(QStringLiteral("没有历史数据"), m_window.get(), false, false);
    QCOMPARE(Toast::find(m_window.get()), toast);
    QVERIFY(!toast->isLoading());
    QVERIFY(!toast->isAtBottom());
    clock.advance(2600);
    QVERIFY(!Toast::find(m_window.get()));
}

void TestCommUtility::hiddenKeyBoardTakesTheFocusAway()
{
    auto *field = new QLineEdit(m_window.get());
    field->show();
    QApplication::setActiveWindow(m_window.get());
    field->setFocus();
    // Whether the field gets focus depends on the platform, so the test skips rather than fails
    // when it could not get it.
    if (!field->hasFocus())
        QSKIP("the offscreen platform gave no focus");
    // hiddenKeyBoard puts the keyboard away by taking the focus from the field that holds it.
    CommUtility::hiddenKeyBoard();
    QVERIFY(!field->hasFocus());
}

QUONDA_TEST(TestCommUtility)
#include "tst_CommUtility.moc"

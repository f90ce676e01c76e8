/*
 * Covers NavigationController: the order of the appearance hooks on push and pop, the destruction
 * of popped screens and their timers, animated slides on a VirtualClock, back button titles and
 * bar layout. It also covers how Escape typed into a PhoneWindow passes from the innermost open
 * thing, such as an alert, picker or dialog, to the stack's back button. LoggingScreen appends
 * "name:hook" entries to a shared list, and moved and pushed build the sequences expected from it.
 * init and cleanup turn animation off, so transitions end synchronously unless a test turns it on.
 */
#include "platform/Timer.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TimedAnimation.h"

#include "TestRegistry.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// A screen that writes its hooks into a shared log.
class LoggingScreen : public Screen
{
public:
    // The log is not owned and must outlive every screen that writes into it.
    LoggingScreen(const QString &name, QStringList *log)
        : m_name(name)
        , m_log(log)
    {
        setTitle(name);
    }

    // When set, onDidAppear runs after the didAppear entry is logged, which lets a test act from
    // inside that hook.
    std::function<void()> onDidAppear;

    void viewDidLoad() override { *m_log << m_name + QStringLiteral(":load"); }
    void viewWillAppear(bool) override { *m_log << m_name + QStringLiteral(":willAppear"); }
    void viewDidAppear(bool) override
    {
        *m_log << m_name + QStringLiteral(":didAppear");
        if (onDidAppear)
            onDidAppear();
    }
    void viewWillDisappear(bool) override { *m_log << m_name + QStringLiteral(":willDisappear"); }
    void viewDidDisappear(bool) override { *m_log << m_name + QStringLiteral(":didDisappear"); }

private:
    QString m_name;
    QStringList *m_log;
};

// The hooks of one transition from the screen named from to the one named to.
QStringList moved(const QString &from, const QString &to)
{
    // The order is: the old screen's willDisappear, the new screen's willAppear, then didDisappear
    // and didAppear. For example, moved("B", "A") is B:willDisappear, A:willAppear,
    // B:didDisappear, A:didAppear.
    return { from + QStringLiteral(":willDisappear"), to + QStringLiteral(":willAppear"),
             from + QStringLiteral(":didDisappear"), to + QStringLiteral(":didAppear") };
}

// A push also loads the new screen first.
QStringList pushed(const QString &from, const QString &to)
{
    return QStringList { to + QStringLiteral(":load") } + moved(from, to);
}

void flushDeletes()
{
    // Popped screens are deleted later; delivering the pending DeferredDelete events destroys them
    // now, so QPointers to them become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestNavigationController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TimedAnimation::setEnabled(false); }
    void cleanup() { TimedAnimation::setEnabled(false); }
    void rootAppearsWhenFirstShown();
    void pushAndPopCallHooksInOrder();
    void poppedScreenIsDestroyedWithItsTimers();
    void popToRootSkipsTheHiddenScreens();
    void animatedPushFinishesOnTheClock();
    void pushFromAHookWaitsForTheTransition();
    void backButtonNamesTheScreenBelow();
    void hiddenBarGivesTheScreenTheWholeHeight();
    void barButtonsKeepTheirOwnVisibility();
    void escapeAnswersAsBack_data();
    void escapeAnswersAsBack();
    void dialogAnswersEscapeFirst();
    void openPickerAnswersEscapeFirst_data();
    void openPickerAnswersEscapeFirst();
    void heldEscapeLeavesOneScreen();
};

void TestNavigationController::rootAppearsWhenFirstShown()
{
    QStringList log;
    auto *root = new LoggingScreen(QStringLiteral("A"), &log);
    NavigationController nav(root);
    nav.resize(320, 568);
    // The root loads when the controller is built, but its appearance hooks wait until the
    // controller is shown.
    QCOMPARE(log, QStringList { QStringLiteral("A:load") });
    nav.show();
    QCOMPARE(log,
             (QStringList { QStringLiteral("A:load"), QStringLiteral("A:willAppear"), QStringLiteral("A:didAppear") }));
    QCOMPARE(nav.topViewController(), root);
    QCOMPARE(root->navigationController(), &nav);
    // The root is never popped.
    QVERIFY(!nav.popViewControllerAnimated(false));
    QCOMPARE(nav.viewControllers().size(), 1);
}

void TestNavigationController::pushAndPopCallHooksInOrder()
{
    QStringList log;
    auto *a = new LoggingScreen(QStringLiteral("A"), &log);
    NavigationController nav(a);
    nav.resize(320, 568);
    nav.show();
    log.clear();

    auto *b = new LoggingScreen(QStringLiteral("B"), &log);
    nav.pushViewController(b, false);
    QCOMPARE(log, pushed(QStringLiteral("A"), QStringLiteral("B")));
    QCOMPARE(nav.viewControllers(), (QList<Screen *> { a, b }));
    QVERIFY(b->isVisible());
    QVERIFY(!a->isVisible());
    QCOMPARE(nav.navigationBar()->titleText(), QStringLiteral("B"));

    log.clear();
    QVERIFY(nav.popViewControllerAnimated(false));
    QCOMPARE(log, moved(QStringLiteral("B"), QStringLiteral("A")));
    QCOMPARE(nav.viewControllers(), QList<Screen *> { a });
    QVERIFY(a->isVisible());
    QCOMPARE(nav.navigationBar()->titleText(), QStringLiteral("A"));

    // Pushing a screen that is already on the stack changes nothing.
    log.clear();
    // Pushing a screen already on the stack warns and runs no hooks.
    QTest::ignoreMessage(QtWarningMsg, "screen pushed twice: Screen");
    nav.pushViewController(a, false);
    QVERIFY(log.isEmpty());
    QCOMPARE(nav.viewControllers().size(), 1);
}

void TestNavigationController::poppedScreenIsDestroyedWithItsTimers()
{
    VirtualClock clock;
    QStringList log;
    NavigationController nav(new LoggingScreen(QStringLiteral("A"), &log));
    nav.show();
    QPointer<Screen> b = new LoggingScreen(QStringLiteral("B"), &log);
    int fired = 0;
    // This 1000 ms timer is owned by screen b, so it belongs to the screen that will be popped.
    auto *poll = new Timer(1000, false, b);
    connect(poll, &Timer::timeout, this, [&] { ++fired; });
    poll->start();
    nav.pushViewController(b, false);
    clock.advance(1000);
    QCOMPARE(fired, 1);
    QCOMPARE(clock.activeTimerCount(), 1);

    // The pop stops b's timer at once, while b itself lives on until deferred deletion with its
    // navigation controller cleared.
    nav.popViewControllerAnimated(false);
    // Stopped at once, before the screen itself goes.
    QCOMPARE(clock.activeTimerCount(), 0);
    QVERIFY(b);
    QVERIFY(!b->navigationController());
    // Five more seconds of clock time bring no further firings from the stopped timer.
    clock.advance(5000);
    QCOMPARE(fired, 1);
    flushDeletes();
    QVERIFY(!b);
}

void TestNavigationController::popToRootSkipsTheHiddenScreens()
{
    QStringList log;
    auto *a = new LoggingScreen(QStringLiteral("A"), &log);
    NavigationController nav(a);
    nav.show();
    QPointer<Screen> b = new LoggingScreen(QStringLiteral("B"), &log);
    QPointer<Screen> c = new LoggingScreen(QStringLiteral("C"), &log);
    nav.pushViewController(b, false);
    nav.pushViewController(c, false);
    log.clear();

    // popToRoot runs hooks for only the top screen and the root; B is never shown on the way, and
    // both B and C are deleted once deletes are flushed.
    nav.popToRootViewControllerAnimated(false);
    QCOMPARE(log, moved(QStringLiteral("C"), QStringLiteral("A")));
    QCOMPARE(nav.viewControllers(), QList<Screen *> { a });
    flushDeletes();
    QVERIFY(!b);
    QVERIFY(!c);
}

void TestNavigationController::animatedPushFinishesOnTheClock()
{
    VirtualClock clock;
    TimedAnimation::setEnabled(true);
    QStringList log;
    auto *a = new LoggingScreen(QStringLiteral("A"), &log);
    NavigationController nav(a);
    nav.resize(320, 568);
    nav.show();
    log.clear();

    auto *b = new LoggingScreen(QStringLiteral("B"), &log);
    // An animated push runs load and both will-hooks at once, and the did-hooks only when the
    // slide ends.
    nav.pushViewController(b, true);
    QCOMPARE(
        log,
        (QStringList { QStringLiteral("B:load"), QStringLiteral("A:willDisappear"), QStringLiteral("B:willAppear") }));
    clock.advance(150);
    // Half-way the new screen is still coming in from the right.
    QVERIFY(b->x() > 0 && b->x() < 320);
    QCOMPARE(log.size(), 3);
    // By 350 ms of clock time in all, the slide has ended, the did-hooks have run and the screen
    // rests at the origin.
    clock.advance(200);
    QCOMPARE(log.mid(3), (QStringList { QStringLiteral("A:didDisappear"), QStringLiteral("B:didAppear") }));
    QCOMPARE(b->pos(), QPoint(0, 0));

    // A pop during a slide first ends the slide.
    log.clear();
    auto *c = new LoggingScreen(QStringLiteral("C"), &log);
    nav.pushViewController(c, true);
    clock.advance(50);
    // A pop during a slide first completes the push with its did-hooks and then runs the pop's
    // hooks, leaving no animation timer behind.
    nav.popViewControllerAnimated(false);
    QCOMPARE(log, pushed(QStringLiteral("B"), QStringLiteral("C")) + moved(QStringLiteral("C"), QStringLiteral("B")));
    QCOMPARE(nav.topViewController(), b);
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestNavigationController::pushFromAHookWaitsForTheTransition()
{
    QStringList log;
    auto *a = new LoggingScreen(QStringLiteral("A"), &log);
    NavigationController nav(a);
    nav.show();
    log.clear();
    auto *b = new LoggingScreen(QStringLiteral("B"), &log);
    auto *c = new LoggingScreen(QStringLiteral("C"), &log);
    bool pushedC = false;
    // std::exchange makes the hook push C only the first time B appears, even if B appeared again
    // later.
    b->onDidAppear = [&] {
        if (!std::exchange(pushedC, true))
            nav.pushViewController(c, false);
    };
    nav.pushViewController(b, false);
    // C's push waits until B's transition has finished its hooks, so the log holds two complete
    // pushes in sequence.
    QCOMPARE(log, pushed(QStringLiteral("A"), QStringLiteral("B")) + pushed(QStringLiteral("B"), QStringLiteral("C")));
    QCOMPARE(nav.viewControllers(), (QList<Screen *> { a, b, c }));
}

void TestNavigationController::backButtonNamesTheScreenBelow()
{
    QStringList log;
    auto *a = new LoggingScreen(QStringLiteral("Quonda北斗"), &log);
    NavigationController nav(a);
    nav.resize(320, 568);
    nav.show();
    // The root has no screen below it, so no back button is shown.
    QVERIFY(!nav.navigationBar()->backButton());

    auto *b = new LoggingScreen(QStringLiteral("B"), &log);
    nav.pushViewController(b, false);
    ImageButton *back = nav.navigationBar()->backButton();
    QVERIFY(back);
    // The automatic back button carries the title of the screen below.
    QCOMPARE(back->title(), QStringLiteral("Quonda北斗"));

    // The screen below may name the back button, even with an empty text.
    b->navigationItem()->setBackButtonTitle(QStringLiteral("返回"));
    auto *c = new LoggingScreen(QStringLiteral("C"), &log);
    nav.pushViewController(c, false);
    QCOMPARE(nav.navigationBar()->backButton()->title(), QStringLiteral("返回"));

    // A left button of the screen's own replaces the back button.
    auto *own = new ImageButton(QStringLiteral("返回   "));
    own->resize(88, 40);
    c->navigationItem()->setLeftBarButton(own);
    QVERIFY(!nav.navigationBar()->backButton());
    // The own button sits at the bar's margin, with y 2 centring its 40 px height in the 44 px
    // bar.
    QCOMPARE(own->geometry(), QRect(NavigationBar::margin, 2, 88, 40));

    nav.popViewControllerAnimated(false);
    // After the pop, b is on top again with an automatic back button, and clicking it returns to
    // a.
    QTest::mouseClick(nav.navigationBar()->backButton(), Qt::LeftButton);
    QCOMPARE(nav.viewControllers(), QList<Screen *> { a });
}

void TestNavigationController::hiddenBarGivesTheScreenTheWholeHeight()
{
    QStringList log;
    auto *a = new LoggingScreen(QStringLiteral("A"), &log);
    NavigationController nav(a);
    nav.resize(320, 568);
    nav.show();
    // With the bar shown, the screen starts below it and loses its height, 568 - 44 = 524 as
    // checked below.
    QCOMPARE(a->mapTo(&nav, QPoint(0, 0)), QPoint(0, NavigationBar::barHeight));
    QCOMPARE(a->size(), QSize(320, 568 - NavigationBar::barHeight));
    nav.setNavigationBarHidden(true);
    QVERIFY(nav.isNavigationBarHidden());
    QVERIFY(!nav.navigationBar()->isVisible());
    QCOMPARE(a->mapTo(&nav, QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(a->size(), QSize(320, 568));
    nav.setNavigationBarHidden(false);
    QCOMPARE(a->size(), QSize(320, 524));
}

void TestNavigationController::barButtonsKeepTheirOwnVisibility()
{
    QStringList log;
    auto *a = new LoggingScreen(QStringLiteral("A"), &log);
    auto *backBtn = new ImageButton(QStringLiteral("返回   "));
    backBtn->resize(88, 40);
    backBtn->hide();
    a->navigationItem()->setLeftBarButton(backBtn);
    auto *title = new QLabel(QStringLiteral("Quonda北斗"));
    title->resize(100, 30);
    a->navigationItem()->setTitleView(title);
    NavigationController nav(a);
    nav.resize(320, 568);
    nav.show();
    QVERIFY(!backBtn->isVisible());
    QVERIFY(title->isVisible());
    // The title view is centred in the bar: x 110 is (320 - 100) / 2 and y 7 is (44 - 30) / 2.
    QCOMPARE(title->geometry(), QRect(110, 7, 100, 30));
    // A title view takes the place of the bar's title text.
    QVERIFY(nav.navigationBar()->titleText().isEmpty());

    backBtn->show();
    QVERIFY(backBtn->isVisible());
    // Covered by a pushed screen and shown again, the screen's choice stands.
    auto *b = new LoggingScreen(QStringLiteral("B"), &log);
    nav.pushViewController(b, false);
    // A covered screen is hidden, so its button is not visible; the test then hides the button
    // itself while the screen is covered.
    QVERIFY(!backBtn->isVisible());
    backBtn->hide();
    nav.popViewControllerAnimated(false);
    // After the pop, the button stays hidden as the screen left it, while the title view shows
    // again.
    QVERIFY(!backBtn->isVisible());
    QVERIFY(title->isVisible());
}

void TestNavigationController::escapeAnswersAsBack_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("screensLeft");
    QTest::addColumn<bool>("backPressed");
    // The stack: the login (root), the first screen of its session, and a
    // screen pushed on that, whose own 返回 runs its way back.
    QTest::newRow("own 返回") << "" << 2 << true;
    QTest::newRow("automatic back button") << "automatic" << 2 << false;
    QTest::newRow("a screen left only by its 取消") << "cancel only" << 2 << true;
    QTest::newRow("a text field holds the focus") << "field" << 2 << true;
    QTest::newRow("a read-only text holds the focus") << "text" << 2 << true;
    QTest::newRow("nothing holds the focus") << "no focus" << 2 << true;
    QTest::newRow("an overlay on the screen only") << "screen overlay" << 2 << true;
    QTest::newRow("the first screen of a session") << "session" << 2 << false;
    QTest::newRow("the root") << "root" << 1 << false;
    QTest::newRow("返回 hidden") << "hidden" << 3 << false;
    QTest::newRow("返回 disabled") << "disabled" << 3 << false;
    QTest::newRow("the bar hidden") << "bar hidden" << 3 << false;
    QTest::newRow("an overlay over the navigation") << "navigation overlay" << 3 << false;
    QTest::newRow("an overlay over the window") << "window overlay" << 3 << false;
    QTest::newRow("a dialog that lets Escape pass") << "dialog" << 3 << false;
}

// Escape typed into the window, as a user types it, reaches whatever holds
// the focus and, untaken, the navigation stack.
void TestNavigationController::escapeAnswersAsBack()
{
    QFETCH(QString, situation);
    QFETCH(int, screensLeft);
    QFETCH(bool, backPressed);
    QStringList log;
    auto *login = new LoggingScreen(QStringLiteral("login"), &log);
    PhoneWindow window(login);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    NavigationController *nav = window.navigationController();
    // Every row but root pushes a session screen, which Escape must not leave.
    if (situation != QLatin1String("root")) {
        auto *session = new LoggingScreen(QStringLiteral("session"), &log);
        session->setBackEndsSession(true);
        nav->pushViewController(session, false);
    }
    int pressed = 0;
    if (situation != QLatin1String("root") && situation != QLatin1String("session")) {
        auto *top = new LoggingScreen(QStringLiteral("top"), &log);
        if (situation == QLatin1String("cancel only")) {
            // 返回 is a button of no size and no action; 取消 lies in the screen.
            auto *noBack = new ImageButton(QString());
            noBack->resize(0, 0);
            top->navigationItem()->setLeftBarButton(noBack);
            auto *cancel = new ImageButton(QStringLiteral("取消"), top);
            cancel->setGeometry(170, 160, 130, 40);
            connect(cancel, &ImageButton::clicked, top, [&pressed, top] {
                ++pressed;
                top->navigationController()->popViewControllerAnimated(false);
            });
            top->setEscapeButton(cancel);
        } else if (situation != QLatin1String("automatic")) {
            auto *back = new ImageButton(QStringLiteral("返回   "));
            back->resize(88, 40);
            connect(back, &ImageButton::clicked, top, [&pressed, top] {
                ++pressed;
                top->navigationController()->popViewControllerAnimated(true);
            });
            top->navigationItem()->setLeftBarButton(back);
        }
        nav->pushViewController(top, false);
        // The left bar button is null in the automatic row; it is dereferenced only in the hidden
        // and disabled rows, where the screen set one.
        auto *back = qobject_cast<QWidget *>(top->navigationItem()->leftBarButton());
        if (situation == QLatin1String("field")) {
            auto *field = new QLineEdit(top);
            field->show();
            field->setFocus();
            // The keys are typed straight into the field, so the field holds text and focus when
            // Escape arrives.
            QTest::keyClicks(field, QStringLiteral("abc"));
        } else if (situation == QLatin1String("text")) {
            auto *text = new QPlainTextEdit(QStringLiteral("version"), top);
            text->setReadOnly(true);
            text->show();
            text->setFocus();
        } else if (situation == QLatin1String("no focus")) {
            if (QWidget *focus = window.focusWidget())
                focus->clearFocus();
        } else if (situation == QLatin1String("screen overlay")) {
            ProgressOverlay::showOn(top, QStringLiteral("修改密码..."));
        } else if (situation == QLatin1String("hidden")) {
            back->hide();
        } else if (situation == QLatin1String("disabled")) {
            back->setEnabled(false);
        } else if (situation == QLatin1String("bar hidden")) {
            nav->setNavigationBarHidden(true);
        } else if (situation == QLatin1String("navigation overlay")) {
            ProgressOverlay::showOn(nav, QStringLiteral("修改密码..."));
        } else if (situation == QLatin1String("window overlay")) {
            // A null target puts the overlay over the whole window rather than over one screen.
            ProgressOverlay::showOn(nullptr, QStringLiteral("登陆中..."));
        } else if (situation == QLatin1String("dialog")) {
            auto *dialog = new QWidget(&window);
            dialog->setGeometry(20, 200, 280, 120);
            // The dialog has a Return action but an empty Escape action. Escape must still not go
            // back through it, and all three screens remain.
            DialogKeys::install(
                dialog, [] {}, DialogKeys::Action());
            dialog->show();
        }
    }
    const int before = int(nav->viewControllers().size());

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QCOMPARE(nav->viewControllers().size(), screensLeft);
    QCOMPARE(pressed, backPressed ? 1 : 0);
    // Whenever Escape left the stack as it was, the controller must report no escape back button.
    if (screensLeft == before)
        QVERIFY(!nav->escapeBackButton());
    flushDeletes();
}

// A dialog holds the keys: Escape is its cancel, and the screen beneath
// stays until the next Escape.
void TestNavigationController::dialogAnswersEscapeFirst()
{
    QStringList log;
    PhoneWindow window(new LoggingScreen(QStringLiteral("login"), &log));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    NavigationController *nav = window.navigationController();
    nav->pushViewController(new LoggingScreen(QStringLiteral("version"), &log), false);
    int answer = -1;
    AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("确定要退出当前应用吗？"),
                                  { QStringLiteral("取消"), QStringLiteral("确定") },
                                  [&](int index) { answer = index; });
    // While an alert is open, the stack offers no escape back button.
    QVERIFY(!nav->escapeBackButton());

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QCOMPARE(answer, 0);
    QVERIFY(!AlertPresenter::shared().current());
    // The first Escape answers the alert with index 0, its 取消, and the pushed screen stays.
    QCOMPARE(nav->viewControllers().size(), 2);

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    // With the alert gone, the second Escape pops the pushed screen.
    QCOMPARE(nav->viewControllers().size(), 1);
    flushDeletes();
}

void TestNavigationController::openPickerAnswersEscapeFirst_data()
{
    QTest::addColumn<bool>("sessionScreen");
    QTest::addColumn<bool>("keysInPicker"); // the user's last click was in the calendar
    QTest::addColumn<int>("screensLeft"); // after the second Escape
    // screensLeft counts the stack after the second Escape: a pushed screen is popped, but a
    // session screen stays.
    QTest::newRow("a pushed screen") << false << false << 1;
    QTest::newRow("a pushed screen, the keys in the calendar") << false << true << 1;
    QTest::newRow("the first screen of a session") << true << false << 2;
    QTest::newRow("the first screen of a session, the keys in the calendar") << true << true << 2;
}

// A picker open on the top screen is the innermost thing open: Escape puts it
// away by the screen's own means, and only the next Escape is the screen's.
void TestNavigationController::openPickerAnswersEscapeFirst()
{
    QFETCH(bool, sessionScreen);
    QFETCH(bool, keysInPicker);
    QFETCH(int, screensLeft);
    QStringList log;
    PhoneWindow window(new LoggingScreen(QStringLiteral("login"), &log));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    NavigationController *nav = window.navigationController();
    auto *top = new LoggingScreen(QStringLiteral("vehicle"), &log);
    top->setBackEndsSession(sessionScreen);
    nav->pushViewController(top, false);
    // The screen's button opens its picker and puts it away again.
    auto *opener = new QPushButton(QStringLiteral("选择日期"), top);
    opener->setGeometry(0, 0, 80, 28);
    opener->show();
    auto *picker = new DatePicker(top);
    picker->setMode(DatePicker::Mode::Date);
    picker->setGeometry(0, 110, 320, 216);
    picker->hide();
    // The opener toggles the picker, showing it when hidden and hiding it when shown.
    connect(opener, &QPushButton::clicked, picker, [picker] { picker->setVisible(picker->isHidden()); });
    int dismissed = 0;
    picker->setDismissAction([&dismissed, picker] {
        ++dismissed;
        picker->hide();
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    QVERIFY(picker->isVisible());
    if (keysInPicker) {
        QWidget *days = picker->calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QTest::mouseClick(days, Qt::LeftButton, {}, days->rect().center());
        QCOMPARE(window.focusWidget(), days);
    }
    // An open picker means the stack offers no escape back button.
    QVERIFY(!nav->escapeBackButton());

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    // The first Escape goes to the picker's dismiss action and leaves the screen in place.
    QCOMPARE(dismissed, 1);
    QVERIFY(picker->isHidden());
    QCOMPARE(nav->viewControllers().size(), 2);

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    // The second Escape reaches the screen, not the already hidden picker.
    QCOMPARE(dismissed, 1);
    QCOMPARE(nav->viewControllers().size(), screensLeft);
    flushDeletes();
}

void TestNavigationController::heldEscapeLeavesOneScreen()
{
    QStringList log;
    PhoneWindow window(new LoggingScreen(QStringLiteral("login"), &log));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    NavigationController *nav = window.navigationController();
    for (const char *name : { "fleet", "vehicle", "alarm" })
        nav->pushViewController(new LoggingScreen(QString::fromLatin1(name), &log), false);
    // One press and two auto-repeated presses are sent. Only the first may go back, so four
    // screens become three with vehicle on top.
    for (const bool repeated : { false, true, true }) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeated);
        QApplication::sendEvent(&window, &press);
    }
    QCOMPARE(nav->viewControllers().size(), 3);
    QCOMPARE(nav->topViewController()->title(), QStringLiteral("vehicle"));
    flushDeletes();
}

QUONDA_TEST(TestNavigationController)
#include "tst_NavigationController.moc"

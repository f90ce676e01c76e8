#include "platform/Timer.h"
#include "platform/VirtualClock.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TimedAnimation.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

namespace {
// A screen that writes its hooks into a shared log.
class LoggingScreen : public Screen
{
public:
    LoggingScreen(const QString &name, QStringList *log)
        : m_name(name)
        , m_log(log)
    {
        setTitle(name);
    }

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
};

void TestNavigationController::rootAppearsWhenFirstShown()
{
    QStringList log;
    auto *root = new LoggingScreen(QStringLiteral("A"), &log);
    NavigationController nav(root);
    nav.resize(320, 568);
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
    auto *poll = new Timer(1000, false, b);
    connect(poll, &Timer::timeout, this, [&] { ++fired; });
    poll->start();
    nav.pushViewController(b, false);
    clock.advance(1000);
    QCOMPARE(fired, 1);
    QCOMPARE(clock.activeTimerCount(), 1);

    nav.popViewControllerAnimated(false);
    // Stopped at once, before the screen itself goes.
    QCOMPARE(clock.activeTimerCount(), 0);
    QVERIFY(b);
    QVERIFY(!b->navigationController());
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
    nav.pushViewController(b, true);
    QCOMPARE(
        log,
        (QStringList { QStringLiteral("B:load"), QStringLiteral("A:willDisappear"), QStringLiteral("B:willAppear") }));
    clock.advance(150);
    // Half-way the new screen is still coming in from the right.
    QVERIFY(b->x() > 0 && b->x() < 320);
    QCOMPARE(log.size(), 3);
    clock.advance(200);
    QCOMPARE(log.mid(3), (QStringList { QStringLiteral("A:didDisappear"), QStringLiteral("B:didAppear") }));
    QCOMPARE(b->pos(), QPoint(0, 0));

    // A pop during a slide first ends the slide.
    log.clear();
    auto *c = new LoggingScreen(QStringLiteral("C"), &log);
    nav.pushViewController(c, true);
    clock.advance(50);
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
    b->onDidAppear = [&] {
        if (!std::exchange(pushedC, true))
            nav.pushViewController(c, false);
    };
    nav.pushViewController(b, false);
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
    QVERIFY(!nav.navigationBar()->backButton());

    auto *b = new LoggingScreen(QStringLiteral("B"), &log);
    nav.pushViewController(b, false);
    ImageButton *back = nav.navigationBar()->backButton();
    QVERIFY(back);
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
    QCOMPARE(own->geometry(), QRect(NavigationBar::margin, 2, 88, 40));

    nav.popViewControllerAnimated(false);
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
    QCOMPARE(title->geometry(), QRect(110, 7, 100, 30));
    QVERIFY(nav.navigationBar()->titleText().isEmpty());

    backBtn->show();
    QVERIFY(backBtn->isVisible());
    // Covered by a pushed screen and shown again, the screen's choice stands.
    auto *b = new LoggingScreen(QStringLiteral("B"), &log);
    nav.pushViewController(b, false);
    QVERIFY(!backBtn->isVisible());
    backBtn->hide();
    nav.popViewControllerAnimated(false);
    QVERIFY(!backBtn->isVisible());
    QVERIFY(title->isVisible());
}

QUONDA_TEST(TestNavigationController)
#include "tst_NavigationController.moc"

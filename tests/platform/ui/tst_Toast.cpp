/*
 * Tests the banner that Toast::showOn puts on a host widget: how long it stays, where it sits, how
 * it slides in and how a new banner replaces the old one. init gives each test a fresh 320×524
 * host that is already shown. cleanup turns animation off and destroys the host. Each test makes
 * its own VirtualClock, so the toast's timers fire only when the test calls advance and the
 * timings can be checked to the millisecond.
 */
#include "platform/VirtualClock.h"
#include "platform/ui/TimedAnimation.h"
#include "platform/ui/Toast.h"

#include "TestRegistry.h"

#include <QTest>

class TestToast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void hidesAfterTwoPointSixSeconds();
    void sitsAtTheTopOrTheBottom();
    void slidesInOnTheClock();
    void newBannerReplacesTheOld();

private:
    std::unique_ptr<QWidget> m_host;
};

void TestToast::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(320, 524);
    m_host->show();
}

void TestToast::cleanup()
{
    // slidesInOnTheClock turns animation on, so it is switched off here so that the next test does
    // not start with it still on.
    TimedAnimation::setEnabled(false);
    m_host.reset();
}

void TestToast::hidesAfterTwoPointSixSeconds()
{
    VirtualClock clock;
    Toast *toast = Toast::showOn(m_host.get(), QStringLiteral("没有历史数据"), false, false);
    QVERIFY(toast);
    QCOMPARE(Toast::find(m_host.get()), toast);
    QCOMPARE(toast->text(), QStringLiteral("没有历史数据"));
    QVERIFY(toast->isVisible());
    // One millisecond short of the 2.6 s lifetime, the banner is still the host's toast; the next
    // millisecond removes it.
    clock.advance(2599);
    QCOMPARE(Toast::find(m_host.get()), toast);
    clock.advance(1);
    QVERIFY(!Toast::find(m_host.get()));
    // Hiding leaves no timer running on the clock.
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestToast::sitsAtTheTopOrTheBottom()
{
    VirtualClock clock;
    Toast *top = Toast::showOn(m_host.get(), QStringLiteral("下载了12个"), false, false);
    // With animation off, the banner lands at once in a band within 20 px of the host's top.
    QVERIFY(top->geometry().top() >= 0 && top->geometry().top() < 20);
    QVERIFY(!top->isLoading());
    // Waiting out the first banner's full time lets the bottom banner be checked on its own.
    clock.advance(Toast::visibleMs);
    Toast *bottom = Toast::showOn(m_host.get(), QStringLiteral("没有找到符合条件的车辆"), true, true);
    QVERIFY(bottom->isAtBottom());
    QVERIFY(bottom->isLoading());
    QVERIFY(bottom->geometry().bottom() <= m_host->height() && bottom->geometry().bottom() > m_host->height() - 20);
    QVERIFY(m_host->rect().contains(bottom->geometry()));
    // The banner lets touches through to the screen.
    QVERIFY(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));
    clock.advance(Toast::visibleMs);
    QVERIFY(!Toast::find(m_host.get()));
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestToast::slidesInOnTheClock()
{
    VirtualClock clock;
    TimedAnimation::setEnabled(true);
    Toast *toast = Toast::showOn(m_host.get(), QStringLiteral("下载了3个"), false, false);
    // With animation on, the banner starts above the host's top edge.
    QVERIFY(toast->y() < 0);
    clock.advance(Toast::slideMs);
    // After slideMs the slide has ended at y = 10, inside the band checked for the top banner.
    QCOMPARE(toast->y(), 10);
    // Together the two advances add up to visibleMs since the banner appeared, so it must now be
    // gone.
    clock.advance(Toast::visibleMs - Toast::slideMs);
    QVERIFY(!Toast::find(m_host.get()));
}

void TestToast::newBannerReplacesTheOld()
{
    VirtualClock clock;
    QPointer<Toast> first = Toast::showOn(m_host.get(), QStringLiteral("一"), false, false);
    clock.advance(2000);
    Toast *second = Toast::showOn(m_host.get(), QStringLiteral("二"), false, false);
    QCOMPARE(Toast::find(m_host.get()), second);
    QVERIFY(!first || !first->isVisible());
    // The second keeps its own 2.6 s.
    clock.advance(2000);
    QCOMPARE(Toast::find(m_host.get()), second);
    // The second banner appeared at 2000 ms, so at 4000 ms it has 600 ms left and at 4600 ms its
    // 2600 ms are up.
    clock.advance(600);
    QVERIFY(!Toast::find(m_host.get()));
}

QUONDA_TEST(TestToast)
#include "tst_Toast.moc"

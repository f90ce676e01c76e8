/*
 * Checks ProgressOverlay. An overlay shown on a widget covers it and takes its clicks, can be
 * found from that widget, and hides either at once or after a delay measured on a VirtualClock. It
 * can also run a task on the Background pool and deliver the task's completion back on the main
 * thread. When one overlay sits on a widget and another on its window, only the window's overlay
 * is visible; the covered one gives way and comes back after the top one has gone. Each test uses
 * a fresh 320x524 host, and cleanup drains the pool before destroying the host.
 */
#include "platform/Background.h"
#include "platform/VirtualClock.h"
#include "platform/ui/ProgressOverlay.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {
// The overlays on screen in a window.
QList<ProgressOverlay *> onScreen(QWidget *window)
{
    // Only visible overlays count, because a hidden overlay can remain a child (see
    // keptWhenAskedNotToRemoveItself).
    QList<ProgressOverlay *> shown;
    for (ProgressOverlay *overlay : window->findChildren<ProgressOverlay *>()) {
        if (overlay->isVisible())
            shown << overlay;
    }
    return shown;
}

// The widgets of an overlay that are on screen, spinner or labels.
QStringList visiblePartsOf(ProgressOverlay *overlay)
{
    QStringList parts;
    // Collects the class names of visible descendants so tests can count spinners by name.
    for (QWidget *child : overlay->findChildren<QWidget *>()) {
        if (child->isVisible())
            parts << QString::fromLatin1(child->metaObject()->className());
    }
    return parts;
}

// Lets the workers finish and delivers their completions.
void drainWorkers()
{
    // Waits up to ten seconds for the pool, then sendPostedEvents delivers the events queued for
    // the main thread, where the completions are expected to run.
    QVERIFY(Background::pool().waitForDone(10000));
    QCoreApplication::sendPostedEvents();
}
} // namespace

class TestProgressOverlay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void runsTaskOnWorkerThenCompletionOnMain();
    void foundOnItsWidgetAndTakesItsTouches();
    void hidesAfterDelayOnTheClock();
    void keptWhenAskedNotToRemoveItself();
    void completionDroppedWhenTheWidgetIsGone();
    void textModeShowsNoSpinner();
    void oneOverlayAtATimeOnAWindow();
    void resultShowsNoSpinner();

private:
    std::unique_ptr<QWidget> m_host;
};

void TestProgressOverlay::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(320, 524);
    m_host->show();
}

void TestProgressOverlay::cleanup()
{
    drainWorkers();
    m_host.reset();
}

void TestProgressOverlay::runsTaskOnWorkerThenCompletionOnMain()
{
    QThread *mainThread = QThread::currentThread();
    QThread *taskThread = nullptr;
    QThread *completionThread = nullptr;
    // Starts as true, so the check after draining fails unless the completion ran and found no
    // overlay.
    bool overlayShownDuringCompletion = true;
    int answer = 0;

    auto *overlay = ProgressOverlay::showOn(m_host.get(), QStringLiteral("登陆中..."));
    QCOMPARE(ProgressOverlay::find(m_host.get()), overlay);
    // The task's return value, 42, must reach the completion as its argument.
    overlay->showWhileExecuting(
        [&taskThread] {
            taskThread = QThread::currentThread();
            return 42;
        },
        [&](int result) {
            completionThread = QThread::currentThread();
            answer = result;
            overlayShownDuringCompletion = ProgressOverlay::find(m_host.get()) != nullptr;
        });
    QVERIFY(overlay->isShowing());
    drainWorkers();
    QVERIFY(taskThread && taskThread != mainThread);
    QCOMPARE(completionThread, mainThread);
    QCOMPARE(answer, 42);
    // The overlay has hidden and left its widget before the completion ran.
    QVERIFY(!overlayShownDuringCompletion);
    QVERIFY(!ProgressOverlay::find(m_host.get()));

    // A task without a result.
    bool done = false;
    // A task that returns nothing pairs with a completion that takes no argument.
    ProgressOverlay::showOn(m_host.get())->showWhileExecuting([] {}, [&] { done = true; });
    drainWorkers();
    QVERIFY(done);
}

void TestProgressOverlay::foundOnItsWidgetAndTakesItsTouches()
{
    auto *button = new QPushButton(QStringLiteral("查询"), m_host.get());
    button->setGeometry(100, 200, 120, 40);
    button->show();
    QVERIFY(!ProgressOverlay::find(m_host.get()));
    auto *overlay = ProgressOverlay::showOn(m_host.get(), QStringLiteral("正在查询..."));
    QCOMPARE(overlay->geometry(), m_host->rect());
    // childAt at the button's centre returns the overlay, so clicks there reach the overlay
    // instead of the button.
    QCOMPARE(m_host->childAt(button->geometry().center()), overlay);
    // findOrCreate hands back the overlay already on the widget rather than making a second one.
    QCOMPARE(ProgressOverlay::findOrCreate(m_host.get()), overlay);
    overlay->setLabelText(QStringLiteral("绑定成功"));
    QCOMPARE(ProgressOverlay::find(m_host.get())->labelText(), QStringLiteral("绑定成功"));
    // It follows its widget's size.
    m_host->resize(320, 436);
    QCOMPARE(overlay->geometry(), m_host->rect());

    QSignalSpy hidden(overlay, &ProgressOverlay::wasHidden);
    overlay->hideOverlay();
    // One hide gives exactly one wasHidden.
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!ProgressOverlay::find(m_host.get()));
    // With the overlay gone, the button receives the point again.
    QCOMPARE(m_host->childAt(button->geometry().center()), button);
}

void TestProgressOverlay::hidesAfterDelayOnTheClock()
{
    VirtualClock clock;
    auto *overlay = ProgressOverlay::showOn(m_host.get(), QStringLiteral("指令执行完毕"), ProgressOverlay::Mode::Text);
    overlay->hideOverlay(2000);
    clock.advance(1999);
    // With a 2000 ms delay, the overlay is still up after 1999 ms.
    QVERIFY(overlay->isShowing());
    // A later delay replaces the earlier one.
    overlay->hideOverlay(1000);
    clock.advance(999);
    QCOMPARE(ProgressOverlay::find(m_host.get()), overlay);
    // The overlay is still present 999 ms after the second call, although the first delay would
    // have ended at 2000 ms, so the first delay was cancelled; the second ends at exactly 1000 ms.
    clock.advance(1);
    QVERIFY(!ProgressOverlay::find(m_host.get()));

    // Shown again before its delay ran out, an overlay stays.
    auto *kept = ProgressOverlay::showOn(m_host.get(), QStringLiteral("拍照中，请勿离开主界面"));
    kept->hideOverlay(1000);
    // Showing the overlay again cancels the pending hide, so it is still up 5000 ms later.
    kept->showOverlay();
    clock.advance(5000);
    QVERIFY(kept->isShowing());
}

void TestProgressOverlay::keptWhenAskedNotToRemoveItself()
{
    auto *overlay = new ProgressOverlay(m_host.get());
    // Without removal, the hidden overlay stays a child of the host and can still be found.
    overlay->setRemoveFromParentOnHide(false);
    overlay->showOverlay();
    overlay->hideOverlay();
    QVERIFY(!overlay->isShowing());
    QVERIFY(!overlay->isVisible());
    QCOMPARE(ProgressOverlay::find(m_host.get()), overlay);
    // Hidden, it lets touches through.
    QVERIFY(m_host->childAt(10, 10) != overlay);
}

void TestProgressOverlay::completionDroppedWhenTheWidgetIsGone()
{
    bool completed = false;
    auto *host = new QWidget;
    QSemaphore release;
    // The task blocks on the semaphore, so the host can be deleted while the worker is still
    // running.
    ProgressOverlay::showOn(host)->showWhileExecuting([&release] { release.acquire(); }, [&] { completed = true; });
    delete host;
    // Released only after the delete, so the task finishes with its widget already gone, and the
    // completion must not run.
    release.release();
    drainWorkers();
    QVERIFY(!completed);
}

void TestProgressOverlay::textModeShowsNoSpinner()
{
    auto *overlay
        = ProgressOverlay::showOn(m_host.get(), QStringLiteral("输入不能为空或0"), ProgressOverlay::Mode::Text);
    QCOMPARE(overlay->mode(), ProgressOverlay::Mode::Text);
    int visibleLabels = 0;
    for (QWidget *child : overlay->findChildren<QWidget *>()) {
        if (!child->isVisible())
            continue;
        // Every visible child has to be a label, and exactly one may be visible.
        QVERIFY(qobject_cast<QLabel *>(child));
        ++visibleLabels;
    }
    QCOMPARE(visibleLabels, 1);
}

void TestProgressOverlay::oneOverlayAtATimeOnAWindow()
{
    VirtualClock clock;
    auto *screen = new QWidget(m_host.get());
    screen->setGeometry(0, 0, 320, 400);
    screen->show();
    // Work under way on a screen, then a result on the window.
    auto *busy = ProgressOverlay::showOn(screen, QStringLiteral("修改密码..."));
    auto *result = ProgressOverlay::showOn(m_host.get(), QStringLiteral("绑定成功"), ProgressOverlay::Mode::Text);
    result->hideOverlay(2000);
    // The text result on the window covers the busy overlay on the child screen: only the result
    // is visible, while busy still reports showing but giving way.
    QCOMPARE(onScreen(m_host.get()), QList<ProgressOverlay *> { result });
    QVERIFY(busy->isShowing());
    QVERIFY(busy->isGivingWay());
    // Point (160, 200) lies inside the child screen, yet it hits the result overlay.
    QCOMPARE(m_host->childAt(160, 200), result);

    // Once the result has gone, the work still under way shows again.
    clock.advance(2000);
    // At 2000 ms the result hides, and busy returns with its spinner visible.
    QCOMPARE(onScreen(m_host.get()), QList<ProgressOverlay *> { busy });
    QVERIFY(!busy->isGivingWay());
    QCOMPARE(visiblePartsOf(busy).count(QStringLiteral("Spinner")), 1);

    // A notice that ran out while covered stays gone.
    auto *notice = ProgressOverlay::showOn(screen, QStringLiteral("指令处理中"), ProgressOverlay::Mode::Text);
    notice->hideOverlay(1000);
    auto *outcome = ProgressOverlay::showOn(m_host.get(), QStringLiteral("指令执行完毕"), ProgressOverlay::Mode::Text);
    outcome->hideOverlay(2000);
    QCOMPARE(onScreen(m_host.get()), QList<ProgressOverlay *> { outcome });
    // The notice's 1000 ms runs out while outcome still covers it, so it does not come back when
    // outcome leaves at 2000 ms; only busy does.
    clock.advance(1000);
    QCOMPARE(onScreen(m_host.get()), QList<ProgressOverlay *> { outcome });
    clock.advance(1000);
    QCOMPARE(onScreen(m_host.get()), QList<ProgressOverlay *> { busy });
    busy->hideOverlay();
    // Hiding the last remaining overlay leaves none visible.
    QVERIFY(onScreen(m_host.get()).isEmpty());
}

void TestProgressOverlay::resultShowsNoSpinner()
{
    VirtualClock clock;
    auto *overlay = ProgressOverlay::showOn(m_host.get(), QStringLiteral("修改密码..."));
    QCOMPARE(visiblePartsOf(overlay).count(QStringLiteral("Spinner")), 1);
    overlay->setLabelText(QStringLiteral("修改密码成功"));
    overlay->hideOverlay(2000);
    // After new label text and a delayed hide, the overlay is expected to be in Text mode, with a
    // single QLabel as its only visible part.
    QCOMPARE(overlay->mode(), ProgressOverlay::Mode::Text);
    QCOMPARE(visiblePartsOf(overlay), QStringList { QStringLiteral("QLabel") });
    QCOMPARE(overlay->labelText(), QStringLiteral("修改密码成功"));
}

QUONDA_TEST(TestProgressOverlay)
#include "tst_ProgressOverlay.moc"

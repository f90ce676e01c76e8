/*
 * Keeps a stack of screens under a navigation bar, moves between them with sliding transitions,
 * and forwards appear and disappear calls to the screens. Every push and pop goes through perform.
 * While screen callbacks run (m_busy), an operation is queued, and a slide in progress is ended
 * first, so operations apply one after another. runPending replays the queue once a transition has
 * finished. The stack holds guarded pointers, so screens deleted elsewhere drop out of
 * viewControllers. The controller also watches its top-level window for Escape, which dismisses an
 * open picker or clicks the visible back button.
 */
#include "platform/ui/NavigationController.h"

#include "platform/Timer.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TimedAnimation.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNavigation, "quonda.ui.navigation")

namespace {
constexpr int slideMs = 300;
}

NavigationController::NavigationController(Screen *root, QWidget *parent)
    : QWidget(parent)
    , m_bar(new NavigationBar(this))
    , m_content(new QWidget(this))
{
    connect(m_bar, &NavigationBar::backRequested, this, [this] { popViewControllerAnimated(true); });
    // The root is adopted without appearance calls; showEvent sends them when the controller is
    // first shown.
    if (root) {
        root->setParent(m_content);
        root->m_navigationController = this;
        root->loadViewIfNeeded();
        root->show();
        m_stack.append(root);
    }
    layoutChildren();
    updateBar();
    // The window filter is installed now and installed again on each parent change (see event()).
    watchWindow();
}

NavigationController::~NavigationController()
{
    if (m_slide)
        m_slide->cancel();
}

QList<Screen *> NavigationController::viewControllers() const
{
    QList<Screen *> screens;
    // Entries whose screen was deleted are skipped; m_stack itself keeps them until a pop rebuilds
    // it.
    for (const QPointer<Screen> &screen : m_stack) {
        if (screen)
            screens.append(screen);
    }
    return screens;
}

Screen *NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

QRect NavigationController::contentRect() const
{
    const int top = m_barHidden ? 0 : NavigationBar::barHeight;
    return QRect(0, top, width(), qMax(0, height() - top));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // The animated flag is ignored: the bar hides or shows at once.
    Q_UNUSED(animated);
    if (m_barHidden == hidden)
        return;
    m_barHidden = hidden;
    layoutChildren();
}

void NavigationController::perform(std::function<void()> op)
{
    if (m_busy) {
        m_pending.append(std::move(op));
        return;
    }
    // A second push or pop during a slide ends the slide first.
    if (m_slide)
        m_slide->finish();
    // Ending the slide runs screen callbacks, so the busy flag is checked again before op runs.
    if (m_busy) {
        m_pending.append(std::move(op));
        return;
    }
    op();
}

void NavigationController::runPending()
{
    // Queued operations run oldest first, and the loop stops if one leaves the controller busy.
    while (!m_busy && !m_pending.isEmpty())
        m_pending.takeFirst()();
}

void NavigationController::pushViewController(Screen *screen, bool animated)
{
    if (!screen)
        return;
    // The guard turns a push of a screen deleted while queued into nothing.
    perform([this, guard = QPointer<Screen>(screen), animated] {
        Screen *screen = guard;
        if (!screen)
            return;
        // A screen already on the stack is not pushed twice; the push is logged and ignored.
        if (viewControllers().contains(screen)) {
            qCWarning(lcNavigation) << "screen pushed twice:" << screen->metaObject()->className();
            return;
        }
        Screen *from = topViewController();
        screen->setParent(m_content);
        screen->m_navigationController = this;
        screen->setGeometry(m_content->rect());
        m_stack.append(screen);
        screen->loadViewIfNeeded();
        transition(from, screen, true, animated, {});
    });
}

bool NavigationController::popViewControllerAnimated(bool animated)
{
    // Checked up front so the answer can be given even when the pop itself is queued; a lone root
    // cannot be popped.
    if (viewControllers().size() <= 1)
        return false;
    perform([this, animated] {
        const QList<Screen *> screens = viewControllers();
        if (screens.size() <= 1)
            return;
        // Called from inside an operation, perform runs this pop at once unless the controller is
        // busy.
        popToViewController(screens.at(screens.size() - 2), animated);
    });
    return true;
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    perform([this, animated] {
        const QList<Screen *> screens = viewControllers();
        if (!screens.isEmpty())
            popToViewController(screens.first(), animated);
    });
}

void NavigationController::popToViewController(Screen *target, bool animated)
{
    perform([this, guard = QPointer<Screen>(target), animated] {
        Screen *target = guard;
        QList<Screen *> screens = viewControllers();
        const qsizetype keep = screens.indexOf(target);
        // A target not on the stack, or one already on top, changes nothing.
        if (keep < 0 || keep == screens.size() - 1)
            return;
        Screen *from = screens.last();
        const QList<Screen *> removed = screens.mid(keep + 1);
        // The stack is rebuilt from the live screens up to and including the target.
        m_stack.clear();
        for (Screen *screen : screens.mid(0, keep + 1))
            m_stack.append(screen);
        // The screens between the target and the top never show again.
        for (Screen *screen : removed) {
            // The old top stays visible so it can slide out; the screens between are hidden now.
            if (screen != from)
                screen->hide();
        }
        transition(from, target, false, animated, removed);
    });
}

void NavigationController::transition(Screen *from, Screen *to, bool push, bool animated, QList<Screen *> removed)
{
    QPointer<Screen> oldTop(from), newTop(to);
    // While the will-callbacks run, any push or pop they make is queued until the transition has
    // finished.
    m_busy = true;
    // Appearance calls go out only once the controller is on screen; before that showEvent covers
    // them.
    if (m_onScreen && oldTop)
        oldTop->viewWillDisappear(animated);
    if (m_onScreen && newTop)
        newTop->viewWillAppear(animated);
    m_busy = false;
    updateBar();

    const int w = m_content->width();
    if (newTop) {
        newTop->setGeometry(m_content->rect());
        newTop->show();
        // A push raises the new top over the old one; a pop raises the old top so it slides away
        // over the screen it reveals.
        if (push)
            newTop->raise();
    }
    if (oldTop && !push)
        oldTop->raise();

    // Example, w = 320 and p = 0.5: on a push the new screen is at x 160 and the old at -53; on a
    // pop the old screen is at 160 and the new one at -53.
    auto step = [oldTop, newTop, push, w](qreal p) {
        // The new screen slides in from the right on a push; the old one
        // slides out to the right on a pop; the one below moves a third.
        if (push) {
            if (newTop)
                newTop->move(qRound(w * (1 - p)), 0);
            if (oldTop)
                oldTop->move(qRound(-w * p / 3), 0);
        } else {
            if (oldTop)
                oldTop->move(qRound(w * p), 0);
            if (newTop)
                newTop->move(qRound(-w * (1 - p) / 3), 0);
        }
    };
    // Removed screens are guarded because they may be deleted during the slide.
    QList<QPointer<Screen>> removedGuards;
    for (Screen *screen : removed)
        removedGuards.append(screen);
    auto done = [this, oldTop, newTop, animated, removedGuards] {
        // Cleared first, so that a push or pop from the did-callbacks does not try to end this
        // slide again.
        m_slide = nullptr;
        QList<Screen *> gone;
        for (const QPointer<Screen> &screen : removedGuards) {
            if (screen)
                gone.append(screen);
        }
        finishTransition(oldTop, newTop, animated, gone);
    };
    // The slide runs only when both screens exist; otherwise the transition finishes
    // synchronously.
    if (animated && oldTop && newTop)
        m_slide = TimedAnimation::run(this, slideMs, step, done);
    else
        done();
}

void NavigationController::finishTransition(Screen *from, Screen *to, bool animated, const QList<Screen *> &removed)
{
    QPointer<Screen> oldTop(from), newTop(to);
    // Positions are reset after the slide; the old top is hidden and returned to x 0 for when it
    // shows again.
    if (newTop)
        newTop->move(0, 0);
    if (oldTop && oldTop != newTop) {
        oldTop->hide();
        oldTop->move(0, 0);
    }
    m_busy = true;
    if (m_onScreen && oldTop)
        oldTop->viewDidDisappear(animated);
    if (m_onScreen && newTop)
        newTop->viewDidAppear(animated);
    m_busy = false;
    // Removed screens are retired only after the did-callbacks have run.
    for (Screen *screen : removed)
        retire(screen);
    if (newTop)
        Q_EMIT didShowViewController(newTop);
    // Operations queued during the transition run only once it is complete.
    runPending();
}

void NavigationController::retire(Screen *screen)
{
    // Timers owned by the screen are stopped so that none fires between now and its deferred
    // deletion.
    const QList<Timer *> timers = screen->findChildren<Timer *>();
    for (Timer *timer : timers)
        timer->stop();
    screen->hide();
    screen->m_navigationController = nullptr;
    screen->deleteLater();
}

void NavigationController::updateBar()
{
    const QList<Screen *> screens = viewControllers();
    if (screens.isEmpty()) {
        m_bar->showItem(nullptr, nullptr);
        return;
    }
    // The item below the top names the automatic back button.
    NavigationItem *previous = screens.size() > 1 ? screens.at(screens.size() - 2)->navigationItem() : nullptr;
    m_bar->showItem(screens.last()->navigationItem(), previous);
}

void NavigationController::layoutChildren()
{
    m_bar->setGeometry(0, 0, width(), NavigationBar::barHeight);
    m_bar->setVisible(!m_barHidden);
    m_content->setGeometry(contentRect());
    // Every live screen, shown or hidden, takes the new content size.
    for (Screen *screen : viewControllers())
        screen->resize(m_content->size());
}

QAbstractButton *NavigationController::escapeBackButton() const
{
    const QList<Screen *> screens = viewControllers();
    // There is no back step at the root, nor on a screen whose back ends the session.
    if (screens.size() < 2 || screens.last()->backEndsSession())
        return nullptr;
    // An open dialog or picker takes Escape before any back button does.
    if (DialogKeys::isDialogShownIn(window()) || openPicker())
        return nullptr;
    QAbstractButton *back = screens.last()->escapeButton();
    if (!back) {
        NavigationItem *item = screens.last()->navigationItem();
        QWidget *left = item->leftBarButton();
        // A screen may name its own button; otherwise the left bar button, or else the automatic
        // back button, is used. qobject_cast gives null for a left widget that is not a button.
        back = qobject_cast<QAbstractButton *>(left ? left : static_cast<QWidget *>(item->backButton()));
    }
    // Visible means on screen: a hidden bar hides its buttons too.
    if (!back || !back->isVisible() || !back->isEnabled() || back->rect().isEmpty())
        return nullptr;
    // A button under a progress overlay cannot be touched, so Escape must not press it either.
    if (ProgressOverlay::covers(back))
        return nullptr;
    return back;
}

DatePicker *NavigationController::openPicker() const
{
    if (DialogKeys::isDialogShownIn(window()))
        return nullptr;
    return DatePicker::dismissibleIn(topViewController());
}

bool NavigationController::escapePressed()
{
    // The picker's own answer says whether Escape was taken.
    if (DatePicker *picker = openPicker())
        return picker->dismiss();
    QAbstractButton *back = escapeBackButton();
    if (!back)
        return false;
    back->click();
    return true;
}

void NavigationController::watchWindow()
{
    QWidget *top = window();
    // The filter follows the top-level window; nothing changes while it stays the same.
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

bool NavigationController::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

// A key that nobody below took ends at the window: the last stop of every
// key typed in it, with or without a widget holding the focus.
bool NavigationController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_watchedWindow || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *press = static_cast<QKeyEvent *>(event);
    // Escape with any modifier other than the keypad one passes on untouched.
    if (press->key() != Qt::Key_Escape || (press->modifiers() & ~Qt::KeypadModifier))
        return QWidget::eventFilter(watched, event);
    // A held key leaves one screen, not one more at each repeat.
    if (!press->isAutoRepeat() && escapePressed()) {
        press->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show sends appearance calls; later show events do nothing here.
    if (m_onScreen)
        return;
    m_onScreen = true;
    QPointer<Screen> top = topViewController();
    if (!top)
        return;
    m_busy = true;
    top->viewWillAppear(false);
    // The top screen is checked again because viewWillAppear may have deleted it.
    if (top)
        top->viewDidAppear(false);
    m_busy = false;
    runPending();
}

void NavigationController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

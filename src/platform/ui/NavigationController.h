#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class DatePicker;
class NavigationBar;
class Screen;
class TimedAnimation;

// A stack of screens under one navigation bar. The stack owns its screens:
// popping a screen stops the Timers it owns, hides it and destroys it (later,
// from the event loop, so a screen may pop itself from its own button), so a
// screen that wants to show a popped screen again must make a new one.
//
// Appearance: while the controller has never been shown nothing appears; its
// first show makes the top screen appear. From then on each push and pop calls
// viewWillDisappear on the old top, viewWillAppear on the new one, then (after
// the slide, when animated) viewDidDisappear and viewDidAppear. A push or pop
// asked for during a transition runs once the transition is over.
//
// Escape: the controller hears every Escape typed in its window that nothing
// else took (a dialog holding the keys answers first; a text field passes the
// key on). An open picker of the top screen is the innermost thing open and
// goes first; otherwise the key answers as a tap on the top screen's 返回
// would, by pressing that button, since a screen's way back may do more than
// pop. A screen that only its 取消 leaves names that button for Escape.
class NavigationController : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationController(Screen *root, QWidget *parent = nullptr);
    ~NavigationController() override;

    void pushViewController(Screen *screen, bool animated);
    // False when only the root is left (the root is never popped).
    bool popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    // Pops every screen above screen; nothing happens when it is not on the stack.
    void popToViewController(Screen *screen, bool animated);

    QList<Screen *> viewControllers() const;
    Screen *topViewController() const;

    NavigationBar *navigationBar() const { return m_bar; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isNavigationBarHidden() const { return m_barHidden; }
    // The area below the bar (the whole controller while the bar is hidden).
    QRect contentRect() const;
    QWidget *contentArea() const { return m_content; }

    // The button Escape presses now: the top screen's 返回 (its left bar
    // button, or the automatic back button; the screen's escape button in
    // their place) while a tap could reach it. Null on the root, on a screen
    // whose 返回 ends the session, while a dialog with keys is up in the window
    // (it answers the key), while a picker is open on the top screen (Escape
    // closes it), and while the button is hidden, disabled or held by an
    // overlay.
    QAbstractButton *escapeBackButton() const;
    // Closes the top screen's open picker, else presses escapeBackButton();
    // false when there is neither.
    bool escapePressed();

Q_SIGNALS:
    // After a transition, with the new top screen.
    void didShowViewController(Screen *screen);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Runs op now, or after the transition in progress.
    void perform(std::function<void()> op);
    // Shows to in place of from (the stack already holds its new state);
    // removed are the screens to destroy once the transition is over.
    void transition(Screen *from, Screen *to, bool push, bool animated, QList<Screen *> removed);
    void finishTransition(Screen *from, Screen *to, bool animated, const QList<Screen *> &removed);
    // Stops a popped screen's Timers and destroys it from the event loop.
    void retire(Screen *screen);
    void updateBar();
    void layoutChildren();
    void runPending();
    // Listens for the keys that reach the window the controller is in.
    void watchWindow();
    // The picker Escape closes first: one open on the top screen, unless a
    // dialog with keys is up (it answers the key).
    DatePicker *openPicker() const;

    NavigationBar *m_bar;
    QWidget *m_content;
    QList<QPointer<Screen>> m_stack;
    bool m_barHidden = false;
    bool m_onScreen = false;
    bool m_busy = false;
    QPointer<TimedAnimation> m_slide;
    QPointer<QWidget> m_watchedWindow;
    QList<std::function<void()>> m_pending;
};

#pragma once

#include "platform/Background.h"
#include "platform/ui/CoverWidget.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <type_traits>

class QLabel;
class Spinner;
class Timer;

// The progress overlay: a dark box with a spinner and a text (or the text
// alone) in the middle of the widget it covers. While shown it takes every
// touch of that widget. It can hide itself after a delay (on Timer), run a
// task on a worker and then a completion on the main thread, and be found
// again on its widget with find(). Unless told otherwise it removes itself
// from its widget when hidden (and is destroyed from the event loop).
//
// A window shows one overlay at a time: the one shown last stands alone, and
// those it covered give way until it hides (one that hid meanwhile stays
// hidden; one still at work comes back). An overlay told to hide after a
// delay shows a result, not work under way: it drops its spinner.
class ProgressOverlay : public CoverWidget
{
    Q_OBJECT
public:
    enum class Mode { Spinner, Text };

    // Adds a hidden overlay on top of host (null: the key window).
    explicit ProgressOverlay(QWidget *host);

    // A new overlay on host, shown at once.
    static ProgressOverlay *showOn(QWidget *host, const QString &text = {}, Mode mode = Mode::Spinner);
    // The overlay last added to host and not yet removed, else null.
    static ProgressOverlay *find(QWidget *host);
    // The overlay of host if there is one, else a new hidden one.
    static ProgressOverlay *findOrCreate(QWidget *host);
    // Whether an overlay shown on widget or on a widget around it takes its
    // touches (a button under it cannot be pressed).
    static bool covers(const QWidget *widget);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setLabelText(const QString &text);
    QString labelText() const;
    void setDetailsText(const QString &text);
    QString detailsText() const;
    // A darkened background over the whole widget.
    void setDimBackground(bool dim);
    void setRemoveFromParentOnHide(bool remove) { m_removeOnHide = remove; }
    bool removesFromParentOnHide() const { return m_removeOnHide; }

    void showOverlay();
    void hideOverlay();
    // Hides after delayMs on the clock; a later call replaces an earlier one.
    // The text stays, without a spinner.
    void hideOverlay(int delayMs);
    // Shown, and not hidden since (it may be giving way to a newer overlay).
    bool isShowing() const { return m_showing; }
    // Shown, but covered by an overlay shown later on the same window.
    bool isGivingWay() const { return m_givingWay; }

    // Shows the overlay, runs task on a worker, then hides the overlay and
    // runs completion(result) on the main thread (completion() for a task
    // without result). The completion is dropped when the widget the overlay
    // covers is destroyed first.
    template<typename Task, typename Completion> void showWhileExecuting(Task task, Completion completion);

Q_SIGNALS:
    void wasHidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBox();
    // The overlays of the window that are on screen give way to this one.
    void standAlone();
    // The latest overlay of top that gave way comes back.
    static void restoreLatest(QWidget *top);
    QRect boxRect() const;

    Mode m_mode = Mode::Spinner;
    Spinner *m_spinner;
    QLabel *m_label;
    QLabel *m_details;
    bool m_dim = false;
    bool m_removeOnHide = true;
    bool m_showing = false;
    bool m_givingWay = false;
    Timer *m_hideTimer;
};

template<typename Task, typename Completion> void ProgressOverlay::showWhileExecuting(Task task, Completion completion)
{
    showOverlay();
    QPointer<ProgressOverlay> self(this);
    QObject *context = host() ? static_cast<QObject *>(host()) : this;
    if constexpr (std::is_void_v<std::invoke_result_t<Task &>>) {
        runInBackground(context, std::move(task), [self, completion = std::move(completion)]() mutable {
            if (self)
                self->hideOverlay();
            completion();
        });
    } else {
        runInBackground(context, std::move(task), [self, completion = std::move(completion)](auto result) mutable {
            if (self)
                self->hideOverlay();
            completion(std::move(result));
        });
    }
}

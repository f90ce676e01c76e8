/*
 * Keeps a process-wide stack of alerts. show() records the alert in the history, hides the alert
 * on top, presents a new AlertView over host() and connects its finished signal. When that alert
 * is answered, the signal prunes dead entries and presents the newest one left. The stack holds
 * QPointers, so prune(), current() and alerts() skip destroyed alerts along with dismissed ones.
 */
#include "platform/ui/AlertPresenter.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/KeyWindow.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcAlerts, "quonda.ui.alerts")

AlertPresenter &AlertPresenter::shared()
{
    static AlertPresenter presenter;
    return presenter;
}

void AlertPresenter::setHost(QWidget *host)
{
    m_host = host;
}

QWidget *AlertPresenter::host() const
{
    // A host that has been set and then destroyed reads as null, so alerts fall back to the key
    // window.
    return m_host ? m_host.data() : KeyWindow::get();
}

AlertView *AlertPresenter::show(const QString &title, const QString &message, const QStringList &buttons,
                                std::function<void(int)> onButton)
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    // The history records the buttons actually shown, so an empty list appears there as "确定".
    const QStringList shownButtons = buttons.isEmpty() ? QStringList { QStringLiteral("确定") } : buttons;
    m_history.append({ title, message, shownButtons });
    qCDebug(lcAlerts) << "alert:" << title;

    prune();
    // The alert below is only hidden, not dismissed, so it stays in the stack and current()
    // returns it again once the new one is answered.
    if (AlertView *below = current())
        below->hide();
    auto *alert = new AlertView(title, message, shownButtons, std::move(onButton), host());
    m_stack.append(alert);
    connect(alert, &AlertView::finished, this, [this] {
        prune();
        showTop();
    });
    alert->present();
    return alert;
}

AlertView *AlertPresenter::current() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it && !(*it)->isDismissed())
            return *it;
    }
    return nullptr;
}

QList<AlertView *> AlertPresenter::alerts() const
{
    QList<AlertView *> open;
    for (const QPointer<AlertView> &alert : m_stack) {
        if (alert && !alert->isDismissed())
            open.append(alert);
    }
    return open;
}

void AlertPresenter::dismissAll()
{
    const QList<AlertView *> open = alerts();
    // The stack is emptied before the alerts are hidden, so none is left for showTop() to present
    // again.
    m_stack.clear();
    for (AlertView *alert : open) {
        alert->hide();
        alert->deleteLater();
    }
}

void AlertPresenter::prune()
{
    m_stack.removeIf([](const QPointer<AlertView> &alert) { return !alert || alert->isDismissed(); });
}

void AlertPresenter::showTop()
{
    if (AlertView *top = current())
        top->present();
}

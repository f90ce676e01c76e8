#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class AlertView;
class QWidget;

// Shows alerts over the window without waiting for them. A new alert goes on
// top of those already shown, which come back one by one as the ones above
// them are answered. Tests find the alert on show with current(), read its
// title, message and buttons and press one.
class AlertPresenter : public QObject
{
    Q_OBJECT
public:
    struct Record
    {
        QString title;
        QString message;
        QStringList buttons;
    };

    static AlertPresenter &shared();

    // The widget the alerts cover (null: the key window, else a window of their own).
    void setHost(QWidget *host);
    QWidget *host() const;

    // Shows an alert; onButton gets the index of the pressed button. Without
    // buttons the alert gets "确定", so that it can always be closed.
    // Main thread only.
    AlertView *show(const QString &title, const QString &message, const QStringList &buttons = {},
                    std::function<void(int)> onButton = {});

    // The alert on top, null when none is shown.
    AlertView *current() const;
    // Every alert not yet answered, the oldest first.
    QList<AlertView *> alerts() const;
    // Every alert shown since the last clearHistory(), the oldest first.
    QList<Record> history() const { return m_history; }
    void clearHistory() { m_history.clear(); }
    // Closes every alert without reporting an answer (tests).
    void dismissAll();

private:
    AlertPresenter() = default;
    void prune();
    void showTop();

    QPointer<QWidget> m_host;
    QList<QPointer<AlertView>> m_stack;
    QList<Record> m_history;
};

#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The phone's background and foreground, read from the application window:
// minimised or hidden counts as the background, shown again as coming back.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    void watch(QWidget *window);
    bool isInBackground() const { return m_background; }

Q_SIGNALS:
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<QWidget> m_window;
    bool m_background = false;
};

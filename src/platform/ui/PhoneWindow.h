#pragma once

#include <QWidget>

class NavigationController;
class Screen;

// The application's window: a phone screen of ScreenMetrics::screenSize()
// points holding a navigation controller. It is the key window, on which
// alerts, action sheets and window-wide overlays appear.
class PhoneWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneWindow(Screen *root, QWidget *parent = nullptr);
    ~PhoneWindow() override;

    NavigationController *navigationController() const { return m_navigation; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NavigationController *m_navigation;
};

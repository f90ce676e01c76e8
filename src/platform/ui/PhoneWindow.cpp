/*
 * Builds the fixed-size white phone window and keeps its navigation controller covering all of it.
 * The window is registered as the key window for as long as it lives.
 */
#include "platform/ui/PhoneWindow.h"

#include "platform/ui/KeyWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneStyle.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/SystemFont.h"

PhoneWindow::PhoneWindow(Screen *root, QWidget *parent)
    : QWidget(parent)
    , m_navigation(new NavigationController(root, this))
{
    // Every list of every screen lives in this window: they share its look.
    PhoneStyle::install();
    setWindowTitle(QStringLiteral("Quonda北斗"));
    setFont(SystemFont::ofSize(15));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFixedSize(ScreenMetrics::screenSize());
    m_navigation->setGeometry(rect());
    KeyWindow::set(this);
}

PhoneWindow::~PhoneWindow()
{
    // Clears the key window only while it is still this one, so a window registered later keeps
    // the role.
    if (KeyWindow::get() == this)
        KeyWindow::set(nullptr);
}

void PhoneWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_navigation->setGeometry(rect());
}

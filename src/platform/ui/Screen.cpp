/*
 * Keeps a screen's title in its navigation item rather than in a field of its own, so the two
 * cannot differ. loadViewIfNeeded runs viewDidLoad only on its first call, tracked by
 * m_viewLoaded.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <QAbstractButton>

Screen::Screen(QWidget *parent)
    : QWidget(parent)
    , m_navigationItem(new NavigationItem(this))
{
    // A screen paints its own white background, as the phone's views do.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

Screen::~Screen() = default;

QString Screen::title() const
{
    return m_navigationItem->title();
}

void Screen::setTitle(const QString &title)
{
    m_navigationItem->setTitle(title);
}

QAbstractButton *Screen::escapeButton() const
{
    return m_escapeButton;
}

void Screen::setEscapeButton(QAbstractButton *button)
{
    m_escapeButton = button;
}

void Screen::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // The flag is set before viewDidLoad runs, so a call to loadViewIfNeeded from inside
    // viewDidLoad returns at once instead of running it again.
    m_viewLoaded = true;
    viewDidLoad();
}

NavigationController *Screen::navigationController() const
{
    return m_navigationController;
}

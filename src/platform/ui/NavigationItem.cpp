/*
 * Holds what one screen shows in the bar: title text, an optional title view, left and right
 * widgets, and the back-button settings. Each setter emits changed(); setTitle does so only when
 * the text differs. Widgets handed over are moved into a hidden layer widget that is made on first
 * use. Replacing a widget deletes the old one later, from the event loop.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/ImageButton.h"

#include <QLabel>

#include <QWidget>

NavigationItem::NavigationItem(QObject *parent)
    : QObject(parent)
{ }

NavigationItem::~NavigationItem()
{
    delete m_layer.data();
}

QWidget *NavigationItem::layer()
{
    // The layer has no parent, so the destructor's delete is what frees it, and the widgets
    // reparented into it go with it.
    if (!m_layer) {
        m_layer = new QWidget;
        m_layer->hide();
    }
    return m_layer;
}

void NavigationItem::replace(QPointer<QWidget> &slot, QWidget *widget)
{
    if (slot == widget)
        return;
    if (slot)
        slot->deleteLater();
    slot = widget;
    if (widget) {
        // A button the screen hid before handing it over stays hidden.
        const bool hidden
            = widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden);
        widget->setParent(layer());
        widget->setVisible(!hidden);
    }
    Q_EMIT changed();
}

void NavigationItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void NavigationItem::setTitleView(QWidget *view)
{
    replace(m_titleView, view);
}

void NavigationItem::setLeftBarButton(QWidget *button)
{
    replace(m_left, button);
}

void NavigationItem::setRightBarButton(QWidget *button)
{
    replace(m_right, button);
}

void NavigationItem::setBackButtonTitle(const QString &title)
{
    m_backTitle = title;
    Q_EMIT changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    Q_EMIT changed();
}

ImageButton *NavigationItem::backButton() const
{
    return m_autoBack;
}

#pragma once

#include "platform/ui/NavigationItem.h"

#include <QPointer>
#include <QWidget>

class ImageButton;
class QLabel;

// The bar at the top of the navigation controller: the picture
// "new_header.png" over its whole area (every bar of the application looks
// so), the top item's title or title view in the middle, its left button (or
// an automatic back button) and its right button.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 44;
    // Bar buttons keep this distance from the bar's ends.
    static constexpr int margin = 5;

    explicit NavigationBar(QWidget *parent = nullptr);

    // Shows item; previous is the item below it (null for the root screen),
    // which names the automatic back button.
    void showItem(NavigationItem *item, NavigationItem *previous);
    NavigationItem *topItem() const { return m_item; }

    // The automatic back button on show, null when there is none.
    ImageButton *backButton() const;
    // The title text on show (empty while a title view stands in its place).
    QString titleText() const;

Q_SIGNALS:
    // The automatic back button was pressed.
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutItem();

    QPointer<NavigationItem> m_item;
    QPointer<NavigationItem> m_previous;
    QMetaObject::Connection m_itemChanged;
};

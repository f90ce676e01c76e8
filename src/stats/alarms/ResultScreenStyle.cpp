/*
 * Builds the widgets the alarm result screens share. setPatternBackground paints a screen's
 * background, caption makes the labels placed over it, and table makes the list view. Each screen
 * then fits that list view to its own columns.
 */
#include "stats/alarms/ResultScreenStyle.h"

#include "common/ColorExtension.h"
#include "platform/ui/Images.h"
#include "platform/ui/SystemFont.h"

#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableView>
#include <QWidget>

void ResultScreenStyle::setPatternBackground(QWidget *widget)
{
    const QPixmap pattern = Images::pixmap(QStringLiteral("info_bg.png"));
    QPalette palette = widget->palette();
    // A missing image gives a null pixmap, so the screen falls back to a flat colour instead of an
    // empty brush.
    if (pattern.isNull())
        palette.setColor(QPalette::Window, ColorExtension::colorWithRGBHex(0xE8EEF3));
    else
        palette.setBrush(QPalette::Window, QBrush(pattern));
    // Base takes the same brush, so parts painted in the Base role show the pattern too.
    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    widget->setPalette(palette);
    // Without auto-fill, a child widget does not paint its palette's Window background.
    widget->setAutoFillBackground(true);
}

QLabel *ResultScreenStyle::caption(QWidget *parent, int x, int y, int w, int h, const QString &text)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps a caption containing markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, w, h);
    label->setFont(SystemFont::ofSize(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(captionColor));
    label->setPalette(palette);
    return label;
}

QTableView *ResultScreenStyle::table(QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // The vertical header is hidden but still decides the row heights, so every row is fixed at
    // 40.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(40);
    // Columns share the width evenly; a screen that wants fixed widths switches the mode back
    // after setting its model.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFocusPolicy(Qt::NoFocus);
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x7F, 0xD8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    view->setPalette(palette);
    view->setStyleSheet(
        QStringLiteral("QTableView { background: white; } QTableView::item { border-bottom: 1px solid #D9D9D9; }"));
    return view;
}

/*
 * Creates and styles the bubbles' labels: make builds a label under parent and hands it to setUp,
 * which applies the shared look.
 */
#include "map/InfoLabels.h"

#include "platform/ui/SystemFont.h"

#include <QLabel>

QLabel *InfoLabels::make(QWidget *parent, const QRect &frame)
{
    return setUp(new QLabel(parent), frame);
}

QLabel *InfoLabels::setUp(QLabel *label, const QRect &frame)
{
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    label->setFont(SystemFont::ofSize(12));
    label->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    return label;
}

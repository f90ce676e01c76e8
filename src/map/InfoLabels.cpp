#include "map/InfoLabels.h"

#include <QLabel>

QLabel *InfoLabels::make(QWidget *parent, const QRect &frame)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    return label;
}

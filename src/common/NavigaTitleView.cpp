#include "common/NavigaTitleView.h"

#include "platform/ui/SystemFont.h"

#include <QLabel>

QLabel *NavigaTitleView::navigaTitleView(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemFont::boldOfSize(18));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setText(QStringLiteral("Quonda北斗"));
    // Two points of air on each side keep the last glyph clear of the edge.
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text()) + 4;
    label->setGeometry(0, 0, qMax(minimumWidth, textWidth), height);
    return label;
}

/*
 * Builds a new unparented label on each call, so each screen owns its own. The plain-text format
 * keeps the title from being read as markup.
 */
#include "session/NavigaTitleView.h"

#include "platform/ui/SystemFont.h"

#include <QLabel>

QLabel *NavigaTitleView::navigaTitleView()
{
    auto *label = new QLabel(QStringLiteral("Quonda北斗"));
    label->setGeometry(0, 0, 100, 30);
    label->setFont(SystemFont::boldOfSize(18));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

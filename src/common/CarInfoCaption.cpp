/*
 * Builds the caption label shared by the vehicle tabs and its online word; each tab positions the
 * label and fills in its text.
 */
#include "common/CarInfoCaption.h"

#include "common/ColorExtension.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QPalette>

QLabel *CarInfoCaption::label(QWidget *parent)
{
    auto *caption = new QLabel(parent);
    // Plain text, so a vehicle name is never read as markup.
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(SystemFont::ofSize(16));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(0x0E74C1));
    caption->setPalette(palette);
    return caption;
}

QString CarInfoCaption::onlineWord(bool online)
{
    return online ? QStringLiteral("在线") : QStringLiteral("不在线");
}

/*
 * Builds the layout shared by the vehicle screens when the view loads: a translucent caption strip
 * across the top, with a label naming the vehicle and its online state, over a content view with a
 * pattern background. The caption text is set only here, from m_carMsg and the shared online flag,
 * so the vehicle must be set before the view loads. On a resize only the content view is laid out
 * again.
 */
#include "session/vehicle/VEMBaseViewController.h"

#include "common/CarInfoCaption.h"
#include "common/ColorExtension.h"
#include "core/manager/AppMemoryData.h"
#include "platform/ui/Images.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

VEMBaseViewController::VEMBaseViewController(QWidget *parent)
    : Screen(parent)
{ }

void VEMBaseViewController::viewDidLoad()
{
    m_strip = new QWidget(this);
    // The strip takes the screen's width at load time and keeps it afterwards.
    m_strip->setGeometry(0, 0, width(), captionHeight);
    m_strip->setAutoFillBackground(true);
    QPalette stripPalette = m_strip->palette();
    stripPalette.setColor(QPalette::Window, ColorExtension::colorWithRGBHex(0xCCFFFF));
    m_strip->setPalette(stripPalette);
    auto *opacity = new QGraphicsOpacityEffect(m_strip);
    opacity->setOpacity(0.7);
    m_strip->setGraphicsEffect(opacity);

    m_curCarInfoLabel = CarInfoCaption::label(m_strip);
    m_curCarInfoLabel->setGeometry(13, 0, width(), captionHeight);
    // With no vehicle set, the caption shows an empty vehicle name.
    const QString vehicle = m_carMsg ? m_carMsg->VehicleNO.toUpper() : QString();
    const QString online = AppMemoryData::sharedInstance().isOnLine() ? tr("在线") : tr("不在线");
    m_curCarInfoLabel->setText(tr("当前车辆:%1 (%2)").arg(vehicle, online));

    m_contentView = new QWidget(this);
    m_contentView->setGeometry(0, captionHeight, width(), height() - captionHeight);
    m_contentView->setAutoFillBackground(true);
    QPalette contentPalette = m_contentView->palette();
    contentPalette.setBrush(QPalette::Window, QBrush(Images::pixmap(QStringLiteral("info_bg.png"))));
    m_contentView->setPalette(contentPalette);
    // The content view is created after the strip and would cover it, so the strip is brought back
    // to the top.
    m_strip->raise();
}

// The content view follows the screen's size; the strip and its caption keep
// theirs (the caption is pinned to the strip's right and bottom edges, which
// do not move).
void VEMBaseViewController::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The content view is null until viewDidLoad runs, and a resize can come before that. qMax
    // keeps the height from going negative: a 30-pixel-high screen gives 0, not -10.
    if (m_contentView)
        m_contentView->setGeometry(0, captionHeight, width(), qMax(0, height() - captionHeight));
}

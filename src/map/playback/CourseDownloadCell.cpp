/*
 * Lays out a fixed-size titled switch row; each toggle writes the switch's state to the shared
 * settings and saves them at once.
 */
#include "map/playback/CourseDownloadCell.h"

#include "core/manager/SettingManager.h"

#include <QCheckBox>
#include <QLabel>

CourseDownloadCell::CourseDownloadCell(QWidget *parent)
    : QWidget(parent)
    , m_switch(new QCheckBox(this))
    , m_title(new QLabel(tr("下载零速度点"), this))
{
    resize(320, 44);
    m_title->setGeometry(15, 0, 200, 44);
    m_switch->setGeometry(250, 7, 60, 30);
    // Passes the switch itself, as the handler reads its state, not the toggled flag.
    connect(m_switch, &QCheckBox::toggled, this, [this] { onZeroVelocityChanged(m_switch); });
}

void CourseDownloadCell::onZeroVelocityChanged(QCheckBox *sender)
{
    if (!sender)
        return;
    SettingManager &settings = SettingManager::sharedInstance();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey),
                             sender->isChecked());
    settings.save();
}

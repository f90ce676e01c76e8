/*
 * A settings row with a labelled switch; each toggle writes the switch's checked state to the
 * settings and saves them at once.
 */
#include "map/playback/PathPlayStyleCell.h"

#include "core/manager/SettingManager.h"

#include <QCheckBox>
#include <QLabel>

PathPlayStyleCell::PathPlayStyleCell(QWidget *parent)
    : QWidget(parent)
    , m_switch(new QCheckBox(this))
    , m_title(new QLabel(tr("线路回放"), this))
{
    resize(320, 44);
    m_title->setGeometry(15, 0, 200, 44);
    m_switch->setGeometry(250, 7, 60, 30);
    connect(m_switch, &QCheckBox::toggled, this, [this] { switchAction(m_switch); });
}

void PathPlayStyleCell::switchAction(QCheckBox *sender)
{
    if (!sender)
        return;
    SettingManager &settings = SettingManager::sharedInstance();
    // Saved on every toggle rather than later, so the settings file matches the switch after each
    // change.
    settings.setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaybackStyleLineOnKey), sender->isChecked());
    settings.save();
}

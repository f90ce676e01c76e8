/*
 * Edits the update server address as free text in one SettingCell loaded from a nib. The cell is
 * filled from the settings on load and written back when the screen disappears.
 */
#include "session/more/VEMSettingView.h"

#include "common/BundleExtension.h"
#include "core/manager/SettingManager.h"
#include "platform/ui/NavigationController.h"
#include "session/more/SettingCell.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {
constexpr int inset = 10;
} // namespace

VEMSettingView::VEMSettingView(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMSettingView"));
}

void VEMSettingView::viewDidLoad()
{
    m_cell = BundleExtension::viewFromNibName<SettingCell>(QStringLiteral("SettingCell"));
    // If the nib yields no cell, the screen stays empty, and viewDidDisappear and resizeEvent do
    // nothing.
    if (!m_cell)
        return;
    m_cell->setParent(this);
    m_cell->show();
    m_cell->hintLabel()->setText(QStringLiteral("服务器IP地址"));
    m_cell->valueTextView()->setPlainText(SettingManager::sharedInstance().getUpdateServerAddress());
    resizeEvent(nullptr);
}

void VEMSettingView::viewWillAppear(bool)
{
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

void VEMSettingView::viewDidDisappear(bool)
{
    if (!m_cell)
        return;
    SettingManager &settings = SettingManager::sharedInstance();
    const QString text = m_cell->valueTextView()->toPlainText();
    // Empty text keeps the stored address, but the settings are saved either way.
    if (!text.isEmpty())
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), text);
    settings.save();
}

void VEMSettingView::mousePressEvent(QMouseEvent *event)
{
    // A press outside the text view takes its focus away, which ends editing.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    Screen::mousePressEvent(event);
}

void VEMSettingView::resizeEvent(QResizeEvent *)
{
    if (m_cell)
        m_cell->setGeometry(inset, inset, width() - 2 * inset, SettingCell::rowHeight);
}

/*
 * Base of the result screens. Subclasses call addLine for each text line; the first call also
 * creates the current-vehicle line. They then call setList to place their list below the lines.
 * Lines are stacked by a running count. resizeEvent keeps the list's geometry and does nothing
 * until setList has run. paintEvent fills the whole screen with the pattern.
 */
#include "stats/statistics/StatisticsResultScreen.h"

#include "common/BackButton.h"
#include "common/ColorExtension.h"
#include "common/NavigaTitleView.h"
#include "common/PatternBackground.h"
#include "core/manager/AppMemoryData.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"
#include "stats/statistics/StatisticsList.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr int lineInset = 10;
constexpr int firstLineY = 4;
} // namespace

StatisticsResultScreen::StatisticsResultScreen(QWidget *parent)
    : Screen(parent)
{
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
}

void StatisticsResultScreen::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

QLabel *StatisticsResultScreen::addLine()
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemFont::ofSize(15));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(0x0E74C1));
    label->setPalette(palette);
    // Line n sits at y = 4 + 26n and is 300 wide; e.g. the third line made (n = 2) is at y 56.
    label->setGeometry(lineInset, firstLineY + m_lines * lineHeight, 320 - 2 * lineInset, lineHeight);
    ++m_lines;
    // The label made by the first call becomes the vehicle line, with its text set here; the
    // caller is handed that same label.
    if (!m_currentVehicle) {
        m_currentVehicle = label;
        label->setText(tr("当前车辆:%1").arg(AppMemoryData::sharedInstance().currentVehicle()));
    }
    return label;
}

void StatisticsResultScreen::setList(StatisticsList *list, int y)
{
    m_tableView = list;
    m_listY = y;
    list->setParent(this);
    // The pattern shows around the rows.
    list->viewport()->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Called directly so the list gets its geometry now rather than at the next resize.
    resizeEvent(nullptr);
}

void StatisticsResultScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PatternBackground::paint(painter, rect());
}

void StatisticsResultScreen::resizeEvent(QResizeEvent *)
{
    if (!m_tableView)
        return;
    // A screen shorter than the list's y gives the list zero height rather than a negative one.
    m_tableView->setGeometry(0, m_listY, width(), std::max(0, height() - m_listY));
}

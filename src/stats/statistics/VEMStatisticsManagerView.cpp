/*
 * The menu screen of the statistics tab. viewDidLoad builds a GroupedTable of two white cards
 * holding MoreCell rows, three in the first and two in the second, and maps each row to a query
 * code through sectionCodes. A tapped row stores its code in MoreManager, posts showChooseTimeView
 * and makes the table ignore the mouse until releaseTableView or the next viewWillAppear turns it
 * back on. The caption above the table shows the vehicle and its online state, and
 * online_state_change notifications refresh it. Second-section rows work only when the configured
 * update server text equals the standard group text.
 */
#include "stats/statistics/VEMStatisticsManagerView.h"

#include "common/CarInfoCaption.h"
#include "common/GroupedCard.h"
#include "common/PatternBackground.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "core/manager/SettingManager.h"
#include "core/service/NetworkState.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ScreenMetrics.h"
#include "session/more/MoreCell.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QLabel>
#include <QPainter>

namespace {
// Left and right margin of each card inside the fixed 320-wide layout, so a card is 320 - 2 * 10 =
// 300 wide.
constexpr int groupInset = 10;
// Added to the table's height on screens taller than 480, so the table reaches 500 pixels below
// the bottom of the view.
constexpr int tallExtra = 500;

// The menu drawn as the phone's grouped lists: white cards with rounded
// corners and a line between rows, on a clear background.
class GroupedTable : public QWidget
{
public:
    explicit GroupedTable(QWidget *parent)
        : QWidget(parent)
    { }
    // One rectangle per section, in table coordinates. viewDidLoad appends them in section order
    // and paintEvent draws them.
    QList<QRect> cards;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QRect &card : std::as_const(cards)) {
            GroupedCard::paint(painter, card, QColor(0xAB, 0xAB, 0xAB));
            painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
            // Separators start one row below the card's top and stop before its bottom edge. For
            // the first card (top 5, height 114, bottom 118) lines fall at 43 and 81, and 119 is
            // skipped, so no line lands on the card's border. The 0.5 offset centres the 1-pixel
            // line on a pixel row under antialiasing.
            for (int y = card.top() + VEMStatisticsManagerView::rowHeight; y < card.bottom() - 1;
                 y += VEMStatisticsManagerView::rowHeight)
                painter.drawLine(QPointF(card.left() + 1, y + 0.5), QPointF(card.right() - 1, y + 0.5));
        }
    }
};

// Query codes by section and row. The trailing 0 pads the second section's missing third row, and
// didSelectRow treats a code of 0 as no query.
const int sectionCodes[2][3] = { { VEMStatisticsContentView::AlarmQuery, VEMStatisticsContentView::MileageQuery,
                                   VEMStatisticsContentView::StopQuery },
                                 { VEMStatisticsContentView::OilQuery, VEMStatisticsContentView::MediaQuery, 0 } };
} // namespace

VEMStatisticsManagerView::VEMStatisticsManagerView(QWidget *parent)
    : VEMStatisticsContentView(parent)
{
    setObjectName(QStringLiteral("VEMStatisticsManagerView"));
}

VEMStatisticsManagerView::~VEMStatisticsManagerView() = default;

// These counts match the non-zero entries of sectionCodes, which is why viewDidLoad and reloadData
// can index codes by the same section and row.
int VEMStatisticsManagerView::numberOfRowsInSection(int section) const
{
    return section == 0 ? 3 : section == 1 ? 2 : 0;
}

// Returns 0 outside the 2×3 table. Row 2 of section 1 also yields 0, from the padding.
int VEMStatisticsManagerView::codeOf(int section, int row)
{
    if (section < 0 || section > 1 || row < 0 || row > 2)
        return 0;
    return sectionCodes[section][row];
}

// Returns nullptr before viewDidLoad has filled m_cells, and for any position outside it.
MoreCell *VEMStatisticsManagerView::cellForRow(int section, int row) const
{
    if (section < 0 || section >= m_cells.size() || row < 0 || row >= m_cells.at(section).size())
        return nullptr;
    return m_cells.at(section).at(row);
}

void VEMStatisticsManagerView::viewDidLoad()
{
    m_curCarInfoLabel = CarInfoCaption::label(this);
    showCarInfo(AppMemoryData::sharedInstance().isOnLine());

    // Evaluated once per load. reloadData uses this stored flag, so a later change of the server
    // text only takes effect after the view loads again.
    m_isBubiao = SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText();
    auto *table = new GroupedTable(this);
    m_myTableView = table;
    // Layout trace: the first card sits at y 5 with height 3 × 38 = 114, so its bottom is 118. The
    // next y is then 119 + 10 = 129, and the second card there is 76 high.
    int y = sectionGap;
    for (int section = 0; section < numberOfSections(); ++section) {
        QList<MoreCell *> cells;
        const QRect card(groupInset, y, 320 - 2 * groupInset, rowHeight * numberOfRowsInSection(section));
        table->cards.append(card);
        for (int row = 0; row < numberOfRowsInSection(section); ++row) {
            auto *cell = new MoreCell(table);
            cell->setObjectName(QStringLiteral("moreCell"));
            cell->setGeometry(card.left(), card.top() + row * rowHeight, card.width(), rowHeight);
            // Section and row are captured by value, so each cell reports its own position no
            // matter how the loop variables change afterwards.
            connect(cell, &MoreCell::tapped, this, [this, section, row] { didSelectRow(section, row); });
            cells.append(cell);
        }
        m_cells.append(cells);
        y = card.bottom() + 1 + 2 * sectionGap;
    }
    reloadData();
    // resizeEvent ignores its argument, so calling it directly places the caption and the table
    // now that both exist. Before this point it returns early on the null label.
    resizeEvent(nullptr);
}

void VEMStatisticsManagerView::reloadData()
{
    for (int section = 0; section < m_cells.size(); ++section) {
        for (int row = 0; row < m_cells.at(section).size(); ++row) {
            MoreCell *cell = m_cells.at(section).at(row);
            cell->setName(captionOf(codeOf(section, row)));
            cell->setValue(QString(), Qt::black);
            // Rows of the first section are always enabled. Rows of the second section are enabled
            // only under the standard group, which is the same rule didSelectRow enforces for
            // taps.
            cell->setRowEnabled(section == 0 || m_isBubiao);
        }
    }
}

// Needs m_curCarInfoLabel from viewDidLoad, and reads m_carMsg, so setCarMsg must come first for
// the plate to show.
void VEMStatisticsManagerView::showCarInfo(bool online)
{
    _isOnLine = online;
    m_curCarInfoLabel->setText(
        tr("当前车辆:%1 (%2)").arg(m_carMsg.VehicleNO.toUpper(), online ? tr("在线") : tr("不在线")));
}

// With networking off, this returns right after the base call: the menu keeps its current
// interaction state and no online observer is registered.
void VEMStatisticsManagerView::viewWillAppear(bool animated)
{
    VEMStatisticsContentView::viewWillAppear(animated);
    if (!NetworkState::isNetworkEnabled())
        return;
    // Every appearance re-enables the menu, so it cannot stay frozen after the dialog has gone.
    setMenuInteraction(true);
    // Registering again keeps the one registration.
    m_onlineObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::online_state_change),
        [this](const Notification &notification) { updateOnLineState(notification); });
}

void VEMStatisticsManagerView::viewDidAppear(bool)
{
    if (parentView()) {
        if (ImageButton *back = parentView()->backBtn())
            back->setVisible(true);
    }
}

void VEMStatisticsManagerView::updateOnLineState(const Notification &notification)
{
    const QVariant value = notification.userInfo.value(QLatin1String(NotificationKeys::isOnLine));
    showCarInfo(LooseValue::boolValue(value));
    reloadData();
}

// The guards run in order: the menu is frozen while the dialog is open, there is no network, the
// row maps to code 0, or the row is in section 1 outside the standard group. Any of these makes
// the tap do nothing.
void VEMStatisticsManagerView::didSelectRow(int section, int row)
{
    if (!m_tableEnabled)
        return;
    if (!NetworkState::isNetworkEnabled())
        return;
    const int code = codeOf(section, row);
    if (code == 0 || (section == 1 && !m_isBubiao))
        return;
    chooseTimeButton(code);
}

// The code is stored before the post, so anything reacting to showChooseTimeView already finds the
// chosen query in MoreManager.
void VEMStatisticsManagerView::chooseTimeButton(int code)
{
    MoreManager::sharedInstance().setOnClickButtonTag(code);
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::showChooseTimeView));
    setMenuInteraction(false);
}

void VEMStatisticsManagerView::releaseTableView()
{
    setMenuInteraction(true);
}

// The flag blocks didSelectRow even for calls that do not come through the mouse. The attribute
// stops clicks from reaching the cells.
void VEMStatisticsManagerView::setMenuInteraction(bool enabled)
{
    m_tableEnabled = enabled;
    if (m_myTableView)
        m_myTableView->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void VEMStatisticsManagerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PatternBackground::paint(painter, rect());
}

// The caption fills the top tableY (40) pixels, inset 10 on each side. The table starts below it
// and is taller than the view: for example, a 480-high view on a tall screen gets a table 980
// high.
void VEMStatisticsManagerView::resizeEvent(QResizeEvent *)
{
    if (!m_curCarInfoLabel)
        return;
    m_curCarInfoLabel->setGeometry(10, 0, width() - 20, tableY);
    const int extra = ScreenMetrics::screenSize().height() > 480 ? tallExtra : 0;
    m_myTableView->setGeometry(0, tableY, width(), height() + extra);
}

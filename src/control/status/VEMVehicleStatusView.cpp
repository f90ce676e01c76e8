/*
 * Builds and runs the vehicle status tab: a caption label with the plate and online word, and a
 * drag-scrolled area with one header button and one card of rows per section. Frames (setData),
 * drops (clearData) and online changes update the held record and its frame counter, and each ends
 * in reloadData. reloadData fills the visible cells from VehicleStatusRows and then calls
 * layoutTable, which places headers and cards by hand. Address lookups and the static-info query
 * run through runInBackground; the frame counter and lookup numbers decide whether an answer is
 * still applied. viewDidLoad must run first, since it builds the sections that reloadData needs.
 */
#include "control/status/VEMVehicleStatusView.h"

#include "common/CarInfoCaption.h"
#include "common/ColorExtension.h"
#include "common/GroupedCard.h"
#include "common/PatternBackground.h"
#include "control/ControlLogging.h"
#include "control/status/VehicleStatusViewCell.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/service/NetworkState.h"
#include "core/service/SynchronousOperation.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/Background.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/SystemFont.h"
#include "session/vehicle/RealtimeTab.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// Left and right margin of each card: a card is the viewport width less twice this, e.g. 320 − 20
// = 300 pixels.
constexpr int groupInset = 10;
// Space above each header, between a header and its open card, and once more below the last
// section.
constexpr int sectionGap = 10;

// The grouped table: a white card with rounded corners and a line between rows.
class SectionCard : public QWidget
{
public:
    explicit SectionCard(QWidget *parent)
        : QWidget(parent)
    {
        // The card and its cells let mouse events through, so a press or drag over a row reaches
        // the scroll area and scrolls it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Y offsets, in card coordinates, of the line below each row but the last; layoutTable refills
    // the list before asking for a repaint.
    QList<int> separators;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GroupedCard::paint(painter, rect(), QColor(0xAB, 0xAB, 0xAB));
        painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        // Each line is drawn half a pixel down so a 1-pixel pen fills one pixel row under
        // antialiasing, and it stops 1 pixel short of each side edge.
        for (const int y : separators)
            painter.drawLine(QPointF(1, y + 0.5), QPointF(width() - 1, y + 0.5));
    }
};

// The table scrolls with the wheel and, as a finger drags a phone's list,
// with the mouse held down; it shows no scroll bar.
class DragScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The press point and the scroll value at that moment are kept, so each move scrolls by
        // the total distance from the press rather than by increments.
        m_dragFrom = event->position().toPoint().y();
        m_dragStart = verticalScrollBar()->value();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // Content follows the pointer: dragging down 40 pixels from a bar value of 100 sets it to
        // 60, and QScrollBar clamps the result to its range.
        verticalScrollBar()->setValue(m_dragStart - (event->position().toPoint().y() - m_dragFrom));
        event->accept();
    }

private:
    int m_dragFrom = 0;
    int m_dragStart = 0;
};

// The dynamic section's position row is taller, to make room for an address; every other row has
// the standard height. viewDidLoad and layoutTable both use this, so the cells and their card
// agree.
int rowHeight(int section, int row)
{
    return section == 0 && row == VehicleStatusRows::PositionRow ? VehicleStatusViewCell::addressRowHeight
                                                                 : VehicleStatusViewCell::rowHeight;
}
} // namespace

// Widgets of one section; m_sections owns this record on the heap, while the widgets are children
// of the table content.
struct VEMVehicleStatusView::Section
{
    ImageButton *header = nullptr;
    SectionCard *card = nullptr;
    QList<VehicleStatusViewCell *> cells;
};

VEMVehicleStatusView::VEMVehicleStatusView(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMVehicleStatusView"));
}

VEMVehicleStatusView::~VEMVehicleStatusView()
{
    // The records only; their widgets go with the table.
    qDeleteAll(m_sections);
}

void VEMVehicleStatusView::viewDidLoad()
{
    // The dynamic section starts expanded and the static one collapsed, matching the header titles
    // set below.
    m_isShowD = true;
    m_isShowS = false;

    m_curCarInfoLabel = CarInfoCaption::label(this);
    showCarInfo(QStringLiteral("当前车辆:%1 (%2)"), AppMemoryData::sharedInstance().isOnLine());

    // Built before the sections, because their widgets are children of m_tableContent.
    m_tableView = new DragScrollArea(this);
    m_tableContent = PatternBackground::clearScrollContent(m_tableView);
    m_tableView->setWidget(m_tableContent);
    // A scroll area sized while hidden sizes its viewport only when shown:
    // the rows follow the viewport, not the area.
    m_tableView->viewport()->installEventFilter(this);

    // Both sections are always built, with one cell per title; whether the static one is shown is
    // decided at each reload by numberOfSections.
    const QList<QStringList> titles { VehicleStatusRows::keyArray(), VehicleStatusRows::skeyArray() };
    for (int section = 0; section < int(titles.size()); ++section) {
        auto *part = new Section;
        part->header = new ImageButton(m_tableContent);
        part->header->setBackgroundColor(ColorExtension::colorWithRGBHex(0xcc0000));
        part->header->setTitleColor(Qt::white);
        part->header->setFont(SystemFont::boldOfSize(16));
        // showhideSection uses this tag, not the header's position, to tell which section a header
        // toggles.
        part->header->setProperty("tag", section == 0 ? dynamicHeaderTag : staticHeaderTag);
        part->header->setTitle(section == 0 ? QStringLiteral("隐藏动态信息") : QStringLiteral("显示静态信息"));
        ImageButton *header = part->header;
        // The lambda captures the header, so the handler knows its sender without QObject::sender.
        connect(header, &ImageButton::clicked, this, [this, header] { showhideSection(header); });
        part->card = new SectionCard(m_tableContent);
        for (int row = 0; row < titles.at(section).size(); ++row) {
            auto *cell = new VehicleStatusViewCell(part->card);
            cell->configure(titles.at(section).at(row), rowHeight(section, row));
            part->cells.append(cell);
        }
        m_sections.append(part);
    }

    // Once for the screen's life; the token unregisters with the screen.
    m_onlineObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::online_state_change),
        [this](const Notification &notification) { onlineStateChanged(notification); });
    // The static section exists only when the server address setting equals the standard group
    // text; this is read once, here.
    m_isBubiao = SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText();
    reloadData();
    // Places the caption and table once the widgets exist; resizeEvent ignores its argument, so
    // passing null is fine.
    resizeEvent(nullptr);
}

void VEMVehicleStatusView::viewWillAppear(bool)
{
    // With the network off nothing below runs: no clearing, no back button and no static query.
    if (!NetworkState::isNetworkEnabled())
        return;
    // Being offline on appearing drops the held record, so stale dynamic values are not shown.
    if (!AppMemoryData::sharedInstance().isOnLine())
        clearData();
    if (m_parentView && m_parentView->backBtn())
        m_parentView->backBtn()->show();
    // The query runs only while no static info is set; an empty answer still sets it, so a failed
    // query is not repeated.
    if (!m_vehicleStaticInfo)
        startStaticQuery();
}

void VEMVehicleStatusView::viewDidAppear(bool)
{
    if (m_parentView && m_parentView->backBtn())
        m_parentView->backBtn()->show();
}

void VEMVehicleStatusView::startStaticQuery()
{
    // One query at a time: a second appearance while it runs waits for it.
    if (m_staticQueryRunning)
        return;
    m_staticQueryRunning = true;
    // The worker gets its own copy of the terminal ID and never reads m_carMsg.
    const QString terminal = m_carMsg.TerminalID;
    runInBackground(
        this,
        [terminal] {
            const std::optional<QJsonObject> answer = SynchronousOperation::sharedInstance().getVehicleInfo(terminal);
            // A missing answer becomes an empty map, and the completion handles it like any other
            // answer.
            return answer ? answer->toVariantMap() : QVariantMap();
        },
        [this](const QVariantMap &answer) {
            m_staticQueryRunning = false;
            // A failed query leaves an empty record, so it is not asked again.
            if (answer.isEmpty())
                qCInfo(lcControl) << "no static vehicle information";
            m_vehicleStaticInfo = VehicleStaticInfoEntity::initWithDictionary(answer);
            reloadData();
        });
}

void VEMVehicleStatusView::setData(const TerminalFrame &frame)
{
    m_data = frame.owned();
    // hasData becomes true even when the frame yields no position record.
    m_held.hasData = true;
    m_held.record = m_data->positionRecord();
    // The status word follows the reply flow number and the alarm word; a
    // body too short for it leaves the last one standing.
    if (const std::optional<quint32> status = m_data->bodyU32(6))
        m_held.status = *status;
    // A new frame number makes the old address and any started lookup out of date: addressForRow
    // falls back to the last address, and reloadData may start a lookup.
    ++m_frame;
    reloadData();
}

void VEMVehicleStatusView::clearData()
{
    m_data.reset();
    m_held.hasData = false;
    m_held.record.reset();
    // Counted as a new frame as well, so an address still arriving for the dropped record is not
    // put in the row.
    ++m_frame;
    reloadData();
}

void VEMVehicleStatusView::refreshUpdateTime()
{
    // Nothing to do: the time row reads the held record at each reload.
}

QString VEMVehicleStatusView::updateTimeText() const
{
    return VehicleStatusRows::timeText(m_held.record, LastPositionValues::fromSession());
}

void VEMVehicleStatusView::refreshPosition()
{
    // A reload happens here only when the address was known at once; a started lookup reloads in
    // addressLookedUp.
    if (lookUpPosition())
        reloadData();
}

bool VEMVehicleStatusView::lookUpPosition()
{
    const LastPositionValues last = LastPositionValues::fromSession();
    const std::optional<VehicleStatusRows::LookupPoint> point = VehicleStatusRows::lookupPoint(m_held.record, last);
    if (!point) {
        // Nothing to look up: the last address stands, and the main screen
        // keeps the one it has.
        m_vehiclePosition = last.lastAdress;
        // Marking both counters with the current frame makes addressForRow return this address and
        // stops reloadData from asking again for this record.
        m_addressFor = m_frame;
        m_lookupStartedFor = m_frame;
        return true;
    }
    // One lookup per record: the row and the dispatch both ask for it.
    if (m_lookupStartedFor != m_frame)
        startLookup(*point);
    // The row shows the fallback address until addressLookedUp applies the answer.
    return false;
}

void VEMVehicleStatusView::startLookup(const VehicleStatusRows::LookupPoint &point)
{
    // Set before the worker starts, so a reload during the lookup does not start a second one for
    // the same frame.
    m_lookupStartedFor = m_frame;
    // Numbers start at 1, above the initial m_appliedLookup of 0, so the first answer is always
    // applied.
    const quint64 lookup = ++m_lookups;
    // The frame is captured so the answer can be matched against the record held when it arrives.
    const quint64 frame = m_frame;
    runInBackground(
        this, [point] { return VehicleStatusRows::lookUpAddress(point); },
        [this, lookup, frame](const QString &address) { addressLookedUp(lookup, frame, address); });
}

void VEMVehicleStatusView::addressLookedUp(quint64 lookup, quint64 frame, const QString &address)
{
    // Lookups may end out of order: one started earlier than the last one
    // applied is stale.
    if (lookup <= m_appliedLookup)
        return;
    // Example: lookups 3 and 4 are started, and 4 ends first and is applied; when 3 arrives, 3 <=
    // 4, so it is dropped.
    m_appliedLookup = lookup;
    // The main screen gets every answer that is not stale, even one for a record that has since
    // been replaced.
    if (m_parentView)
        m_parentView->setLocationString(address);
    // The row and the real-time tab show the address of the newest record only.
    if (frame != m_frame)
        return;
    m_vehiclePosition = address;
    m_addressFor = frame;
    reloadData();
    if (m_parentView) {
        if (RealtimeTab *realtime = m_parentView->realtimeTab())
            realtime->refreshWithAddress(address);
    }
}

QString VEMVehicleStatusView::addressForRow(const LastPositionValues &last) const
{
    // Example: at frame 5 with m_addressFor 4, the lookup for 5 is still pending, so the session's
    // last address is shown, or an empty string when that is null.
    if (m_addressFor == m_frame)
        return m_vehiclePosition;
    return last.lastAdress.isNull() ? QStringLiteral("") : last.lastAdress;
}

void VEMVehicleStatusView::setIsOnLine(bool isOnLine)
{
    m_isOnLine = isOnLine;
    reloadData();
}

void VEMVehicleStatusView::onlineStateChanged(const Notification &notification)
{
    // The flag is read loosely from the notification's user info; going offline drops the held
    // record, and that drop reloads once already.
    m_isOnLine = LooseValue::boolValue(notification.userInfo.value(QLatin1String(NotificationKeys::isOnLine)));
    if (!m_isOnLine)
        clearData();
    showCarInfo(QStringLiteral("当前车辆:%1(%2)"), m_isOnLine);
    reloadData();
}

void VEMVehicleStatusView::showCarInfo(const QString &format, bool online)
{
    if (m_curCarInfoLabel)
        m_curCarInfoLabel->setText(format.arg(m_carMsg.VehicleNO.toUpper(), CarInfoCaption::onlineWord(online)));
}

int VEMVehicleStatusView::numberOfSections() const
{
    // Two sections only under the standard server group; the static section's widgets exist either
    // way but stay hidden.
    return m_isBubiao ? 2 : 1;
}

int VEMVehicleStatusView::numberOfRowsInSection(int section) const
{
    // A collapsed section keeps its header but reports 0 rows.
    if (section == 0)
        return m_isShowD ? VehicleStatusRows::dynamicRowCount : 0;
    if (section == 1 && section < numberOfSections())
        return m_isShowS ? VehicleStatusRows::staticRowCount : 0;
    return 0;
}

VehicleStatusViewCell *VEMVehicleStatusView::cellForRow(int section, int row) const
{
    if (section < 0 || section >= numberOfSections() || section >= m_sections.size() || row < 0
        || row >= numberOfRowsInSection(section))
        return nullptr;
    // QList::value also returns null for a row past the cell list.
    return m_sections.at(section)->cells.value(row);
}

ImageButton *VEMVehicleStatusView::sectionHeader(int section) const
{
    if (section < 0 || section >= numberOfSections() || section >= m_sections.size())
        return nullptr;
    return m_sections.at(section)->header;
}

void VEMVehicleStatusView::showhideSection(ImageButton *sender)
{
    if (!sender)
        return;
    const bool dynamic = sender->property("tag").toInt() == dynamicHeaderTag;
    // The title gives the current state: a title with 隐藏 belongs to an expanded section, so a tap
    // collapses it; any other title expands.
    const bool expand = !sender->title().contains(QStringLiteral("隐藏"));
    if (dynamic) {
        m_isShowD = expand;
        sender->setTitle(expand ? QStringLiteral("隐藏动态信息") : QStringLiteral("显示动态信息"));
    } else {
        m_isShowS = expand;
        sender->setTitle(expand ? QStringLiteral("隐藏静态信息") : QStringLiteral("显示静态信息"));
    }
    reloadData();
}

void VEMVehicleStatusView::reloadData()
{
    // Before viewDidLoad there are no sections, so nothing is filled or laid out.
    if (m_sections.isEmpty())
        return;
    // The position row of a record with a known status asks for its address.
    if (m_isShowD && m_held.status != 0 && m_held.hasData && m_lookupStartedFor != m_frame)
        lookUpPosition();
    // Read once per reload, so every row sees the same session values.
    const LastPositionValues last = LastPositionValues::fromSession();
    for (int section = 0; section < m_sections.size(); ++section) {
        Section *part = m_sections.at(section);
        // Every built section is visited: those past numberOfSections are hidden, and a collapsed
        // section keeps its header but hides its card.
        const bool present = section < numberOfSections();
        const int rows = numberOfRowsInSection(section);
        part->header->setVisible(present);
        part->card->setVisible(present && rows > 0);
        for (int row = 0; row < part->cells.size(); ++row) {
            VehicleStatusViewCell *cell = part->cells.at(row);
            // Cells past the row count are hidden and left unfilled.
            cell->setVisible(row < rows);
            if (row >= rows)
                continue;
            QString value;
            if (section == 0) {
                value = VehicleStatusRows::dynamicValue(row, m_held, last, addressForRow(last));
            } else {
                value = VehicleStatusRows::staticValue(row, m_vehicleStaticInfo, m_carMsg);
            }
            cell->setStringValueString(value);
        }
    }
    layoutTable();
}

void VEMVehicleStatusView::layoutTable()
{
    if (!m_tableView)
        return;
    // Widths follow the viewport, which can differ from the area's own size; eventFilter relays
    // out when the viewport is resized.
    const int width = m_tableView->viewport()->width();
    int y = 0;
    for (int section = 0; section < numberOfSections() && section < m_sections.size(); ++section) {
        Section *part = m_sections.at(section);
        y += sectionGap;
        part->header->setGeometry(0, y, width, sectionHeaderHeight);
        y += sectionHeaderHeight;
        const int rows = numberOfRowsInSection(section);
        // A collapsed section takes only its gap and header; its card keeps its old geometry and
        // separators, and reloadData has hidden it.
        if (rows == 0)
            continue;
        y += sectionGap;
        int cardHeight = 0;
        part->card->separators.clear();
        for (int row = 0; row < rows; ++row) {
            const int height = rowHeight(section, row);
            part->cells.at(row)->setGeometry(0, cardHeight, width - 2 * groupInset, height);
            cardHeight += height;
            // A separator goes below each row but the last, at the running card height.
            if (row + 1 < rows)
                part->card->separators.append(cardHeight);
        }
        part->card->setGeometry(groupInset, y, width - 2 * groupInset, cardHeight);
        part->card->update();
        y += cardHeight;
    }
    y += sectionGap;
    // The content is at least as tall as the viewport, so a short table still fills the area and
    // only taller content scrolls.
    m_tableContent->resize(width, qMax(y, m_tableView->viewport()->height()));
}

void VEMVehicleStatusView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PatternBackground::paint(painter, rect());
    // The patterned background covers the whole screen, and a caption strip is painted behind the
    // label at the top.
    PatternBackground::paintCaptionStrip(painter, QRect(0, 0, width(), captionHeight));
}

bool VEMVehicleStatusView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_tableView && watched == m_tableView->viewport() && event->type() == QEvent::Resize)
        layoutTable();
    return Screen::eventFilter(watched, event);
}

void VEMVehicleStatusView::resizeEvent(QResizeEvent *)
{
    if (m_curCarInfoLabel)
        m_curCarInfoLabel->setGeometry(13, 0, width() - 13, captionHeight);
    // The table fills the tab below the caption, down to the tab bar.
    if (m_tableView)
        m_tableView->setGeometry(0, captionHeight, width(), qMax(0, height() - captionHeight));
    layoutTable();
}

/*
 * Counts the loaded alarm rows per alarm type and shows the counts as a two-column grid of
 * tappable labels on a rounded card, with a total beneath. viewDidLoad fixes the type-code mapping
 * first, then counts, then builds the labels, so the counts exist before any text is made. A tap
 * turns its label blue and stores the chosen type in MoreManager. It then filters the rows whose
 * type code matches and pushes a list screen with them, or raises an alert when none match.
 */
#include "stats/alarms/VEMAlarmInfoView.h"

#include "common/BackButton.h"
#include "common/CommUtility.h"
#include "common/NavigaTitleView.h"
#include "core/entities/AlarmTypes.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "core/manager/SettingManager.h"
#include "core/util/LooseValue.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"
#include "stats/alarms/ResultScreenStyle.h"
#include "stats/alarms/VEMAlarmInfoListView.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// The names are stored with three blanks and the count follows three more,
// so six blanks stand between name and number.
const QString nameBlanks = QStringLiteral("   ");
const QString totalText = QStringLiteral("合 计:       ");
// The first nameLength characters take the name colour; the rest is red.
constexpr int nameLength = 4;
constexpr int labelWidth = 120;
constexpr int labelHeight = 40;

// The white card of the grid: rounded corners of radius 8, its content
// clipped to them.
class RoundedPanel : public QWidget
{
public:
    explicit RoundedPanel(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, Qt::white);
    }
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // The mask clips the child labels to the same rounded shape paintEvent fills. It is
        // rebuilt on each resize because it depends on the size.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

QList<VEMAlarmInfoView::ColorRun> twoColours(const QString &text, const QColor &name)
{
    QList<VEMAlarmInfoView::ColorRun> runs;
    // Example: a 13-character text gives the runs (0, 4) and (4, 9), a 3-character text gives only
    // (0, 3), and an empty text gives none.
    const int head = qMin<int>(nameLength, int(text.size()));
    if (head > 0)
        runs.append({ 0, head, name });
    if (text.size() > head)
        runs.append({ head, int(text.size()) - head, QColor(Qt::red) });
    return runs;
}

QString formatted(const QString &stored, int count)
{
    // Three blanks stand between the stored text and the count.
    return QStringLiteral("%1   %2").arg(stored).arg(count);
}
} // namespace

VEMAlarmInfoView::VEMAlarmInfoView(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMAlarmInfoView"));
    setTitle(QStringLiteral("Quonda北斗"));
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

void VEMAlarmInfoView::viewDidLoad()
{
    // Must come before getAlarmCount, because the same type code can map to a different tag
    // depending on this flag.
    m_isBubiao = SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText();
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    ResultScreenStyle::setPatternBackground(this);
    // Counted before createView, which writes the counts into the labels.
    getAlarmCount();
    createView();

    const MoreManager &more = MoreManager::sharedInstance();
    m_currentVehicle = ResultScreenStyle::caption(
        this, 10, 8, 300, 22, tr("当前车辆:%1").arg(AppMemoryData::sharedInstance().currentVehicle()));
    m_chooseDate = ResultScreenStyle::caption(this, 10, 32, 300, 22, tr("查询日期:%1").arg(more.beginDateStr()));
    m_chooseTimeLable = ResultScreenStyle::caption(
        this, 10, 56, 300, 22,
        tr("查询时间:%1 -- %2")
            .arg(more.beginTimeStr() + QStringLiteral(":00"), more.endTimeStr() + QStringLiteral(":59")));
}

std::optional<int> VEMAlarmInfoView::codeOf(int tag) const
{
    return AlarmTypes::codeOf(tag, m_isBubiao);
}

void VEMAlarmInfoView::getAlarmCount()
{
    // Zeroed first, so counting again does not add onto earlier counts.
    m_counts.fill(0);
    for (const AlarmInfoEntity &row : std::as_const(m_alarmInfoData)) {
        // wanType is read loosely as an integer, and a code that maps to no tag is not counted, so
        // the total can be lower than the number of rows.
        if (const std::optional<int> tag = AlarmTypes::tagOfCode(int(LooseValue::intValue(row.wanType)), m_isBubiao))
            ++m_counts[size_t(*tag - 1)];
    }
}

void VEMAlarmInfoView::createView()
{
    m_panel = new RoundedPanel(this);
    m_panel->setGeometry(panelX, panelY, 300, 320);
    for (int tag = 1; tag <= typeCount; ++tag) {
        auto *label = new QLabel(m_panel);
        label->setObjectName(QStringLiteral("alarmType%1").arg(tag));
        // Odd tags go left at x 25 and even tags right at x 170, two per 40-high row: tag 5 sits
        // at (25, 80) and tag 6 at (170, 80).
        label->setGeometry(tag % 2 ? 25 : 170, (tag - 1) / 2 * labelHeight, labelWidth, labelHeight);
        label->setFont(SystemFont::ofSize(15));
        // Rich text is needed for the coloured spans that toRichText builds.
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(false);
        label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no click signal, so taps reach eventFilter through this filter.
        label->installEventFilter(this);
        m_labels[size_t(tag - 1)] = label;
    }
    initLableText();

    m_totalLabel = new QLabel(m_panel);
    m_totalLabel->setObjectName(QStringLiteral("alarmTotal"));
    m_totalLabel->setGeometry(25, 280, 240, 40);
    m_totalLabel->setFont(SystemFont::ofSize(15));
    m_totalLabel->setTextFormat(Qt::RichText);
    m_totalLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QString total = formatted(totalText, getTotal());
    // The total sums all counts, including those of types whose label shows 0, and uses the
    // unselected colours.
    m_totalLabel->setText(toRichText(total, changeStrColor(total)));
}

QString VEMAlarmInfoView::labelText(int tag) const
{
    // Out-of-range tags give an empty text instead of reading past the arrays.
    if (tag < 1 || tag > typeCount)
        return QString();
    return formatted(AlarmTypes::textOf(tag) + nameBlanks, m_counts[size_t(tag - 1)]);
}

void VEMAlarmInfoView::initLableText()
{
    for (int tag = 1; tag <= typeCount; ++tag) {
        if (QLabel *label = typeLabel(tag)) {
            const QString text = labelText(tag);
            label->setText(toRichText(text, changeStrColor(text)));
        }
    }
}

int VEMAlarmInfoView::count(int tag) const
{
    return tag >= 1 && tag <= typeCount ? m_counts[size_t(tag - 1)] : 0;
}

int VEMAlarmInfoView::getTotal() const
{
    int total = 0;
    for (int c : m_counts)
        total += c;
    return total;
}

QLabel *VEMAlarmInfoView::typeLabel(int tag) const
{
    return tag >= 1 && tag <= typeCount ? m_labels[size_t(tag - 1)].data() : nullptr;
}

bool VEMAlarmInfoView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int tag = 1; tag <= typeCount; ++tag) {
            if (watched == typeLabel(tag)) {
                auto *mouse = static_cast<QMouseEvent *>(event);
                // Only a left-button release still inside the label taps it, so a press dragged
                // off the label does nothing.
                if (mouse->button() == Qt::LeftButton && typeLabel(tag)->rect().contains(mouse->position().toPoint()))
                    lableTap(tag);
                // Every release on a type label is consumed, whether or not it tapped.
                return true;
            }
        }
    }
    return Screen::eventFilter(watched, event);
}

void VEMAlarmInfoView::selectLableText(int tag)
{
    // All labels return to the unselected colours first, so only one label is blue at a time.
    initLableText();
    m_selectedTag = tag;
    if (QLabel *label = typeLabel(tag)) {
        const QString text = labelText(tag);
        label->setText(toRichText(text, changeSelectedStrColor(text)));
    }
}

void VEMAlarmInfoView::lableTap(int tag)
{
    if (tag < 1 || tag > typeCount)
        return;
    selectLableText(tag);
    // Stored before the list screen is made, because that screen's type caption and the alarms
    // built from its rows read this value.
    MoreManager::sharedInstance().setChooseAlarmType(AlarmTypes::textOf(tag));
    QList<AlarmInfoEntity> rows;
    // A tag without a code leaves the list empty, which ends in the alert.
    if (const std::optional<int> code = codeOf(tag)) {
        for (const AlarmInfoEntity &row : std::as_const(m_alarmInfoData)) {
            if (LooseValue::intValue(row.wanType) == *code)
                rows.append(row);
        }
    }
    if (rows.isEmpty()) {
        CommUtility::alert(tr("温馨提示"), tr("没有报警信息"));
        return;
    }
    auto *list = new VEMAlarmInfoListView;
    list->setAlarmInfoList(rows);
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(list, true);
    else
        delete list;
}

QList<VEMAlarmInfoView::ColorRun> VEMAlarmInfoView::changeStrColor(const QString &text)
{
    return twoColours(text, QColor(Qt::black));
}

QList<VEMAlarmInfoView::ColorRun> VEMAlarmInfoView::changeSelectedStrColor(const QString &text)
{
    return twoColours(text, QColor(Qt::blue));
}

QString VEMAlarmInfoView::toRichText(const QString &text, const QList<ColorRun> &runs)
{
    // Blanks are kept as they stand: they part the name from the number.
    QString html = QStringLiteral("<span style=\"white-space:pre\">");
    for (const ColorRun &run : runs) {
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(run.color.name(), text.mid(run.start, run.length).toHtmlEscaped());
    }
    return html + QStringLiteral("</span>");
}

void VEMAlarmInfoView::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

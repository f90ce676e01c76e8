/*
 * Shows the alarm archive in a table fed by AlarmListModel, which is refilled from the global
 * AlarmManager each time the screen is about to appear. Mouse events on the table's viewport go
 * through eventFilter. A press records the point. A leftward move of swipeDistance, or a
 * context-menu event, marks the gesture as a swipe and offers a delete button on the row under the
 * press. m_swiped stops the click that ends a swipe from opening the detail. m_deleteRow ties the
 * single delete button to its row and is -1 when none shows. Deleting and clearing change the
 * manager and the model together.
 */
#include "stats/alarms/VEMAlarmsView.h"

#include "common/BackButton.h"
#include "common/NavigaTitleView.h"
#include "core/manager/AlarmManager.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"
#include "stats/alarms/AlarmListModel.h"
#include "stats/alarms/ResultScreenStyle.h"
#include "stats/alarms/VEMAlarmDetailView.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

namespace {
// Width of the delete button, which is set flush with the viewport's right edge.
constexpr int deleteWidth = 70;

// The list's head: the title picture under three white captions, at 90 %.
class AlarmsHeader : public QWidget
{
public:
    explicit AlarmsHeader(QWidget *parent)
        : QWidget(parent)
    {
        const auto caption = [this](const QString &text, const QRect &frame) {
            auto *label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setGeometry(frame);
            label->setAlignment(Qt::AlignCenter);
            label->setFont(SystemFont::ofSize(15));
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(palette);
        };
        // These fixed frames lie within the table's columns of 115, 95 and 110 pixels, so each
        // caption stands over its column; they do not follow a resize.
        caption(QObject::tr("车牌号"), QRect(0, 10, 109, 21));
        caption(QObject::tr("日期"), QRect(121, 10, 84, 21));
        caption(QObject::tr("报警类型"), QRect(213, 10, 103, 21));
        // The effect covers the whole header, the captions as well as the picture.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.9);
        setGraphicsEffect(fade);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The picture is stretched to a fixed 320 by 40, whatever the widget's own size.
        painter.drawPixmap(QRect(0, 0, 320, 40), Images::pixmap(QStringLiteral("alarm_title_bg.png")));
    }
};
} // namespace

VEMAlarmsView::VEMAlarmsView(QWidget *parent)
    : Screen(parent)
    , m_model(new AlarmListModel(this))
{
    setObjectName(QStringLiteral("VEMAlarmsView"));
    setTitle(QStringLiteral("Quonda北斗"));
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

QList<AlarmPtr> VEMAlarmsView::data() const
{
    return m_model->alarms();
}

void VEMAlarmsView::viewDidLoad()
{
    m_clearButton = new ImageButton(QStringLiteral("清空   "));
    m_clearButton->resize(88, 40);
    m_clearButton->setBackgroundImage(QStringLiteral("new_back.png"));
    m_clearButton->setTitleColor(Qt::white);
    m_clearButton->setFont(SystemFont::ofSize(14));
    connect(m_clearButton, &ImageButton::clicked, this, &VEMAlarmsView::clear);
    navigationItem()->setRightBarButton(m_clearButton);
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    ResultScreenStyle::setPatternBackground(this);

    m_headerView = new AlarmsHeader(this);
    // One pixel short of headerHeight, so the header ends just above the table, which starts at
    // headerHeight.
    m_headerView->setGeometry(0, 0, 325, headerHeight - 1);
    m_tableView = ResultScreenStyle::table(this);
    m_tableView->setObjectName(QStringLiteral("alarmsTable"));
    m_tableView->setModel(m_model);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->setColumnWidth(0, 115);
    m_tableView->setColumnWidth(1, 95);
    m_tableView->setColumnWidth(2, 110);
    // Mouse and context-menu events reach the viewport, not the table itself, so the filter has to
    // sit there.
    m_tableView->viewport()->installEventFilter(this);
    connect(m_tableView, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // clicked arrives on the release that ends a swipe, and m_swiped is only reset by the next
        // press, so a swipe never also opens the detail.
        if (m_swiped)
            return;
        didSelectRow(index.row());
    });
    // Sets the initial size here; resizeEvent repeats it later.
    m_tableView->setGeometry(0, headerHeight, width(), qMax(0, height() - headerHeight));
    m_headerView->raise();
}

void VEMAlarmsView::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    // Drops any offered button before the list is replaced, so m_deleteRow cannot point at a row
    // of the old list.
    hideDeleteButton();
    m_model->setAlarms(AlarmManager::globalAlarmManager().allAlarms());
}

void VEMAlarmsView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // A resize can come before viewDidLoad, while the table does not exist yet.
    if (m_tableView)
        m_tableView->setGeometry(0, headerHeight, width(), qMax(0, height() - headerHeight));
}

void VEMAlarmsView::didSelectRow(int row)
{
    // A row the model holds no alarm for yields null, and the tap is ignored.
    const AlarmPtr alarm = m_model->alarmAt(row);
    if (!alarm)
        return;
    if (m_deleteRow >= 0) {
        // A tap beside an offered delete button only takes the button back.
        hideDeleteButton();
        return;
    }
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    auto *detail = new VEMAlarmDetailView;
    detail->setData(alarm);
    navigation->pushViewController(detail, true);
}

ImageButton *VEMAlarmsView::deleteButton() const
{
    return m_deleteButton;
}

void VEMAlarmsView::showDeleteButton(int row)
{
    hideDeleteButton();
    // rowAt gives -1 for a press below the last row, and then no button is offered.
    if (!m_tableView || row < 0 || row >= m_model->rowCount())
        return;
    // Only the row's y and height are used; the button takes its own x and width.
    const QRect rowRect = m_tableView->visualRect(m_model->index(row, AlarmListModel::ContentColumn));
    auto *button = new ImageButton(tr("删除"), m_tableView->viewport());
    button->setObjectName(QStringLiteral("deleteButton"));
    button->setBackgroundColor(QColor(0xE5, 0x39, 0x35));
    button->setTitleColor(Qt::white);
    button->setFont(SystemFont::ofSize(15));
    // With a 320-wide viewport, the button spans x 250 to 320 over the row's full height.
    button->setGeometry(m_tableView->viewport()->width() - deleteWidth, rowRect.y(), deleteWidth, rowRect.height());
    // The lambda reads m_deleteRow at click time. It matches this row because each
    // showDeleteButton first hides any earlier button.
    connect(button, &ImageButton::clicked, this, [this] { commitDelete(m_deleteRow); });
    button->show();
    m_deleteButton = button;
    // Set last, because hideDeleteButton at the top reset m_deleteRow to -1.
    m_deleteRow = row;
}

void VEMAlarmsView::hideDeleteButton()
{
    // The QPointer is already null if the button is gone. deleteLater is used because this can run
    // inside the button's own clicked handler, through commitDelete.
    if (m_deleteButton) {
        m_deleteButton->hide();
        m_deleteButton->deleteLater();
    }
    m_deleteButton = nullptr;
    m_deleteRow = -1;
}

void VEMAlarmsView::commitDelete(int row)
{
    // The row was passed by value, so resetting m_deleteRow here does not change which alarm is
    // deleted.
    hideDeleteButton();
    const AlarmPtr alarm = m_model->alarmAt(row);
    if (!alarm)
        return;
    // The manager drops the alarm before the model drops the row; both use the same row index,
    // read before either change.
    AlarmManager::globalAlarmManager().removeAlarm(alarm);
    m_model->removeRowAt(row);
}

void VEMAlarmsView::clear()
{
    hideDeleteButton();
    // m_clearSheet is a QPointer, so the callback can tell whether the sheet still exists.
    m_clearSheet
        = ActionSheet::showIn(this, tr("确定清空全部报警"), tr("取消"), tr("清空全部报警"), {}, [this](int index) {
              // Only the destructive button clears; cancel or any other index leaves the list
              // alone.
              if (!m_clearSheet || index != m_clearSheet->destructiveButtonIndex())
                  return;
              m_model->setAlarms({});
              AlarmManager::globalAlarmManager().clearAlarm();
          });
}

void VEMAlarmsView::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

bool VEMAlarmsView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_tableView || watched != m_tableView->viewport())
        return Screen::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Every press starts a new gesture. Only the left button arms a swipe.
        m_pressAt = mouse->position();
        m_pressed = mouse->button() == Qt::LeftButton;
        m_swiped = false;
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press at x 200 followed by a move to x 170 gives 30, which is at least 30, so it
        // swipes. Rightward or purely vertical moves never do, and each press swipes at most once.
        if (m_pressed && !m_swiped && m_pressAt.x() - mouse->position().x() >= swipeDistance) {
            m_swiped = true;
            // The row comes from the press point, not from where the pointer has moved to.
            showDeleteButton(m_tableView->rowAt(int(m_pressAt.y())));
            // Eating the move keeps the table from also acting on the drag.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // m_swiped stays set through the release, so the clicked signal that follows still sees
        // it.
        m_pressed = false;
        break;
    case QEvent::ContextMenu: {
        auto *menu = static_cast<QContextMenuEvent *>(event);
        // Counts as a swipe, so the click that may follow the right press does not open the
        // detail.
        m_swiped = true;
        showDeleteButton(m_tableView->rowAt(menu->pos().y()));
        return true;
    }
    default:
        break;
    }
    return Screen::eventFilter(watched, event);
}

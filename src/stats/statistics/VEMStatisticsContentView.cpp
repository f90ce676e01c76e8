/*
 * Runs the statistics query dialog. A showChooseTimeView notification builds the form that matches
 * the button tag kept in MoreManager and wraps it in a rounded, animated dialog. Each tapped field
 * opens a DatePicker whose changes go to both the field and MoreManager. chooseTimeOK reads the
 * period back from MoreManager, checks its order and that it does not pass now, and starts one of
 * four queries under a ProgressOverlay. Each query hands a SynchronousOperation call to
 * showWhileExecuting, keeps the result in a member, closes the dialog, and pushes a result screen
 * or shows an alert.
 */
#include "stats/statistics/VEMStatisticsContentView.h"

#include "common/CommUtility.h"
#include "core/entities/AlarmTypes.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "core/manager/SettingManager.h"
#include "core/service/SynchronousOperation.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/Clock.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"
#include "session/vehicle/VehicleTabHost.h"
#include "stats/StatisticsRoutes.h"
#include "stats/StatsLogging.h"
#include "stats/statistics/VEMMediaStatisticsView.h"
#include "stats/statistics/VEMRangeView.h"
#include "stats/statistics/VEMStopRuningView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {
constexpr int dialogWidth = 302;
constexpr int titleHeight = 40;
// pickerY is the picker's usual top below the view's top; pickerGap is the space kept between the
// dialog's bottom and the picker when the picker goes below the dialog.
constexpr int pickerY = 255;
constexpr int pickerHeight = 260;
constexpr int pickerGap = 3;
// The show animation starts the dialog at this fraction of its final width and height.
constexpr qreal startScale = 0.2;
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString timeFormat = QStringLiteral("HH:mm");
const QString secondsFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Background of the field the picker is editing; every other field goes back to white.
const QColor editingColor(Qt::yellow);

// A widget that reports a completed tap on itself (press and release inside).
template<typename Base> class Tappable : public Base
{
public:
    explicit Tappable(QWidget *parent)
        : Base(parent)
    { }
    std::function<void()> onTap;

protected:
    // Accepting the press makes this widget the receiver of the matching release, instead of
    // letting the press pass to its parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // A release dragged outside the widget's rect is not a tap, so onTap is skipped.
        if (onTap && this->rect().contains(event->position().toPoint()))
            onTap();
    }
};

// Null is allowed because the fields a form lacks are null; the colour only shows where
// autoFillBackground is on, as makeField sets it.
void setFieldColor(QLabel *field, const QColor &color)
{
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Window, color);
    field->setPalette(palette);
}

// A missing field sends 0, the same as the starting text of a threshold field.
QString thresholdText(const QLineEdit *field)
{
    return field ? field->text() : QStringLiteral("0");
}

QString alertTitle()
{
    return VEMStatisticsContentView::tr("温馨提示");
}
} // namespace

VEMStatisticsContentView::VEMStatisticsContentView(QWidget *parent)
    : Screen(parent)
{ }

// A picker made as a child of this view is deleted with it by Qt, so only one on another parent is
// deleted here.
VEMStatisticsContentView::~VEMStatisticsContentView()
{
    // A picker laid on the vehicle screen does not go with this view by itself.
    if (m_datePicker && m_datePicker->parentWidget() != this)
        delete m_datePicker;
}

// Codes with no caption give an empty dialog title.
QString VEMStatisticsContentView::captionOf(int code)
{
    switch (code) {
    case AlarmQuery:
        return tr("报警信息查询");
    case MileageQuery:
        return tr("行车里程查询");
    case StopQuery:
        return tr("停运时段查询");
    case OilQuery:
        return tr("油量车速统计");
    case MediaQuery:
        return tr("多媒体下载");
    default:
        return {};
    }
}

void VEMStatisticsContentView::viewWillDisappear(bool)
{
    // The picker may lie on the vehicle screen, over the tab strip: it does
    // not stay behind over another tab.
    hiddenDatePicker();
}

void VEMStatisticsContentView::viewWillAppear(bool)
{
    // Registering again keeps the one registration.
    m_showObserver
        = NotificationCenter::defaultCenter().addObserver(this, QLatin1String(NotificationNames::showChooseTimeView),
                                                          [this](const Notification &) { showChooseTimeView(); });
}

QString VEMStatisticsContentView::getCurrentDateTime(const QString &format)
{
    return Clock::instance().now().toString(format);
}

QString VEMStatisticsContentView::getYesterdayDateTime(const QString &format)
{
    // 86400 seconds is one day back from the clock's now, at the same time of day.
    return Clock::instance().now().addSecs(-86400).toString(format);
}

// The dialog

void VEMStatisticsContentView::showChooseTimeView()
{
    // One dialog at a time: a second request replaces the first.
    if (m_chooseTimeView) {
        m_chooseTimeView->hide();
        m_chooseTimeView->deleteLater();
        m_chooseTimeView = nullptr;
    }
    // The tag of the button that asked for the dialog picks the form: mileage gets two dates, oil
    // gets the date-and-times form plus thresholds, and every other code gets the date-and-times
    // form.
    const int code = MoreManager::sharedInstance().onClickButtonTag();
    QWidget *form = code == MileageQuery ? createContentView2()
        : code == OilQuery               ? createContentView3()
                                         : createContentView1();
    initWithContentView(form, captionOf(code));
}

QLabel *VEMStatisticsContentView::makeCaption(QWidget *form, const QString &text, int y)
{
    auto *caption = new QLabel(text, form);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(SystemFont::ofSize(16));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    caption->setPalette(palette);
    // Captions are 80 wide from x 5, so the fields start at x 85.
    caption->setGeometry(5, y, 80, 50);
    // Touches on captions reach the dialog, which hides the picker.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    return caption;
}

QLabel *VEMStatisticsContentView::makeField(QWidget *form, const QRect &frame,
                                            void (VEMStatisticsContentView::*onTap)())
{
    auto *field = new Tappable<QLabel>(form);
    field->setTextFormat(Qt::PlainText);
    field->setFont(SystemFont::ofSize(16));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setAutoFillBackground(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    field->setPalette(palette);
    setFieldColor(field, Qt::white);
    field->setGeometry(frame);
    field->setCursor(Qt::PointingHandCursor);
    // The member pointer lets each field call its own choose method, such as beginDateChoose,
    // which goes on through fieldChosen.
    field->onTap = [this, onTap] { (this->*onTap)(); };
    return field;
}

QLineEdit *VEMStatisticsContentView::makeThreshold(QWidget *form, const QRect &frame)
{
    // Starts at 0 so that an untouched threshold still sends a number.
    auto *field = new QLineEdit(QStringLiteral("0"), form);
    field->setGeometry(frame);
    field->setFont(SystemFont::ofSize(16));
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
    // The number pad of the phone: digits only. A validator of numbers would
    // follow the desktop's locale and take "1.000" as a thousand, which the
    // service then reads as 1.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
    // Asks touch keyboards for digits; the validator still limits whatever text arrives to six
    // digits.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

QWidget *VEMStatisticsContentView::createContentView1()
{
    MoreManager &more = MoreManager::sharedInstance();
    // The stop query opens on yesterday from 00:00 to 23:59; the others open on today from 00:00
    // up to the current minute.
    const bool stops = more.onClickButtonTag() == StopQuery;
    auto *form = new QWidget;
    form->resize(300, 120);
    makeCaption(form, tr("查询日期:"), 0);
    makeCaption(form, tr("开始时间:"), 35);
    makeCaption(form, tr("结束时间:"), 70);
    m_beginDate = makeField(form, QRect(85, 7, 100, 30), &VEMStatisticsContentView::beginDateChoose);
    m_beginTime = makeField(form, QRect(85, 42, 65, 30), &VEMStatisticsContentView::beginTimeChoose);
    m_endTime = makeField(form, QRect(85, 77, 65, 30), &VEMStatisticsContentView::endTimeChoose);
    // The fields this form lacks are cleared, so that fieldOfTag, dateChanged and chooseTimeOK see
    // null for them rather than widgets from an earlier form.
    m_endDate = nullptr;
    m_textResistance = nullptr;
    m_textSpeed = nullptr;

    // Shown texts keep a leading space; the readers trim or simplify them before parsing.
    m_beginDate->setText(stops ? getYesterdayDateTime(QStringLiteral(" yyyy-MM-dd"))
                               : getCurrentDateTime(QStringLiteral(" yyyy-MM-dd")));
    // Each shown value is also written to MoreManager at once, because chooseTimeOK reads the
    // period from there and not from the fields.
    more.setBeginDateStr(m_beginDate->text());
    m_beginTime->setText(QStringLiteral(" 00:00"));
    more.setBeginTimeStr(m_beginTime->text());
    m_endTime->setText(stops ? QStringLiteral(" 23:59") : getCurrentDateTime(QStringLiteral(" HH:mm")));
    more.setEndTimeStr(m_endTime->text());
    return form;
}

QWidget *VEMStatisticsContentView::createContentView2()
{
    MoreManager &more = MoreManager::sharedInstance();
    auto *form = new QWidget;
    form->resize(300, 80);
    makeCaption(form, tr("开始日期:"), 0);
    makeCaption(form, tr("结束日期:"), 35);
    m_beginDate = makeField(form, QRect(85, 7, 100, 30), &VEMStatisticsContentView::beginDateChoose);
    m_endDate = makeField(form, QRect(85, 42, 100, 30), &VEMStatisticsContentView::endDateChoose);
    m_beginTime = nullptr;
    m_endTime = nullptr;
    m_textResistance = nullptr;
    m_textSpeed = nullptr;

    // Both dates start at today, so the default mileage query covers one day.
    m_beginDate->setText(getCurrentDateTime(QStringLiteral(" yyyy-MM-dd")));
    more.setBeginDateStr(m_beginDate->text());
    m_endDate->setText(getCurrentDateTime(QStringLiteral(" yyyy-MM-dd")));
    more.setEndDateStr(m_endDate->text());
    return form;
}

QWidget *VEMStatisticsContentView::createContentView3()
{
    // The oil form is the date-and-times form with a threshold row below it; createContentView1
    // nulls the thresholds, so they are made only after it returns.
    QWidget *form = createContentView1();
    form->resize(300, 150);
    auto caption = [this, form](const QString &text, int x) {
        QLabel *label = makeCaption(form, text, 105);
        // makeCaption places captions at x 5 with width 80; here each caption is moved and widened
        // to sit beside its own threshold.
        label->move(x, 105);
        label->resize(90, 50);
    };
    caption(tr("电阻值大于"), 5);
    caption(tr("速度大于"), 140);
    m_textResistance = makeThreshold(form, QRect(95, 115, 40, 30));
    m_textSpeed = makeThreshold(form, QRect(215, 115, 40, 30));
    return form;
}

void VEMStatisticsContentView::initWithContentView(QWidget *contentView, const QString &title)
{
    const int h = contentView->height();
    auto *container = new Tappable<QWidget>(this);
    container->onTap = [this] { hiddenDatePicker(); };
    container->setObjectName(QStringLiteral("chooseTimeView"));
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, Qt::white);
    container->setPalette(palette);
    // 90 more than the form: 40 for the title above it, then the divider at h + 40 and the 30-high
    // buttons at h + 50, which leaves 10 below them.
    const QSize full(dialogWidth, h + 90);
    const QSize screen = ScreenMetrics::screenSize();
    const QPoint centre(screen.width() / 2, screen.height() / 2 - 120);
    // Centred on the screen, raised by 120; e.g. a 320 by 480 screen and a 120-high form give a
    // 302 by 210 dialog centred at (160, 120), so its top left is (9, 15).
    container->setGeometry(QRect(QPoint(centre.x() - full.width() / 2, centre.y() - full.height() / 2), full));
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(full)), 8, 8);
    // The mask cuts the widget to rounded corners of radius 8, including the background image
    // below, which runs past the dialog's height.
    container->setMask(QRegion(corners.toFillPolygon().toPolygon()));

    auto picture = [container](const QString &name, const QRect &frame) {
        auto *view = new QLabel(container);
        view->setPixmap(Images::pixmap(name));
        view->setScaledContents(true);
        view->setGeometry(frame);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        return view;
    };
    // This picture is 50 taller than the dialog (h + 140 against h + 90); the mask clips what lies
    // beyond.
    picture(QStringLiteral("sub_bg.png"), QRect(0, 0, dialogWidth, h + 140));
    picture(QStringLiteral("alarm_title_bg.png"), QRect(0, 0, dialogWidth, titleHeight));
    picture(QStringLiteral("dialog_title_image.png"), QRect(9, 5, 30, 30));
    m_titleLabel = new QLabel(title, container);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(SystemFont::ofSize(17));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(titlePalette);
    m_titleLabel->setGeometry(40, 0, dialogWidth, titleHeight);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    contentView->setParent(container);
    contentView->setGeometry(0, titleHeight, dialogWidth, h);
    auto *line = new QWidget(container);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, Qt::black);
    line->setPalette(linePalette);
    line->setGeometry(0, h + titleHeight, dialogWidth, 1);

    auto button = [container](const QString &text, const QString &background, int x, int y) {
        auto *b = new ImageButton(text, container);
        b->setBackgroundImage(background);
        b->setTitleColor(Qt::black);
        b->setGeometry(x, y, 90, 30);
        return b;
    };
    m_okButton = button(tr("确定"), QStringLiteral("url_set_button_selected.png"), 60, h + 50);
    m_cancelButton = button(tr("取消"), QStringLiteral("url_set_button_select.png"), 180, h + 50);
    connect(m_okButton, &ImageButton::clicked, this, &VEMStatisticsContentView::chooseTimeOK);
    connect(m_cancelButton, &ImageButton::clicked, this, &VEMStatisticsContentView::cancelChooseTime);

    m_chooseTimeView = container;
    // m_dialogHome is the rest place that placeDatePicker starts from and that hiddenDatePicker
    // moves the dialog back to.
    m_dialogHome = container->geometry();
    // Escape is 取消 and Return 确定, but not while a query runs under the overlay.
    DialogKeys *keys = DialogKeys::install(container, m_okButton, m_cancelButton);
    keys->setEnabledWhen([this] { return !(m_HUD && m_HUD->isShowing()); });
    container->show();
    container->raise();

    // Grows from a fifth of its size and fades in.
    auto *fade = new QGraphicsOpacityEffect(container);
    fade->setOpacity(0);
    container->setGraphicsEffect(fade);
    const QRect end = container->geometry();
    // The guard keeps the steps from touching the dialog once it is deleted, as a second
    // showChooseTimeView or hiddenChooseTimeView does.
    QPointer<QWidget> guard(container);
    m_showAnimation = TimedAnimation::run(
        container, showAnimationMs,
        [guard, fade, end](qreal progress) {
            if (!guard)
                return;
            // Scale runs from 0.2 to 1; at progress 0.5 it is 0.6, so a 302 by 210 dialog is drawn
            // 181 by 126 around the same centre it ends on.
            const qreal scale = startScale + (1 - startScale) * progress;
            QRect frame(0, 0, int(end.width() * scale), int(end.height() * scale));
            frame.moveCenter(end.center());
            guard->setGeometry(frame);
            fade->setOpacity(progress);
        },
        [guard] {
            if (guard) {
                // The effect would cost every later paint.
                guard->setGraphicsEffect(nullptr);
            }
        });
}

void VEMStatisticsContentView::beginDateChoose()
{
    fieldChosen(m_beginDate, BeginDateTag);
}

void VEMStatisticsContentView::beginTimeChoose()
{
    fieldChosen(m_beginTime, BeginTimeTag);
}

void VEMStatisticsContentView::endDateChoose()
{
    fieldChosen(m_endDate, EndDateTag);
}

void VEMStatisticsContentView::endTimeChoose()
{
    fieldChosen(m_endTime, EndTimeTag);
}

void VEMStatisticsContentView::fieldChosen(QLabel *field, int tag)
{
    // Only the tapped field turns yellow; setFieldColor skips the null entries of the form not
    // shown.
    for (QLabel *each : { m_beginDate.data(), m_endDate.data(), m_beginTime.data(), m_endTime.data() })
        setFieldColor(each, each == field ? editingColor : QColor(Qt::white));
    // This tag in MoreManager is how showDatePicker, presetDatePicker and dateChanged know which
    // field is being edited.
    MoreManager::sharedInstance().setChooseTimeTag(tag);
    showDatePicker();
}

// Gives null for an unknown tag, and for a field the shown form lacks.
QLabel *VEMStatisticsContentView::fieldOfTag(int tag) const
{
    switch (tag) {
    case BeginDateTag:
        return m_beginDate;
    case BeginTimeTag:
        return m_beginTime;
    case EndDateTag:
        return m_endDate;
    case EndTimeTag:
        return m_endTime;
    default:
        return nullptr;
    }
}

bool VEMStatisticsContentView::isDatePickerShown() const
{
    // A picker that exists but is hidden counts as not shown, so showDatePicker reuses it instead
    // of replacing it.
    return m_datePicker && !m_datePicker->isHidden();
}

void VEMStatisticsContentView::showDatePicker()
{
    const int tag = MoreManager::sharedInstance().chooseTimeTag();
    // Date mode only for the two date tags; every other tag, the time tags included, gets time
    // mode.
    const bool dateMode = tag == BeginDateTag || tag == EndDateTag;
    // A picker on screen is replaced, so that it comes up in the field's mode.
    if (isDatePickerShown()) {
        m_datePicker->hide();
        m_datePicker->deleteLater();
        m_datePicker = nullptr;
    }
    if (!m_datePicker) {
        // Made on the layer pickerLayer picks, which can be the vehicle screen's host, so that
        // placeDatePicker may stretch it over the tab strip.
        m_datePicker = new DatePicker(pickerLayer());
        m_datePicker->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        // Each change of the picker goes straight to the field and MoreManager through
        // dateChanged; there is no separate confirm step.
        connect(m_datePicker, &DatePicker::valueChanged, this, [this](const QDateTime &) { dateChanged(); });
        // Escape puts it away as a tap on the dialog does, the value picked kept.
        m_datePicker->setDismissAction([this] { hiddenDatePicker(); });
    }
    // The picker outlives the dialogs: it belongs to the one shown now.
    if (m_chooseTimeView) {
        if (DialogKeys *keys = DialogKeys::of(m_chooseTimeView))
            keys->addCompanion(m_datePicker);
    }
    m_datePicker->setMode(dateMode ? DatePicker::Mode::Date : DatePicker::Mode::Time);
    // Order matters: the mode is set before presetDatePicker, which parses the field's text by
    // that mode, and the place is set before the picker is shown.
    placeDatePicker();
    presetDatePicker();
    m_datePicker->show();
    m_datePicker->raise();
}

QWidget *VEMStatisticsContentView::pickerLayer()
{
    // The host is used only when it contains this view, so that placeDatePicker can map this
    // view's place into it; otherwise the picker lies on this view.
    if (m_parentView) {
        if (QWidget *host = m_parentView->hostView(); host && host->isAncestorOf(this))
            return host;
    }
    return this;
}

// Below the dialog, so that the field being edited and the dialog's buttons
// stay in sight and in reach while picking. The picker takes the room down
// to the bottom of the view, up to its usual height; where that is less than
// the picker needs (the short screen), it lies over the tab strip down to the
// window's bottom, and only where even that is too little does the dialog
// move up to make room, never above the view's top (the navigation bar's
// bottom), until the picker is put away.
void VEMStatisticsContentView::placeDatePicker()
{
    QWidget *layer = m_datePicker->parentWidget() ? m_datePicker->parentWidget() : this;
    // onLayer holds only when the picker's parent is an ancestor host; then this view's origin is
    // mapped into that parent's coordinates, otherwise everything is measured from this view's own
    // top.
    const bool onLayer = layer != this && layer->isAncestorOf(this);
    const int viewHeight = height() > 0 ? height() : ScreenMetrics::screenSize().height();
    // This view's place, and the lowest the picker may reach, in the layer's coordinates.
    const QPoint viewOrigin = onLayer ? mapTo(layer, QPoint(0, 0)) : QPoint(0, 0);
    const int viewTop = viewOrigin.y();
    const int viewBottom = viewTop + viewHeight;
    // The layer's own bottom counts only when it reaches below this view, which is the room over
    // the tab strip.
    const int layerBottom = onLayer ? std::max(viewBottom, layer->height()) : viewBottom;
    // needed is 260 at most, or less when the picker reports a smaller minimum height.
    const int needed = std::min(pickerHeight, m_datePicker->minimumSizeHint().height());
    int y = viewTop + pickerY;
    int bottom = viewBottom;
    if (m_chooseTimeView) {
        if (m_showAnimation)
            m_showAnimation->finish();
        // Any show animation is ended and the dialog is put back home first, so the room below is
        // measured from its rest place and not from a growing frame or an earlier lift.
        m_chooseTimeView->move(m_dialogHome.topLeft());
        // QRect::bottom is one less than top plus height, hence the + 1; e.g. a home top of 15 and
        // height of 210 give bottom 224, so below is 228 when viewTop is 0.
        const int below = viewTop + m_dialogHome.bottom() + 1 + pickerGap;
        y = std::max(y, below);
        // When the usual top leaves too little room, the picker comes up to just under the dialog;
        // e.g. a 480-high view gives 225 from 255 but 252 from 228, so y becomes 228.
        if (viewBottom - y < needed)
            y = below;
        if (viewBottom - y < needed) {
            bottom = layerBottom;
            // Still short, so the picker may reach the layer's bottom; the dialog is lifted only
            // by what is still missing, and never by more than its top, so it stops at the view's
            // top. E.g. a layer bottom of 529 gives 301 from y 228 and no lift.
            const int lift = std::clamp(needed - (bottom - y), 0, std::max(0, m_dialogHome.top()));
            if (lift > 0) {
                m_chooseTimeView->move(m_dialogHome.left(), m_dialogHome.top() - lift);
                y -= lift;
            }
        }
    }
    // Over the tab strip it reaches the window's bottom, so that no sliver of the strip shows below it.
    const int h = bottom > viewBottom ? std::max(0, bottom - y) : std::clamp(bottom - y, 0, pickerHeight);
    // Spans this view's width from its left edge, or 320 before the view has a width.
    m_datePicker->setGeometry(viewOrigin.x(), y, width() > 0 ? width() : 320, h);
}

// The picker shows what the field being edited holds.
void VEMStatisticsContentView::presetDatePicker()
{
    if (!m_datePicker)
        return;
    QLabel *field = fieldOfTag(MoreManager::sharedInstance().chooseTimeTag());
    if (!field)
        return;
    // Texts carry a leading space, which is trimmed before parsing as yyyy-MM-dd or HH:mm; a text
    // that does not parse leaves the picker's value as it was.
    const QString text = field->text().trimmed();
    if (m_datePicker->mode() == DatePicker::Mode::Date) {
        const QDate date = QDate::fromString(text, dateFormat);
        if (date.isValid())
            m_datePicker->setDate(QDateTime(date, QTime(0, 0)), true);
    } else {
        const QTime time = QTime::fromString(text, timeFormat);
        if (time.isValid())
            m_datePicker->setDate(QDateTime(Clock::instance().now().date(), time), true);
    }
}

void VEMStatisticsContentView::dateChanged()
{
    if (!m_datePicker)
        return;
    MoreManager &more = MoreManager::sharedInstance();
    const QDateTime picked = m_datePicker->date();
    switch (more.chooseTimeTag()) {
    case BeginDateTag:
        if (!m_beginDate)
            return;
        m_beginDate->setText(picked.toString(QStringLiteral(" yyyy-MM-dd")));
        more.setBeginDateStr(m_beginDate->text());
        // On the date-and-times form a new begin date also moves the end time: 23:59 for a day
        // before today, or the current minute for today or later. E.g. picking yesterday gives
        // 23:59.
        if (m_endTime) {
            const QDateTime today(Clock::instance().now().date(), QTime(0, 0));
            m_endTime->setText(picked < today ? QStringLiteral(" 23:59")
                                              : getCurrentDateTime(QStringLiteral(" HH:mm")));
            more.setEndTimeStr(m_endTime->text());
        }
        break;
    case BeginTimeTag:
        if (!m_beginTime)
            return;
        m_beginTime->setText(picked.toString(QStringLiteral(" HH:mm")));
        more.setBeginTimeStr(m_beginTime->text());
        break;
    case EndDateTag:
        if (!m_endDate)
            return;
        m_endDate->setText(picked.toString(QStringLiteral(" yyyy-MM-dd")));
        more.setEndDateStr(m_endDate->text());
        break;
    case EndTimeTag:
        if (!m_endTime)
            return;
        m_endTime->setText(picked.toString(QStringLiteral(" HH:mm")));
        more.setEndTimeStr(m_endTime->text());
        break;
    default:
        break;
    }
}

void VEMStatisticsContentView::hiddenDatePicker()
{
    // The picker is hidden and not deleted, so showDatePicker can reuse it.
    if (isDatePickerShown())
        m_datePicker->hide();
    for (QLabel *field : { m_beginDate.data(), m_endDate.data(), m_beginTime.data(), m_endTime.data() })
        setFieldColor(field, Qt::white);
    // Ends editing: the number keyboard of the thresholds goes away, and the
    // keys go back to the dialog.
    for (QLineEdit *field : { m_textResistance.data(), m_textSpeed.data() }) {
        if (field)
            field->clearFocus();
    }
    if (m_chooseTimeView) {
        // The dialog is moved home only while no show animation is held, since the animation sets
        // its geometry at each step.
        if (!m_showAnimation)
            m_chooseTimeView->move(m_dialogHome.topLeft());
        if (DialogKeys *keys = DialogKeys::of(m_chooseTimeView))
            keys->takeFocus();
    }
}

void VEMStatisticsContentView::cancelChooseTime()
{
    // The dialog goes first, which nulls the field pointers, so hiddenDatePicker then finds no
    // fields to recolour or unfocus.
    hiddenChooseTimeView();
    hiddenDatePicker();
}

void VEMStatisticsContentView::hiddenChooseTimeView()
{
    if (m_chooseTimeView) {
        // Later: this may run inside a click of one of the dialog's buttons.
        m_chooseTimeView->hide();
        m_chooseTimeView->deleteLater();
    }
    // Every pointer into the dialog is cleared, so that later picker changes, resets and queries
    // find no fields and skip them.
    m_chooseTimeView = nullptr;
    m_beginDate = nullptr;
    m_endDate = nullptr;
    m_beginTime = nullptr;
    m_endTime = nullptr;
    m_textResistance = nullptr;
    m_textSpeed = nullptr;
    m_titleLabel = nullptr;
    m_okButton = nullptr;
    m_cancelButton = nullptr;
    // Posted on each call, even when no dialog was shown, since close calls this after every
    // query.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::releaseStatisticTableView));
}

// The queries

bool VEMStatisticsContentView::checkAlarm(const QJsonObject &row)
{
    // The standard group is chosen by comparing the update server text with SettingManager's
    // standard group text.
    return checkAlarm(
        row, SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText());
}

bool VEMStatisticsContentView::checkAlarm(const QJsonObject &row, bool isStandardGroup)
{
    // A row may carry the code under either key; WarnType wins when both are present.
    const QJsonValue value = row.contains(QLatin1String("WarnType")) ? row.value(QLatin1String("WarnType"))
                                                                     : row.value(QLatin1String("WanType"));
    const qint64 code = LooseValue::intValue(value.toVariant());
    // A code outside int's range is dropped before the narrowing cast, so it cannot wrap onto a
    // known code.
    if (code < INT_MIN || code > INT_MAX)
        return false;
    return AlarmTypes::isKnownCode(int(code), isStandardGroup);
}

qint64 VEMStatisticsContentView::secondsOfTime(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, secondsFormat);
    // A text that does not parse gives 0, so it sorts before every valid time.
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

QDateTime VEMStatisticsContentView::readPeriodText(const QString &text, bool withTime)
{
    // simplified() drops the leading spaces of the field texts and folds the two spaces between a
    // date and a time into one, so that the text matches the format with a single space.
    return QDateTime::fromString(text.simplified(), withTime ? QStringLiteral("yyyy-MM-dd HH:mm") : dateFormat);
}

void VEMStatisticsContentView::resetTimeFields()
{
    MoreManager &more = MoreManager::sharedInstance();
    // Only the date-and-times form has both time fields; the mileage form is left as it is.
    if (!m_beginTime || !m_endTime)
        return;
    m_beginTime->setText(QStringLiteral(" 00:00"));
    // The trimmed begin date is compared with today's yyyy-MM-dd; today ends at the current
    // minute, and any other day at 23:59.
    const bool today = m_beginDate && m_beginDate->text().trimmed() == getCurrentDateTime(dateFormat);
    m_endTime->setText(today ? getCurrentDateTime(QStringLiteral(" HH:mm")) : QStringLiteral(" 23:59"));
    more.setBeginTimeStr(m_beginTime->text());
    more.setEndTimeStr(m_endTime->text());
}

void VEMStatisticsContentView::chooseTimeOK()
{
    // Ignored without a dialog, or while a query's overlay is showing, so a second press cannot
    // start a second query.
    if (!m_chooseTimeView || (m_HUD && m_HUD->isShowing()))
        return;
    MoreManager &more = MoreManager::sharedInstance();
    const int code = more.onClickButtonTag();
    const bool mileage = code == MileageQuery;
    // Mileage compares two dates; the other forms put both times on the one begin date, since they
    // have no end date field.
    const QString beginText = mileage ? more.beginDateStr() : more.beginDateStr() + u' ' + more.beginTimeStr();
    const QString endText = mileage ? more.endDateStr() : more.beginDateStr() + u' ' + more.endTimeStr();
    const QDateTime begin = readPeriodText(beginText, !mileage);
    const QDateTime end = readPeriodText(endText, !mileage);

    // A text that does not parse gets the same alert as a begin after the end.
    if (!begin.isValid() || !end.isValid() || begin > end) {
        CommUtility::alert(alertTitle(), mileage ? tr("开始日期不能大于结束日期") : tr("开始时间不能大于结束时间"));
        // The times go back to 00:00 and the day's end, and the open picker then shows the
        // corrected value of the field being edited.
        resetTimeFields();
        presetDatePicker();
        return;
    }
    // Measured against the clock's now; a date-only mileage end parses at 00:00, so ending on
    // today always passes this check.
    if (end > Clock::instance().now()) {
        CommUtility::alert(alertTitle(), tr("选择日期时间不能大于当前日期时间"));
        // The form goes back to today, with the times from 00:00 up to the current minute where
        // the form has them.
        const QString today = getCurrentDateTime(dateFormat);
        if (m_beginDate)
            m_beginDate->setText(today);
        if (m_endDate)
            m_endDate->setText(today);
        more.setBeginDateStr(m_beginDate ? m_beginDate->text() : QString());
        more.setEndDateStr(m_endDate ? m_endDate->text() : QString());
        if (m_beginTime && m_endTime) {
            m_beginTime->setText(QStringLiteral(" 00:00"));
            m_endTime->setText(getCurrentDateTime(QStringLiteral(" HH:mm")));
            more.setBeginTimeStr(m_beginTime->text());
            more.setEndTimeStr(m_endTime->text());
        }
        presetDatePicker();
        return;
    }
    more.setBeginDateStr(m_beginDate ? m_beginDate->text() : QString());
    more.setEndDateStr(m_endDate ? m_endDate->text() : QString());

    // The seconds make the sent period whole minutes, from :00 of the first to :59 of the last;
    // mileage does not use these texts and asks day by day instead.
    const QString sentBegin = beginText + QStringLiteral(":00");
    const QString sentEnd = endText + QStringLiteral(":59");
    switch (code) {
    case AlarmQuery:
        runAlarmQuery(sentBegin, sentEnd);
        break;
    case MileageQuery: {
        // Days counted inclusively between dates at 00:00; e.g. the same date twice gives 0 /
        // 86400 + 1 = 1, and dates three days apart give 4.
        const qint64 days = begin.secsTo(end) / 86400 + 1;
        // Each day is its own service call, so the count is bounded by maxMileageDays before any
        // call is made.
        if (days > maxMileageDays) {
            CommUtility::alert(alertTitle(), tr("查询天数不能大于30天"));
            return;
        }
        runMileageQuery(begin, int(days));
        break;
    }
    case StopQuery:
        runStopQuery(sentBegin, sentEnd);
        break;
    case OilQuery:
    case MediaQuery:
        runMediaQuery(code, sentBegin, sentEnd);
        break;
    default:
        qCWarning(lcStats) << "no statistics query of code" << code;
        break;
    }
}

// Each query makes a new overlay owned by this view; close hides it and deletes it later.
ProgressOverlay *VEMStatisticsContentView::startOverlay()
{
    m_HUD = new ProgressOverlay(this);
    m_HUD->setDimBackground(true);
    m_HUD->setLabelText(tr("正在查询..."));
    return m_HUD;
}

void VEMStatisticsContentView::close()
{
    // The picker is hidden while the fields still exist, then the dialog is dropped, then the
    // overlay goes.
    hiddenDatePicker();
    hiddenChooseTimeView();
    if (m_HUD) {
        m_HUD->hideOverlay();
        m_HUD->deleteLater();
    }
    m_HUD = nullptr;
}

void VEMStatisticsContentView::pushScreen(Screen *screen)
{
    NavigationController *navigation = m_parentView ? m_parentView->navigationController() : nullptr;
    if (!navigation) {
        qCWarning(lcStats) << "no navigation for" << screen->objectName();
        // Nothing else takes the screen when there is no navigation, so it is deleted here.
        delete screen;
        return;
    }
    navigation->pushViewController(screen, true);
}

namespace {
// Read once on the calling side and copied into the work functions, which then need nothing from
// AppMemoryData.
struct Vehicle
{
    QString terminalId;
    QString serverHost;
};

Vehicle currentVehicle()
{
    const std::optional<CarMsgEntity> car = AppMemoryData::sharedInstance().carMsg();
    // Without a car both strings are empty.
    return car ? Vehicle { car->TerminalID, car->DBHost } : Vehicle {};
}
} // namespace

// kept is empty only when the service gave no answer; otherwise it holds the rows that passed
// checkAlarm. infos is filled only when there are some rows, but fewer than maxAlarmRows.
struct VEMStatisticsContentView::AlarmOutcome
{
    std::optional<QList<QJsonObject>> kept;
    QList<AlarmInfoEntity> infos;
};

void VEMStatisticsContentView::runAlarmQuery(const QString &beginText, const QString &endText)
{
    m_alarmInfos.clear();
    const Vehicle vehicle = currentVehicle();
    // The group is read here and passed in, so the work calls the two-argument checkAlarm and
    // reads no settings.
    const bool standard
        = SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText();
    startOverlay()->showWhileExecuting(
        [vehicle, beginText, endText, standard]() {
            AlarmOutcome outcome;
            const std::optional<QJsonArray> answer = SynchronousOperation::sharedInstance().alarmInfoQuery(
                vehicle.terminalId, vehicle.serverHost, beginText, endText, -1);
            if (!answer)
                return outcome;
            QList<QJsonObject> kept;
            for (const QJsonValue &row : *answer) {
                if (row.isObject() && checkAlarm(row.toObject(), standard))
                    kept.append(row.toObject());
            }
            // Entities are built only when the count is one the result screen will be given.
            if (!kept.isEmpty() && kept.size() < maxAlarmRows) {
                outcome.infos.reserve(kept.size());
                for (const QJsonObject &row : std::as_const(kept))
                    outcome.infos.append(AlarmInfoEntity::initWithDictionary(row.toVariantMap()));
                // A stable sort by GPS time, so rows with equal or unparsable times keep the
                // service's order.
                std::stable_sort(outcome.infos.begin(), outcome.infos.end(),
                                 [](const AlarmInfoEntity &a, const AlarmInfoEntity &b) {
                                     return secondsOfTime(a.GPSTime) < secondsOfTime(b.GPSTime);
                                 });
            }
            outcome.kept = std::move(kept);
            return outcome;
        },
        [this](AlarmOutcome outcome) {
            m_alarmInfoArray = std::move(outcome.kept);
            m_alarmInfos = std::move(outcome.infos);
            // Too many rows or none leave the dialog open so the period can be changed; only a
            // missing answer or a shown result closes it.
            if (m_alarmInfoArray && m_alarmInfoArray->size() >= maxAlarmRows) {
                CommUtility::alert(alertTitle(), tr("数据超过1500，请缩小查找范围"));
                return;
            }
            if (m_alarmInfoArray && m_alarmInfoArray->isEmpty()) {
                CommUtility::alert(alertTitle(), tr("没有报警信息"));
                return;
            }
            close();
            if (!m_alarmInfoArray) {
                CommUtility::alert(alertTitle(), tr("查询超时"));
                return;
            }
            pushScreen(StatisticsRoutes::makeAlarmInfo(m_alarmInfos));
        });
}

void VEMStatisticsContentView::runMileageQuery(const QDateTime &begin, int days)
{
    m_rangArray.clear();
    const Vehicle vehicle = currentVehicle();
    startOverlay()->showWhileExecuting(
        [vehicle, begin, days]() {
            QList<RangeEntity> gathered;
            for (int i = 0; i < days; ++i) {
                // Day i is begin plus i days; e.g. three days ask for the begin date and the two
                // after it, each from 00:00:00 to 23:59:59.
                const QString day = begin.addSecs(qint64(i) * 86400).toString(dateFormat);
                const std::optional<QString> mileage = SynchronousOperation::sharedInstance().getRange(
                    vehicle.terminalId, vehicle.serverHost, day + QStringLiteral(" 00:00:00"),
                    day + QStringLiteral(" 23:59:59"));
                // One day without an answer discards the days already gathered.
                if (!mileage)
                    return QList<RangeEntity>();
                // Each mileage is kept as the text the service returned; VEMRangeView sums these
                // texts.
                gathered.append(RangeEntity { day, *mileage });
            }
            return gathered;
        },
        [this](QList<RangeEntity> gathered) {
            m_rangArray = std::move(gathered);
            close();
            // days is at least 1 once begin is not after end, so an empty list only comes from a
            // day with no answer.
            if (m_rangArray.isEmpty()) {
                CommUtility::alert(alertTitle(), tr("查询超时"));
                return;
            }
            auto *range = new VEMRangeView;
            range->setRangerData(m_rangArray);
            pushScreen(range);
        });
}

// answer is empty only when the service gave no answer; stops holds the object rows, sorted by
// their begin times.
struct VEMStatisticsContentView::StopOutcome
{
    std::optional<QJsonArray> answer;
    QList<StopRunResultEntity> stops;
};

void VEMStatisticsContentView::runStopQuery(const QString &beginText, const QString &endText)
{
    m_stopRuns.clear();
    const Vehicle vehicle = currentVehicle();
    startOverlay()->showWhileExecuting(
        [vehicle, beginText, endText]() {
            StopOutcome outcome;
            outcome.answer = SynchronousOperation::sharedInstance().getStop(vehicle.terminalId, vehicle.serverHost,
                                                                            beginText, endText);
            if (!outcome.answer)
                return outcome;
            for (const QJsonValue &row : std::as_const(*outcome.answer)) {
                if (row.isObject())
                    outcome.stops.append(StopRunResultEntity::initWithDictionary(row.toObject().toVariantMap()));
            }
            std::stable_sort(outcome.stops.begin(), outcome.stops.end(),
                             [](const StopRunResultEntity &a, const StopRunResultEntity &b) {
                                 return secondsOfTime(a.bTime) < secondsOfTime(b.bTime);
                             });
            return outcome;
        },
        [this](StopOutcome outcome) {
            m_stopArray = std::move(outcome.answer);
            m_stopRuns = std::move(outcome.stops);
            // Unlike the alarm query, both a missing answer and an empty period close the dialog
            // before the alert.
            close();
            if (!m_stopArray) {
                CommUtility::alert(alertTitle(), tr("查询超时"));
                return;
            }
            if (m_stopRuns.isEmpty()) {
                CommUtility::alert(alertTitle(), tr("该时间段没有停运信息"));
                return;
            }
            auto *stops = new VEMStopRuningView;
            stops->setStopRunData(m_stopRuns);
            pushScreen(stops);
        });
}

void VEMStatisticsContentView::runMediaQuery(int code, const QString &beginText, const QString &endText)
{
    m_multiMedias.reset();
    const Vehicle vehicle = currentVehicle();
    const bool oil = code == OilQuery;
    // The thresholds as shown when the query starts: the overlay takes every touch after.
    const QString resistance = thresholdText(m_textResistance);
    const QString speed = thresholdText(m_textSpeed);
    startOverlay()->showWhileExecuting(
        [vehicle, beginText, endText, oil, resistance, speed]() {
            const SynchronousOperation &service = SynchronousOperation::sharedInstance();
            // Oil passes the server after the times, together with both thresholds; media passes
            // the server second and the literal 1 before the times.
            return oil ? service.getFuelamountAndMileage(vehicle.terminalId, beginText, endText, vehicle.serverHost,
                                                         resistance, speed)
                       : service.getMultiMedia(vehicle.terminalId, vehicle.serverHost, QStringLiteral("1"), beginText,
                                               endText);
        },
        [this, oil, beginText, endText](std::optional<QJsonArray> answer) {
            // Both queries keep their answer in m_multiMedias.
            m_multiMedias = std::move(answer);
            close();
            if (!m_multiMedias) {
                CommUtility::alert(alertTitle(), tr("查询超时"));
                return;
            }
            if (m_multiMedias->isEmpty()) {
                CommUtility::alert(alertTitle(), oil ? tr("该时间段没有油量信息") : tr("该时间段没有多媒体信息"));
                return;
            }
            // Oil screens come from StatisticsRoutes and media builds VEMMediaStatisticsView
            // directly, both with the period texts that were sent.
            pushScreen(oil ? StatisticsRoutes::makeOilStatistics(*m_multiMedias, beginText, endText)
                           : new VEMMediaStatisticsView(*m_multiMedias, beginText, endText));
        });
}

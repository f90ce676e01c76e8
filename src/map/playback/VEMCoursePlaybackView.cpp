/*
 * Drives the vehicle track playback screen: a top panel picks a day and a start and end time, the
 * query fetches that period's track on a background thread, and a CoursePlayer then steps through
 * it while this view draws the line, the trace markers and the vehicle marker, moves the slider
 * and scrolls the track list. The view both commands the player (play, stop, jump, select row) and
 * answers its calls back (addLine, replaceVehicleMarker, followStep, playFinished). The period
 * lives in three labels and is mirrored into m_startDateString and m_endDateString, which the
 * query parses. m_settingSlider is raised around every slider change made in code, so only the
 * user's moves reach the player. The side list panel slides and fades on timed animations, and
 * after each move the shown vehicle or callout is brought clear of the controls that cover the
 * map.
 */
#include "map/playback/VEMCoursePlaybackView.h"

#include "common/ColorExtension.h"
#include "common/CommUtility.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/service/GetAddress.h"
#include "core/service/NetworkState.h"
#include "core/service/ServiceError.h"
#include "core/service/SynchronousOperation.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "map/CalloutAnnotationView.h"
#include "map/DetailAnnotation.h"
#include "map/LocationInfoCell.h"
#include "map/MapTypeLongPress.h"
#include "map/playback/CoursePlayCell.h"
#include "map/playback/CoursePlayListModel.h"
#include "map/playback/CourseTrackOverlay.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/IdleInhibitor.h"
#include "platform/Timer.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapAnnotationView.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {
// The period strings are built as the day, a space and the time, so periodFormat has to stay
// dayFormat and timeFormat joined by one space for the query to parse them.
const QString dayFormat = QStringLiteral("yyyy-MM-dd");
const QString timeFormat = QStringLiteral("HH:mm:ss");
const QString periodFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Hex RGB values given to ColorExtension::colorWithRGBHex for the text, the panel backgrounds and
// the tab text while pressed.
constexpr quint32 textRed = 0xCC0000;
constexpr quint32 panelBlue = 0x99DDF7;
constexpr quint32 tabPressed = 0x607B8B;
// The platform's yellow of the field being edited.
const QColor editingYellow(255, 204, 0);

// Which field the picker edits, one for the whole application.
int s_pickerField = 0;
// The period check's alert, one for the whole application.
QPointer<AlertView> s_periodAlert;

// Builds a style sheet with the color's #rrggbb name as the text colour and a transparent
// background; the label overload of paint uses it.
QString redStyle(const QColor &color)
{
    return QStringLiteral("color: %1; background: transparent;").arg(color.name());
}

// Restyles a button as flat bold 13 px text in the colour, turning white while pressed; every call
// replaces the whole style sheet.
void paint(QPushButton *button, const QColor &color)
{
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "font-weight: bold; font-size: 13px; }"
                                         "QPushButton:pressed { color: white; }")
                              .arg(color.name()));
}

void paint(QLabel *label, const QColor &color)
{
    label->setStyleSheet(redStyle(color));
}

// Key of the address cache. %f prints six decimals, so positions that differ only past the sixth
// share one key and one address: 31.2304161 and 31.2304159 both become "31.230416".
QString positionKey(const MapCoordinate &c)
{
    return QString::asprintf("%f#%f", c.latitude, c.longitude);
}

// A slider style that sets the value where the track is clicked.
class JumpingSliderStyle : public QProxyStyle
{
public:
    // A left click or drag sets the value at the pointer, and no button pages, so a click on the
    // groove jumps straight to that step.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        if (hint == SH_Slider_PageSetButtons)
            return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Carries the worker's result to the callback on the GUI thread: track is always set by the
// worker, error only when the service reported one.
struct Download
{
    std::shared_ptr<const CourseTrack> track;
    std::optional<ServiceError> error;
};
} // namespace

// 1 while the start time is edited, 2 for the end time, 3 for the day; 0 before any field was
// opened.
int VEMCoursePlaybackView::pickerField()
{
    return s_pickerField;
}

// The player exists from construction, before viewDidLoad builds the controls it will be given
// tracks and calls through.
VEMCoursePlaybackView::VEMCoursePlaybackView(QWidget *parent)
    : BaseMapViewController(parent)
    , m_player(new CoursePlayer(this, this))
{
    setObjectName(QStringLiteral("VEMCoursePlaybackView"));
    setTitle(tr("轨迹回放"));
    resize(ScreenMetrics::screenSize());
}

// The shared alert pointer is dropped only when the alert belongs to this view, so an alert shown
// for another view stays referenced.
VEMCoursePlaybackView::~VEMCoursePlaybackView()
{
    if (s_periodAlert && s_periodAlert->parent() == this)
        s_periodAlert = nullptr;
}

// The order matters: panelY reads the play button's place, so initPlayControlView has to run
// before addCourseDataSubView, and showOrHiddenProgressView needs the play controls and the slider
// already made.
void VEMCoursePlaybackView::viewDidLoad()
{
    BaseMapViewController::viewDidLoad();
    // m_listModel does not exist yet, so only the player and a fresh overlay get the empty track
    // here.
    setTrack(nullptr);
    m_longPress2 = new MapTypeLongPress(this, mapView(), MapTypeLongPress::Scope::Own);
    // The map goes to the top first; each control built afterwards raises itself above it.
    mapView()->raise();
    mapView()->installEventFilter(this);
    initPopInfoView();
    initPlayControlView();
    addCourseDataSubView();
    showOrHiddenProgressView(false);
    initDateTime();
    // What the map shows for the user is kept clear of these where they
    // show: the track panel counts by its list while the list is out, and by
    // its tab, which stays at the map's edge.
    for (QWidget *cover :
         std::initializer_list<QWidget *> { m_subbackground, m_hidenInfoTextButton, m_picker, m_playBtn, m_pauseBtn,
                                            m_pathSlider, m_tableContainer, m_leftLable, m_leftButton })
        addMapCover(cover);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Each observer handle is kept in m_observers; every notification is handled by the same
    // method a direct call would use.
    m_observers.push_back(center.addObserver(this, QLatin1String(NotificationNames::initDateTime),
                                             [this](const Notification &) { initDateTime(); }));
    m_observers.push_back(center.addObserver(this, QLatin1String(NotificationNames::hideDateTime),
                                             [this](const Notification &) { hideDateTime(); }));
    m_observers.push_back(center.addObserver(this, QLatin1String(NotificationNames::viewWillAppear),
                                             [this](const Notification &) { viewWillAppear(false); }));
    m_observers.push_back(center.addObserver(this, QLatin1String(NotificationNames::stopButtonAction),
                                             [this](const Notification &) { stopButtonAction(); }));
    m_observers.push_back(
        center.addObserver(this, QLatin1String(NotificationNames::online_state_change), [this](const Notification &n) {
            // The online flag comes loosely typed from userInfo's "isOnLine" entry and is read
            // through LooseValue::boolValue.
            updateOnLineState(LooseValue::boolValue(n.userInfo.value(QStringLiteral("isOnLine"))));
        }));
}

// ---- building the controls

void VEMCoursePlaybackView::initPopInfoView()
{
    // The top panel is laid out at fixed coordinates on a 320 wide strip of panelHeight at y 0;
    // movePanel later slides it up and back.
    const QColor red = ColorExtension::colorWithRGBHex(textRed);
    m_subbackground = new QWidget(this);
    m_subbackground->setObjectName(QStringLiteral("subbackground"));
    m_subbackground->setGeometry(0, 0, 320, int(panelHeight));
    m_subbackground->setAutoFillBackground(true);
    QPalette palette = m_subbackground->palette();
    palette.setColor(QPalette::Window, ColorExtension::colorWithRGBHex(panelBlue));
    m_subbackground->setPalette(palette);

    m_carInfoLabel = new QLabel(m_subbackground);
    m_carInfoLabel->setTextFormat(Qt::PlainText);
    m_carInfoLabel->setGeometry(10, 3, 300, 24);
    QFont bold17;
    bold17.setPixelSize(17);
    bold17.setBold(true);
    m_carInfoLabel->setFont(bold17);
    paint(m_carInfoLabel, red);

    m_selectDateButton = new QPushButton(tr("选择日期"), m_subbackground);
    m_selectDateButton->setGeometry(0, 28, 79, 28);
    connect(m_selectDateButton, &QPushButton::clicked, this, &VEMCoursePlaybackView::onSelectDate);
    m_selectDateLabel = new QLabel(m_subbackground);
    m_selectDateLabel->setTextFormat(Qt::PlainText);
    m_selectDateLabel->setGeometry(87, 32, 133, 21);
    // A release on this label or on the two time labels reaches eventFilter, which acts on it as
    // on the button beside it.
    m_selectDateLabel->installEventFilter(this);

    m_startButton = new QPushButton(tr("开始时间"), m_subbackground);
    m_startButton->setGeometry(0, 52, 79, 32);
    connect(m_startButton, &QPushButton::clicked, this, &VEMCoursePlaybackView::showTime1);
    m_endButton = new QPushButton(tr("结束时间"), m_subbackground);
    m_endButton->setGeometry(0, 75, 79, 32);
    connect(m_endButton, &QPushButton::clicked, this, &VEMCoursePlaybackView::showTime2);
    m_startTiemlbl = new QLabel(m_subbackground);
    m_startTiemlbl->setGeometry(87, 57, 133, 21);
    m_endTiemlbl = new QLabel(m_subbackground);
    m_endTiemlbl->setGeometry(87, 80, 133, 21);
    QFont bold13;
    bold13.setPixelSize(13);
    bold13.setBold(true);
    for (QLabel *label : { m_selectDateLabel, m_startTiemlbl, m_endTiemlbl }) {
        label->setFont(bold13);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->installEventFilter(this);
    }

    m_queryButton = new QPushButton(tr("查询"), m_subbackground);
    m_queryButton->setGeometry(232, 48, 76, 40);
    m_queryButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1; border-radius: 6px; "
                       "font-weight: bold; font-size: 15px; } QPushButton:pressed { color: white; background: %1; }")
            .arg(red.name()));
    connect(m_queryButton, &QPushButton::clicked, this, &VEMCoursePlaybackView::onQuery);
    paintPeriodControls(0);
    paint(m_selectDateButton, red);

    m_picker = new DatePicker(this);
    m_picker->setObjectName(QStringLiteral("picker"));
    // The picker sits directly under the panel and stays hidden until one of the field buttons
    // toggles it.
    m_picker->setGeometry(0, int(panelHeight), 320, 216);
    m_picker->setAutoFillBackground(true);
    m_picker->hide();
    connect(m_picker, &DatePicker::valueChanged, this, &VEMCoursePlaybackView::onDateChanged);
    // Escape puts it away as its button pressed again does: the values picked
    // stay, where going to the background puts the period back.
    m_picker->setDismissAction([this] { hiddenDatePicker(); });

    // The label is filled from m_carMsg at build time; updateOnLineState rewrites it when the
    // online state changes.
    const QString plate = m_carMsg.VehicleNO.toUpper();
    m_carInfoLabel->setText(
        tr("当前车辆：%1 (%2)").arg(plate, AppMemoryData::sharedInstance().isOnLine() ? tr("在线") : tr("不在线")));

    m_hidenInfoTextButton = new ImageButton(this);
    m_hidenInfoTextButton->setObjectName(QStringLiteral("hidenInfoTextButton"));
    m_hidenInfoTextButton->setImage(QStringLiteral("new_up.png"));
    // The tab that shows or hides the panel; movePanel keeps it panelHeight below the panel's top
    // edge.
    m_hidenInfoTextButton->setGeometry(145, 95, 40, 30);
    connect(m_hidenInfoTextButton, &ImageButton::clicked, this, &VEMCoursePlaybackView::showTextInfo);

    // The picker lies above the panel and the tab above both.
    m_subbackground->raise();
    m_picker->raise();
    m_hidenInfoTextButton->raise();
}

// The slider's range stays 0 to 0 until a download sets it from the track's size.
void VEMCoursePlaybackView::initPlayControlView()
{
    m_playBtn = new ImageButton(this);
    m_playBtn->setObjectName(QStringLiteral("playBtn"));
    setPlayImage(QStringLiteral("progress_start.png"));
    connect(m_playBtn, &ImageButton::clicked, this, &VEMCoursePlaybackView::playButtonAction);
    m_pauseBtn = new ImageButton(this);
    m_pauseBtn->setObjectName(QStringLiteral("pauseBtn"));
    m_pauseBtn->setImage(QStringLiteral("progress_stop.png"));
    connect(m_pauseBtn, &ImageButton::clicked, this, &VEMCoursePlaybackView::stopButtonAction);
    m_pathSlider = new QSlider(Qt::Horizontal, this);
    m_pathSlider->setObjectName(QStringLiteral("pathSlider"));
    // A jump happens when the thumb is let go, not while it moves.
    m_pathSlider->setTracking(false);
    m_pathSlider->setRange(0, 0);
    // A click on the track puts the handle there, as a touch on a phone's
    // slider does, rather than paging towards it.
    auto *clickStyle = new JumpingSliderStyle;
    // QWidget::setStyle does not take ownership of the style, so the view is made its parent to
    // delete it.
    clickStyle->setParent(this);
    m_pathSlider->setStyle(clickStyle);
    // Changes made in code wrap m_settingSlider and skip the player; with tracking off, a drag
    // reports its value only on release.
    connect(m_pathSlider, &QSlider::valueChanged, this, [this] {
        if (!m_settingSlider)
            sliderChage();
    });
    // The layout depends on height(), and resizeEvent runs it again.
    layoutPlayControls();
}

void VEMCoursePlaybackView::addCourseDataSubView()
{
    m_subView = new QWidget(this);
    m_subView->setObjectName(QStringLiteral("subView"));
    // The panel is 300 by 150 and starts at x -300, entirely off the left edge, with
    // m_panelTargetX matching.
    m_subView->setGeometry(-300, panelY(), 300, 150);
    m_panelTargetX = -300;

    auto *container = new QWidget(m_subView);
    container->setGeometry(0, 0, 250, 150);
    container->setGraphicsEffect(new QGraphicsOpacityEffect(container));
    m_tableContainer = container;
    m_tableTitleView = new QWidget(container);
    m_tableTitleView->setObjectName(QStringLiteral("playTableTitle"));
    m_tableTitleView->setGeometry(0, 0, 250, 25);
    m_tableTitleView->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 8px; "
                                                   "border-top-right-radius: 8px;")
                                        .arg(ColorExtension::colorWithRGBHex(panelBlue).name()));
    const QStringList titles { tr("时间"), tr("速度"), tr("方向") };
    // The three column widths add up to 112 + 70 + 68 = 250, the width of the list beneath them.
    const int widths[] = { 112, 70, 68 };
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        auto *title = new QLabel(titles.at(i), m_tableTitleView);
        title->setAlignment(Qt::AlignCenter);
        title->setGeometry(x, 0, widths[i], 25);
        title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px; color: black;"));
        x += widths[i];
    }

    // The model and the cell delegate are parented to the view, not to the list.
    m_listModel = new CoursePlayListModel(this);
    m_cell = new CoursePlayCell(this);
    m_playTableView = new QListView(container);
    m_playTableView->setObjectName(QStringLiteral("playTableView"));
    m_playTableView->setGeometry(0, 25, 250, 125);
    m_playTableView->setModel(m_listModel);
    m_playTableView->setItemDelegate(m_cell);
    // Rows of one height are laid out without asking each of them.
    m_playTableView->setUniformItemSizes(true);
    m_playTableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_playTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_playTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_playTableView->setFrameShape(QFrame::NoFrame);
    m_playTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_playTableView->setStyleSheet(
        QStringLiteral("QListView { background: %1; }").arg(ColorExtension::colorWithRGBHex(panelBlue).name()));
    // A click on a row goes to didSelectRow with only the row number.
    connect(m_playTableView, &QListView::clicked, this,
            [this](const QModelIndex &index) { didSelectRow(index.row()); });

    // The tab covers x 251 to 300 of the panel: the label from 251 and the arrow button from 276,
    // right of the 250 wide list.
    m_leftLable = new QLabel(tr("轨迹数据"), m_subView);
    m_leftLable->setGeometry(251, 45, 40, 60);
    m_leftLable->setWordWrap(true);
    QFont font14;
    font14.setPixelSize(14);
    m_leftLable->setFont(font14);
    paint(m_leftLable, ColorExtension::colorWithRGBHex(textRed));
    m_leftLable->installEventFilter(this);
    m_leftButton = new ImageButton(m_subView);
    m_leftButton->setBackgroundImage(QStringLiteral("new_left.png"));
    m_leftButton->setGeometry(276, 50, 25, 50);
    connect(m_leftButton, &ImageButton::clicked, this, [this] { showOrHidenTableView(true); });
    // The panel is only its list and its tab: the clear rest of its
    // rectangle leaves the map's zoom buttons beneath it in reach.
    m_subView->setMask(QRegion(container->geometry()) + QRegion(m_leftLable->geometry())
                       + QRegion(m_leftButton->geometry()));
    m_leftLable->setGraphicsEffect(new QGraphicsOpacityEffect(m_leftLable));
    m_leftButton->setGraphicsEffect(new QGraphicsOpacityEffect(m_leftButton));
    // A table alpha of 0 hides the list's container until showTableView fades it in.
    setTableAlpha(0);
    m_subView->raise();
}

// QRect::center of a 30 px button gives top + 14; the added 0.5 is its true middle. Before the
// button exists, height() - 25 stands in for it, matching a button top of height() - 40.
double VEMCoursePlaybackView::playMiddleY() const
{
    return m_playBtn ? m_playBtn->geometry().center().y() + 0.5 : height() - 25;
}

// The short screen's places of the slider and of the map's zoom buttons are
// those of a view laid out at the tall screen's size and then shrunk to the
// short one: what follows the bottom edge (the play and stop buttons) moves up
// with it, what is pinned to the top (the slider, the zoom buttons) keeps its
// place. Their offsets from the bottom edge come out shorter by the height the
// view loses: the slider beside the stop button, as on the tall screen, and
// the zoom buttons clear of the track panel's tab.
void VEMCoursePlaybackView::layoutPlayControls()
{
    // Nothing is laid out before initPlayControlView has run.
    if (!m_playBtn)
        return;
    const bool tall = ScreenMetrics::isIPhone5();
    // shrink is the height the short screen lacks against the tall one, and 0 on the tall screen.
    const int shrink = tall ? 0 : ScreenMetrics::tallScreen.height() - ScreenMetrics::shortScreen.height();
    const int top = height() - 40;
    m_playBtn->setGeometry(40, top, 30, 30);
    m_pauseBtn->setGeometry(m_playBtn->geometry().right() + 1 + 15, top, 30, 30);
    // On the short screen top - 95 + shrink puts the slider where the tall layout would, e.g. a
    // shrink of 88 gives top - 7, the tall screen's place.
    const int sliderTop = (tall ? top - 7 : top - 95) + shrink;
    // Play sits at x 40 to 69, stop 15 px further at 85 to 114, and the slider begins 5 px after
    // that at 120.
    QRect slider(m_pauseBtn->geometry().right() + 1 + 5, sliderTop, sliderWidth, 30);
    if (MapView *map = mapView()) {
        const int bottom = map->height();
        if (ImageButton *zoomIn = zoomInButton())
            zoomIn->move(zoomIn->x(), bottom - (tall ? 100 : 200) + shrink);
        if (ImageButton *zoomOut = zoomOutButton())
            zoomOut->move(zoomOut->x(), bottom - (tall ? 60 : 160) + shrink);
        // The zoom buttons' column reaches down beside the slider on both
        // screens: the slider ends short of it, so that its end and its
        // handle there are the slider's and not the minus button's.
        for (ImageButton *zoom : { zoomInButton(), zoomOutButton() }) {
            if (!zoom)
                continue;
            // The zoom button's rectangle is mapped into this view's coordinates so it can be
            // compared with the slider's.
            const QRect button(zoom->mapTo(this, QPoint(0, 0)), zoom->size());
            // Only a button overlapping the slider's rows cuts it, ending the slider sliderGap
            // pixels left of the button.
            if (button.top() <= slider.bottom() && button.bottom() >= slider.top())
                slider.setRight(std::min(slider.right(), button.left() - 1 - sliderGap));
        }
    }
    m_pathSlider->setGeometry(slider);
    m_playBtn->raise();
    m_pauseBtn->raise();
    m_pathSlider->raise();
    if (m_subView) {
        // A running slide is finished first: its step moves the panel to the y it captured, which
        // would otherwise overwrite the new panelY.
        if (m_panelAnimation)
            m_panelAnimation->finish();
        m_subView->move(m_subView->x(), panelY());
        m_subView->raise();
    }
}

void VEMCoursePlaybackView::resizeEvent(QResizeEvent *event)
{
    BaseMapViewController::resizeEvent(event);
    layoutPlayControls();
}

bool VEMCoursePlaybackView::eventFilter(QObject *watched, QEvent *event)
{
    // Releases on the watched labels act as clicks on their buttons; the event is still passed on
    // to the base filter.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_startTiemlbl)
            showTime1();
        else if (watched == m_endTiemlbl)
            showTime2();
        else if (watched == m_selectDateLabel)
            onSelectDate();
        else if (watched == m_leftLable)
            showOrHidenTableView(true);
    }
    if (watched == mapView() && event->type() == QEvent::MouseButtonPress) {
        // A press on an earlier position's marker selects it, as a press on
        // the vehicle's own marker does.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The press is consumed only when a trace marker was picked; any other press reaches the
        // map as usual.
        if (mouse->button() == Qt::LeftButton && pickTraceMarker(mouse->position()))
            return true;
    }
    return BaseMapViewController::eventFilter(watched, event);
}

// ---- appearing and the period

void VEMCoursePlaybackView::viewWillAppear(bool animated)
{
    BaseMapViewController::viewWillAppear(animated);
    // Notifications can call this before the view was shown, so the controls are made first.
    loadViewIfNeeded();
    // The slider and the player both go back to step 0 without the slider's change reaching the
    // player.
    m_settingSlider = true;
    m_pathSlider->setValue(0);
    m_settingSlider = false;
    m_player->setCurPlayIndex(0);
    // With a track loaded the list is put away but the tab fades in; with none the panel keeps its
    // alpha.
    hidenTableView(!pathData().isEmpty());
    m_listOffset = 0;
    m_playTableView->verticalScrollBar()->setValue(0);
    IdleInhibitor::setIdleTimerDisabled(true);
    hiddenDatePicker();
    movePanel(0, false);
    // Zoom, centre, period and map type are only set while the network is up; offline the screen
    // keeps what it had.
    if (NetworkState::isNetworkEnabled2()) {
        mapView()->setZoomLevel(initialZoomLevel);
        const AppMemoryData &memory = AppMemoryData::sharedInstance();
        // A saved latitude of exactly 0 counts as no saved position, and defaultCenter is used.
        if (memory.lastLatitude() == 0)
            mapView()->setCenterCoordinate(defaultCenter);
        else
            mapView()->setCenterCoordinate({ memory.lastLatitude(), memory.lastLongitude() });
        // After a successful download the last queried period comes back; otherwise today's
        // default period.
        if (memory.isDownload())
            restorePeriod();
        else
            initDateTime();
        mapView()->setMapType(MapView::Standard);
    }
}

void VEMCoursePlaybackView::viewDidAppear(bool animated)
{
    BaseMapViewController::viewDidAppear(animated);
    if (m_courseParentView && m_courseParentView->backBtn())
        m_courseParentView->backBtn()->show();
}

void VEMCoursePlaybackView::viewWillDisappear(bool animated)
{
    BaseMapViewController::viewWillDisappear(animated);
    removeAllAnnotationsAndOverlays();
}

void VEMCoursePlaybackView::viewDidDisappear(bool animated)
{
    BaseMapViewController::viewDidDisappear(animated);
    // The playing flag keeps its value: the main screen asks for it.
    m_player->suspend();
    removeAllAnnotationsAndOverlays();
}

// Reads the period onQuery saved before its last download and rebuilds both period strings from
// it.
void VEMCoursePlaybackView::restorePeriod()
{
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    m_selectDateLabel->setText(memory.lastDowDate());
    m_startTiemlbl->setText(memory.lastStartTime());
    m_endTiemlbl->setText(memory.lastEndTime());
    m_startDateString = QStringLiteral("%1 %2").arg(memory.lastDowDate(), memory.lastStartTime());
    m_endDateString = QStringLiteral("%1 %2").arg(memory.lastDowDate(), memory.lastEndTime());
}

// The default period runs from 08:00:00 today to the end of the current minute: at 14:37:12 the
// end label reads 14:37:59.
void VEMCoursePlaybackView::initDateTime()
{
    m_startTiemlbl->setText(QStringLiteral("08:00:00"));
    const QDateTime now = Clock::instance().now();
    m_selectDateLabel->setText(now.toString(dayFormat));
    m_endTiemlbl->setText(QStringLiteral("%1:59").arg(now.toString(QStringLiteral("HH:mm"))));
    m_startDateString = QStringLiteral("%1 %2").arg(m_selectDateLabel->text(), m_startTiemlbl->text());
    m_endDateString = QStringLiteral("%1 %2").arg(m_selectDateLabel->text(), m_endTiemlbl->text());
}

// Also called when the application goes to the background: unqueried edits are dropped and the
// saved or default period is put back.
void VEMCoursePlaybackView::hideDateTime()
{
    if (m_picker)
        m_picker->hide();
    if (!AppMemoryData::sharedInstance().isDownload())
        initDateTime();
    else
        restorePeriod();
}

// 1 marks the start time, 2 the end time and 3 the day in yellow; any other value paints all six
// controls red.
void VEMCoursePlaybackView::paintPeriodControls(int yellowField)
{
    const QColor red = ColorExtension::colorWithRGBHex(textRed);
    paint(m_startButton, yellowField == 1 ? editingYellow : red);
    paint(m_startTiemlbl, yellowField == 1 ? editingYellow : red);
    paint(m_endButton, yellowField == 2 ? editingYellow : red);
    paint(m_endTiemlbl, yellowField == 2 ? editingYellow : red);
    paint(m_selectDateButton, yellowField == 3 ? editingYellow : red);
    paint(m_selectDateLabel, yellowField == 3 ? editingYellow : red);
}

// The button toggles the picker, so pressing it while the picker is open for any field closes it,
// while still setting the field to 1.
void VEMCoursePlaybackView::showTime1()
{
    hidenTableView(false);
    m_picker->setVisible(m_picker->isHidden());
    s_pickerField = 1;
    m_picker->setMode(DatePicker::Mode::Time);
    if (m_picker->isVisible()) {
        m_picker->raise();
        const QTime t = QTime::fromString(m_startTiemlbl->text(), timeFormat);
        // A start label that does not parse as HH:mm:ss opens the picker at 08:00.
        m_picker->setDate(QDateTime(QDate::currentDate(), t.isValid() ? t : QTime(8, 0)), true);
    }
    paintPeriodControls(m_picker->isVisible() ? 1 : 0);
}

// Works as showTime1 for the end time, also falling back to 08:00 when the label does not parse.
void VEMCoursePlaybackView::showTime2()
{
    hidenTableView(false);
    m_picker->setVisible(m_picker->isHidden());
    s_pickerField = 2;
    m_picker->setMode(DatePicker::Mode::Time);
    if (m_picker->isVisible()) {
        m_picker->raise();
        const QTime t = QTime::fromString(m_endTiemlbl->text(), timeFormat);
        m_picker->setDate(QDateTime(QDate::currentDate(), t.isValid() ? t : QTime(8, 0)), true);
    }
    paintPeriodControls(m_picker->isVisible() ? 2 : 0);
}

// The day is set before the picker is toggled; a label that does not parse as yyyy-MM-dd opens it
// at the clock's current day.
void VEMCoursePlaybackView::onSelectDate()
{
    hidenTableView(false);
    m_picker->setMode(DatePicker::Mode::Date);
    const QDate day = QDate::fromString(m_selectDateLabel->text(), dayFormat);
    m_picker->setDate(QDateTime(day.isValid() ? day : Clock::instance().now().date(), QTime(0, 0)), true);
    s_pickerField = 3;
    m_picker->setVisible(m_picker->isHidden());
    if (m_picker->isVisible())
        m_picker->raise();
    paintPeriodControls(m_picker->isVisible() ? 3 : 0);
}

// Start times get :00 and end times :59, so the period covers whole minutes: picking 09:15 for the
// end gives 09:15:59.
void VEMCoursePlaybackView::onDateChanged(const QDateTime &value)
{
    if (s_pickerField == 1)
        m_startTiemlbl->setText(QStringLiteral("%1:00").arg(value.toString(QStringLiteral("HH:mm"))));
    else if (s_pickerField == 2)
        m_endTiemlbl->setText(QStringLiteral("%1:59").arg(value.toString(QStringLiteral("HH:mm"))));
    else if (s_pickerField == 3)
        m_selectDateLabel->setText(value.toString(dayFormat));
    // Both period strings are rebuilt on every change, whichever field was edited.
    m_startDateString = m_selectDateLabel->text() + QLatin1Char(' ') + m_startTiemlbl->text();
    m_endDateString = m_selectDateLabel->text() + QLatin1Char(' ') + m_endTiemlbl->text();
}

// Hides and repaints the fields only when the picker is showing.
void VEMCoursePlaybackView::hiddenDatePicker()
{
    if (m_picker && m_picker->isVisible()) {
        m_picker->hide();
        paintPeriodControls(0);
    }
}

// ---- the query and the download

void VEMCoursePlaybackView::onQuery()
{
    // Offline the button does nothing, not even close the picker.
    if (!NetworkState::isNetworkEnabled())
        return;
    if (m_picker)
        m_picker->hide();
    paintPeriodControls(0);
    // Playback stops and the map is cleared before anything else, so the old track is gone
    // whatever the result.
    stopButtonAction();
    removeAllAnnotationsAndOverlays();

    const QDateTime start = QDateTime::fromString(m_startDateString, periodFormat);
    const QDateTime end = QDateTime::fromString(m_endDateString, periodFormat);
    // The check runs only when both strings parse; an unparseable period skips it and goes to the
    // request as it is.
    if (start.isValid() && end.isValid() && start > end) {
        // The alert may outlive the view, so its callback checks the QPointer before resetting the
        // period to the defaults.
        QPointer<VEMCoursePlaybackView> self(this);
        s_periodAlert
            = AlertPresenter::shared().show(tr("温馨提示"), tr("开始时间大于结束时间了"), { tr("确认") }, [self](int) {
                  if (self)
                      self->initDateTime();
              });
        return;
    }

    // downloadFinished finds this overlay again through ProgressOverlay::find.
    auto *overlay = ProgressOverlay::showOn(this, tr("下载中..."));
    overlay->setRemoveFromParentOnHide(true);
    // The period is saved before the result arrives; restorePeriod reads it back when the view
    // reappears.
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setLastStartTime(m_startTiemlbl->text());
    memory.setLastEndTime(m_endTiemlbl->text());
    memory.setLastDowDate(m_selectDateLabel->text());

    // Everything the worker needs is copied out beforehand, so the background task reads nothing
    // of the view.
    const QString terminalId = m_carMsg.TerminalID;
    const QString host = m_carMsg.DBHost;
    const QString from = m_startDateString;
    const QString to = m_endDateString;
    // The zero-velocity setting is turned into an integer and then into its decimal text for the
    // request.
    const QString isZero = QString::number(
        int(LooseValue::intValue(SettingManager::sharedInstance().getCoursePlaybackZeroVelocityDownload())));
    runInBackground(
        this,
        [terminalId, host, from, to, isZero]() {
            ServiceError error;
            const std::optional<QJsonArray> answer = SynchronousOperation::sharedInstance().getListGpsWithTerminalID(
                terminalId, host, from, to, isZero, &error);
            Download result;
            // A failed call leaves no answer, which becomes an empty array and so an empty track:
            // the result's track is never null.
            result.track = std::make_shared<const CourseTrack>(CourseTrack::fromAnswer(answer.value_or(QJsonArray())));
            if (error.isSet())
                result.error = error;
            return result;
        },
        [this](Download result) {
            // The download flag is set only for a track with at least one step.
            AppMemoryData::sharedInstance().setIsDownload(!result.track->isEmpty());
            setTrack(result.track);
            downloadFinished(result.error);
        });
    // The play controls stay hidden during the download; downloadFinished shows them again only
    // for a non-empty track.
    showOrHiddenProgressView(false);
}

// A null track becomes an empty one, so the player, the overlay and the list model never hold
// null.
void VEMCoursePlaybackView::setTrack(std::shared_ptr<const CourseTrack> track)
{
    if (!track)
        track = std::make_shared<const CourseTrack>();
    // The old overlay leaves the map; the new one is added later by addLine or
    // replaceVehicleMarker when there is something to draw.
    if (m_trackOverlay)
        mapView()->removeOverlay(m_trackOverlay);
    m_player->setTrack(track);
    m_trackOverlay = std::make_shared<CourseTrackOverlay>(track);
    if (m_listModel)
        m_listModel->setTrack(track);
}

// Three outcomes: nothing with an error turns the overlay into a failure text hidden after
// failedHideMs; nothing without an error reports zero steps; a track is reported and the map
// centred on its first line point.
void VEMCoursePlaybackView::downloadFinished(const std::optional<ServiceError> &error)
{
    ProgressOverlay *overlay = ProgressOverlay::find(this);
    if (pathData().isEmpty()) {
        if (error) {
            if (overlay) {
                overlay->setMode(ProgressOverlay::Mode::Text);
                overlay->setLabelText(tr("下载失败"));
                overlay->hideOverlay(failedHideMs);
            }
        } else {
            showPlayFinishedView(true);
            if (overlay)
                overlay->hideOverlay();
        }
    } else {
        showPlayFinishedView(true);
        // The first step with a usable position: (0, 0) lies off the coast of Africa.
        const CourseTrack &track = pathData();
        if (!track.line().isEmpty())
            mapView()->setCenterCoordinate(track.at(track.stepOfLinePoint(0)).coordinate, true);
        if (overlay)
            overlay->hideOverlay();
    }
    showOrHiddenProgressView(!pathData().isEmpty());
}

// The timer starts on every call, but m_finishedView lets only the first call within the window
// report anything.
void VEMCoursePlaybackView::showPlayFinishedView(bool downloaded)
{
    // Every event clears the marker 1.5 s after itself, handled or not.
    Timer::singleShot(finishedClearMs, this, [this] { hiddenFinishedView(); });
    if (m_finishedView)
        return;
    m_finishedView = true;
    if (downloaded) {
        m_settingSlider = true;
        // The slider spans one value per step: 120 steps give 0 to 119, and an empty track still 0
        // to 0 through qMax.
        m_pathSlider->setRange(0, int(qMax<qsizetype>(0, pathData().size() - 1)));
        m_settingSlider = false;
        m_listModel->reload(qint64(m_player->curPlayIndex()));
        CommUtility::ToastNotification(tr("下载了%1个").arg(pathData().size()), this, false, false);
    } else {
        // This branch is the end of playback, which gives the user back the controls startPlaying
        // disabled.
        setPlayingControlsEnabled(true);
        CommUtility::ToastNotification(tr("播放完毕"), this, false, false);
        IdleInhibitor::setIdleTimerDisabled(true);
    }
    // Either way the top panel slides up out of sight.
    movePanel(-panelHeight, true);
}

void VEMCoursePlaybackView::hiddenFinishedView()
{
    m_finishedView = false;
}

void VEMCoursePlaybackView::showOrHiddenProgressView(bool show)
{
    m_playBtn->setVisible(show);
    m_pauseBtn->setVisible(show);
    if (show) {
        // Showing the controls also puts the list away, keeping its tab.
        showOrHidenTableView(false);
        m_pathSlider->show();
    } else {
        m_pathSlider->hide();
        // Hiding puts the slider back to 0 without moving the player.
        m_settingSlider = true;
        m_pathSlider->setValue(0);
        m_settingSlider = false;
    }
}

// ---- panels

void VEMCoursePlaybackView::movePanel(double y, bool animated)
{
    const int from = m_subbackground->y();
    const int to = int(y);
    auto step = [this, from, to](qreal progress) {
        // The place is rounded at each step from the start and end captured when the move began.
        const int at = int(std::lround(from + (to - from) * progress));
        m_subbackground->move(0, at);
        m_hidenInfoTextButton->move(m_hidenInfoTextButton->x(), at + int(panelHeight));
    };
    // Without animation, or with nowhere to go, the move lands at once; both ways end in
    // keepShownClear.
    if (animated && from != to) {
        TimedAnimation::run(m_subbackground, animationMs, step, [this] { keepShownClear(); });
    } else {
        step(1);
        keepShownClear();
    }
}

// An open callout takes precedence; otherwise the vehicle marker is kept clear, and only while it
// is on the map.
void VEMCoursePlaybackView::keepShownClear()
{
    if (!mapView() || !m_player)
        return;
    if (m_calloutAnnotation) {
        keepCalloutClear(m_calloutAnnotation);
        return;
    }
    const std::shared_ptr<DetailAnnotation> vehicle = m_player->oldAnnotation();
    if (vehicle && mapView()->containsAnnotation(vehicle))
        bringIntoUncoveredPart(vehicle->coordinate(), markerReach(*vehicle), false, true);
}

void VEMCoursePlaybackView::showTextInfo()
{
    // The panel cannot be pulled down while playing.
    if (m_player->isPlaying())
        return;
    // Only y 0 counts as shown; any other place, such as the -100 that play uses, brings the panel
    // back to 0.
    movePanel(m_subbackground->y() == 0 ? -panelHeight : 0, true);
}

void VEMCoursePlaybackView::updateOnLineState(bool isOnLine)
{
    m_carInfoLabel->setText(
        tr("当前车辆:%1 (%2)").arg(m_carMsg.VehicleNO.toUpper(), isOnLine ? tr("在线") : tr("不在线")));
}

void VEMCoursePlaybackView::setTableAlpha(double alpha)
{
    m_tableAlpha = alpha;
    applyPanelOpacity();
}

// The panel's own alpha is that of its tab; the title and the list show
// through both, theirs and the panel's.
void VEMCoursePlaybackView::applyPanelOpacity()
{
    m_subView->setVisible(m_subViewAlpha > 0);
    m_tableContainer->setVisible(m_tableAlpha > 0);
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_tableContainer->graphicsEffect()))
        effect->setOpacity(m_subViewAlpha * m_tableAlpha);
    for (QWidget *tab : { static_cast<QWidget *>(m_leftLable), static_cast<QWidget *>(m_leftButton) }) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(tab->graphicsEffect()))
            effect->setOpacity(m_subViewAlpha);
    }
}

// The panel's top is 190 above the play button's middle; its 150 px end 40 above it.
int VEMCoursePlaybackView::panelY() const
{
    return int(playMiddleY() - 190);
}

// Slides the panel to x over a second on the application's clock, fading the
// list and the panel to their alphas on the way.
void VEMCoursePlaybackView::slidePanel(int x, double tableAlpha, double panelAlpha)
{
    if (m_panelAnimation)
        m_panelAnimation->cancel();
    // The target is recorded at once so showOrHidenTableView sees the destination while the slide
    // runs.
    m_panelTargetX = x;
    const int fromX = m_subView->x();
    const double fromTable = m_tableAlpha;
    const double fromPanel = m_subViewAlpha;
    const int y = panelY();
    m_panelAnimation = TimedAnimation::run(
        m_subView, panelSlideMs,
        [=, this](qreal p) {
            m_subView->move(int(std::lround(fromX + (x - fromX) * p)), y);
            m_tableAlpha = fromTable + (tableAlpha - fromTable) * p;
            m_subViewAlpha = fromPanel + (panelAlpha - fromPanel) * p;
            applyPanelOpacity();
        },
        [this] { keepShownClear(); });
}

void VEMCoursePlaybackView::showOrHidenTableView(bool fromSender)
{
    // The tab text shows the pressed colour for 200 ms, then checkLeftLableTextColor paints it red
    // again.
    paint(m_leftLable, ColorExtension::colorWithRGBHex(tabPressed));
    Timer::singleShot(200, this, [this] { checkLeftLableTextColor(); });
    // Where the panel is going counts, also while it slides.
    if (fromSender && m_panelTargetX <= 0)
        showTableView();
    else
        hidenTableView(true);
}

void VEMCoursePlaybackView::checkLeftLableTextColor()
{
    paint(m_leftLable, ColorExtension::colorWithRGBHex(textRed));
}

void VEMCoursePlaybackView::showTableView()
{
    m_subView->raise();
    slidePanel(panelShownX, 0.8, 0.8);
    // The list is laid out before the saved offset is applied, since a hidden list was not laid
    // out and could not take it.
    m_playTableView->doItemsLayout();
    m_playTableView->verticalScrollBar()->setValue(m_listOffset);
}

void VEMCoursePlaybackView::hidenTableView(bool keepTab)
{
    // keepTab fades the tab to 0.8; otherwise the panel keeps its current alpha and only the list
    // fades out.
    slidePanel(panelHiddenX, 0, keepTab ? 0.8 : m_subViewAlpha);
}

// ---- the player

void VEMCoursePlaybackView::setPlayImage(const QString &name)
{
    // The current image's name is kept in m_playImageName as well as shown.
    m_playImageName = name;
    m_playBtn->setImage(name);
}

// Zoom, slider and list are off while playing, so the user cannot move the map or the position
// under the player.
void VEMCoursePlaybackView::setPlayingControlsEnabled(bool enabled)
{
    mapView()->setZoomEnabled(enabled);
    m_pathSlider->setEnabled(enabled);
    m_playTableView->setEnabled(enabled);
}

void VEMCoursePlaybackView::playButtonAction()
{
    // togglePlaying returns the new state: true means playing.
    if (m_player->togglePlaying()) {
        setPlayImage(QStringLiteral("progress_pause.png"));
        // With no timer yet, the start is queued to the event loop and rechecked there, so the
        // view being gone, a pause or an earlier start in the meantime prevents it.
        if (!m_player->timer()) {
            QPointer<VEMCoursePlaybackView> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && self->m_player->isPlaying() && !self->m_player->timer())
                        self->startPlaying();
                },
                Qt::QueuedConnection);
        }
        movePanel(-panelHeight, true);
    } else {
        // Pausing gives the controls back and shows the play image again.
        setPlayingControlsEnabled(true);
        setPlayImage(QStringLiteral("progress_start.png"));
        IdleInhibitor::setIdleTimerDisabled(true);
    }
}

void VEMCoursePlaybackView::startPlaying()
{
    IdleInhibitor::setIdleTimerDisabled(true);
    hiddenDatePicker();
    setPlayingControlsEnabled(false);
    // Playback always runs at zoom level 15.
    if (mapView()->zoomLevel() != 15)
        mapView()->setZoomLevel(15);
    m_player->start();
}

void VEMCoursePlaybackView::play()
{
    // Does nothing with an empty track or while the player's timer runs.
    if (pathData().isEmpty() || m_player->timer())
        return;
    m_player->start();
    movePanel(-100, true);
}

void VEMCoursePlaybackView::stopButtonAction()
{
    // Clears the map, puts the player back to its start, restores the controls and puts the slider
    // at 0 without reaching the player.
    removeAllAnnotationsAndOverlays();
    mapView()->setZoomEnabled(true);
    m_player->reset();
    m_pathSlider->setEnabled(true);
    m_playTableView->setEnabled(true);
    setPlayImage(QStringLiteral("progress_start.png"));
    m_player->clearCoursePlayTimer();
    m_settingSlider = true;
    m_pathSlider->setValue(0);
    m_settingSlider = false;
}

void VEMCoursePlaybackView::sliderChage()
{
    // The slider's value is the index of the step to jump to.
    const qint64 s = m_pathSlider->value();
    m_player->jumpTo(s);
}

void VEMCoursePlaybackView::didSelectRow(int row)
{
    // The selection is cleared so no row stays highlighted; the player decides what the row means.
    m_playTableView->clearSelection();
    m_player->selectRow(row);
}

void VEMCoursePlaybackView::changeView(qint64 k)
{
    m_player->changeView(k);
}

// ---- what the player asks of the screen

void VEMCoursePlaybackView::removeAllAnnotationsAndOverlays()
{
    // Before the map exists there is nothing to clear. The overlay's drawn content goes along with
    // the callout and picked marker references.
    if (!mapView())
        return;
    mapView()->removeAllAnnotations();
    mapView()->removeAllOverlays();
    if (m_trackOverlay)
        m_trackOverlay->clear();
    m_calloutAnnotation.reset();
    m_pickedMarker.reset();
}

void VEMCoursePlaybackView::addLine(int fromStep, int toStep)
{
    // The overlay is added to the map only once; update repaints the new segment.
    m_trackOverlay->addLine(fromStep, toStep);
    if (!mapView()->overlays().contains(m_trackOverlay))
        mapView()->addOverlay(m_trackOverlay);
    mapView()->update();
}

void VEMCoursePlaybackView::replaceVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle, int step)
{
    // The vehicle's marker leaves the map and a trace marker stays at its step.
    mapView()->removeAnnotation(vehicle);
    m_trackOverlay->addTraceMarker(step);
    if (!mapView()->overlays().contains(m_trackOverlay))
        mapView()->addOverlay(m_trackOverlay);
    mapView()->update();
}

void VEMCoursePlaybackView::addVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle)
{
    mapView()->addAnnotation(vehicle);
}

bool VEMCoursePlaybackView::showsVehicleAt(const CourseStep &step) const
{
    // The marker's reach is worked out from its image and direction, so the test needs no marker
    // on the map.
    return liesInUncoveredPart(step.coordinate, markerReach(CoursePlayer::vehicleImageName(step), step.direction));
}

void VEMCoursePlaybackView::centerOnVehicleAt(const CourseStep &step)
{
    bringIntoUncoveredPart(step.coordinate, markerReach(CoursePlayer::vehicleImageName(step), step.direction), true,
                           true);
}

void VEMCoursePlaybackView::followStep(int stepIndex, double listOffset)
{
    // The offset is kept as whole pixels, for showTableView to apply when the list is hidden.
    m_listOffset = int(listOffset);
    // A hidden list has no layout yet; it takes the offset when it is shown.
    if (m_playTableView->isVisible())
        m_playTableView->verticalScrollBar()->setValue(m_listOffset);
    m_listModel->reload(stepIndex);
    // The slider follows the step without sending a jump back to the player.
    m_settingSlider = true;
    m_pathSlider->setValue(stepIndex);
    m_settingSlider = false;
}

void VEMCoursePlaybackView::playbackPaused()
{
    setPlayImage(QStringLiteral("progress_start.png"));
}

void VEMCoursePlaybackView::playFinished()
{
    showPlayFinishedView(false);
}

// ---- markers and callouts

MapOverlayRendererPtr VEMCoursePlaybackView::rendererForOverlay(MapView *, const MapOverlayPtr &overlay)
{
    // Only the track overlay gets a renderer, a 2 px opaque blue line; any other overlay gets
    // none.
    if (auto track = std::dynamic_pointer_cast<CourseTrackOverlay>(overlay)) {
        auto renderer = std::make_shared<CourseTrackRenderer>(track);
        renderer->setLineWidth(2);
        renderer->setStrokeColor(QColor::fromRgbF(0, 0, 1, 1));
        return renderer;
    }
    return nullptr;
}

QString VEMCoursePlaybackView::calloutVehicleNO(const DetailAnnotation &) const
{
    // Every callout shows the same upper-cased plate, whatever the annotation.
    return m_carMsg.VehicleNO.toUpper();
}

QList<QWidget *> VEMCoursePlaybackView::passingCovers() const
{
    // The parent's alarm banner counts as a cover when it exists.
    if (QWidget *banner = m_courseParentView ? m_courseParentView->alarmBanner() : nullptr)
        return { banner };
    return {};
}

bool VEMCoursePlaybackView::pickTraceMarker(const QPointF &point)
{
    // Returning false leaves the press to the map.
    if (!m_trackOverlay || m_trackOverlay->traceMarkers().isEmpty())
        return false;
    // The vehicle's own marker lies on top.
    if (m_player->oldAnnotation()) {
        if (MapAnnotationView *view = mapView()->viewForAnnotation(m_player->oldAnnotation())) {
            if (view->isVisible() && view->geometry().contains(point.toPoint()))
                return false;
        }
    }
    // 10 is the tolerance around the press; a negative step means no trace marker there.
    const int step = m_trackOverlay->traceMarkerAt(mapView()->viewport(), point, 10);
    if (step < 0)
        return false;
    const CourseStep &s = pathData().at(step);
    // One picked marker at a time: the previous one is removed first.
    if (m_pickedMarker)
        mapView()->removeAnnotation(m_pickedMarker);
    auto marker = std::make_shared<DetailAnnotation>();
    marker->setCoordinate(s.coordinate);
    marker->setGPSTime(s.gpsTime);
    marker->setSpeed(s.speed);
    marker->setDirection(s.direction);
    marker->setImageName(QStringLiteral("location_marker.png"));
    m_pickedMarker = marker;
    mapView()->addAnnotation(marker);
    // Selecting the new marker makes the map call didSelectAnnotationView, which builds its
    // callout.
    mapView()->selectAnnotation(marker, true);
    return true;
}

void VEMCoursePlaybackView::didSelectAnnotationView(MapView *map, MapAnnotationView *view)
{
    const auto point = std::dynamic_pointer_cast<DetailAnnotation>(view->annotation());
    // Annotations that are not DetailAnnotation show no callout.
    if (!point) {
        view->setCanShowCallout(false);
        return;
    }
    // The callout's own annotation is marked for detail and selecting it builds nothing further.
    if (point->isForDetail())
        return;
    const MapCoordinate c = point->coordinate();
    const QString key = positionKey(c);
    // A cached address is used at once; otherwise it is looked up in the background, passing
    // longitude before latitude.
    if (address_.contains(key)) {
        point->setAddress(address_.value(key));
    } else {
        const QString lat = QString::asprintf("%f", c.latitude);
        const QString lon = QString::asprintf("%f", c.longitude);
        QPointer<VEMCoursePlaybackView> self(this);
        std::weak_ptr<DetailAnnotation> weakPoint = point;
        runInBackground(
            this, [lat, lon]() { return GetAddress::addressOf(lon, lat); },
            [this, key, c, weakPoint](QString address) {
                // The address is cached even if the marker is gone, and shown in the callout only
                // while it still stands at the same position.
                address_.insert(key, address);
                if (const auto p = weakPoint.lock())
                    p->setAddress(address);
                if (m_calloutAnnotation && m_calloutAnnotation->coordinate() == c) {
                    m_calloutAnnotation->setAddress(address);
                    if (m_calloutView && m_calloutView->busInfoView())
                        m_calloutView->busInfoView()->addressLabel()->setText(tr("地址:%1").arg(address));
                }
            });
    }
    // A new callout is built only when none exists or it stands elsewhere; selecting the same
    // place again keeps it.
    if (!m_calloutAnnotation || m_calloutAnnotation->coordinate() != c) {
        if (m_calloutAnnotation)
            map->removeAnnotation(m_calloutAnnotation);
        auto callout = std::make_shared<DetailAnnotation>();
        callout->setGPSTime(point->GPSTime());
        callout->setCoordinate(c);
        callout->setSpeed(point->speed());
        callout->setDirection(point->direction());
        // Before the lookup returns this address may be empty; the callback fills it in.
        callout->setAddress(point->address());
        callout->setIsForDetail(true);
        m_calloutAnnotation = callout;
        map->addAnnotation(callout);
        // m_calloutView is null when the map's view for the callout is not a
        // CalloutAnnotationView.
        m_calloutView = qobject_cast<CalloutAnnotationView *>(map->viewForAnnotation(callout));
        // The map moves just enough for the whole bubble, and the marker
        // under it, to lie clear of the panel and the buttons.
        bringIntoUncoveredPart(c, calloutReach(callout, point.get()), false, true);
    }
}

void VEMCoursePlaybackView::didDeselectAnnotationView(MapView *map, MapAnnotationView *view)
{
    // Deselecting the callout itself keeps it; deselecting any other marker, or a null view,
    // removes it.
    const auto point = std::dynamic_pointer_cast<DetailAnnotation>(view ? view->annotation() : nullptr);
    if (point && point->isForDetail())
        return;
    if (m_calloutAnnotation) {
        map->removeAnnotation(m_calloutAnnotation);
        m_calloutAnnotation.reset();
    }
}

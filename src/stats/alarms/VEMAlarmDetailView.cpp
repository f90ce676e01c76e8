/*
 * Shows one alarm on a map screen. setData corrects the alarm's position and centres the map on it
 * with a single marker. It then fills the panel labels, starts an address lookup and marks the
 * alarm read. It loads the view first, so it may be called before the screen is shown.
 * viewWillAppear runs setData again for the held alarm, so each appearance repeats the lookup and
 * the read mark; lookups are numbered so that only the newest answer reaches the labels.
 */
#include "stats/alarms/VEMAlarmDetailView.h"

#include "common/BackButton.h"
#include "common/ColorExtension.h"
#include "common/CommUtility.h"
#include "common/NavigaTitleView.h"
#include "core/geo/MapAdjustClass.h"
#include "core/manager/AlarmManager.h"
#include "core/service/GetAddress.h"
#include "core/util/LooseValue.h"
#include "map/CharWrapLabel.h"
#include "map/MapTypeLongPress.h"
#include "platform/Background.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/MapAnnotationView.h"
#include "platform/ui/MapPointAnnotation.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"

#include <QLabel>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {
constexpr unsigned loadedPanelColour = 0x9EC8ED;
constexpr unsigned shownPanelColour = 0x99DDF7;
constexpr unsigned labelColour = 0x0E74C1;
constexpr double panelAlpha = 0.7;

// The panel's colour at 70 % over the map; its labels stay opaque, so that
// they read over any tile.
class TranslucentPanel : public QWidget
{
public:
    explicit TranslucentPanel(QWidget *parent)
        : QWidget(parent)
    { }
    void setColour(const QColor &colour)
    {
        m_colour = colour;
        // Any alpha the caller passes is overwritten, so every colour set here is drawn at the
        // same translucency.
        m_colour.setAlphaF(panelAlpha);
        update();
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour);
    }

private:
    QColor m_colour;
};

QLabel *panelLabel(QWidget *panel, const QRect &frame, bool wraps)
{
    QLabel *label = wraps ? new CharWrapLabel(panel) : new QLabel(panel);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    label->setFont(SystemFont::ofSize(13));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(labelColour));
    label->setPalette(palette);
    return label;
}
} // namespace

VEMAlarmDetailView::VEMAlarmDetailView(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMAlarmDetailView"));
    setTitle(QStringLiteral("Quonda北斗"));
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

VEMAlarmDetailView::~VEMAlarmDetailView()
{
    // A map still sliding to the alarm lays its annotations out once more
    // when it goes; by then this screen can make no views for it.
    if (m_alarmMapView) {
        m_alarmMapView->setDelegate(nullptr);
        m_alarmMapView->removeAllAnnotations();
    }
}

void VEMAlarmDetailView::viewDidLoad()
{
    m_alarmMapView = new MapView(this);
    // The map fills the whole screen and resizeEvent keeps it so; the panel lies over the map's
    // top.
    m_alarmMapView->setGeometry(rect());
    m_alarmMapView->setDelegate(this);
    m_alarmMapView->setZoomLevel(zoomLevel);
    m_alarmMapView->setZoomEnabled(true);
    m_alarmMapView->setScrollEnabled(true);
    m_alarmMapView->setShowsScale(false);
    m_alarmMapView->setShowsUserLocation(false);

    m_longPress = new MapTypeLongPress(this, m_alarmMapView, MapTypeLongPress::Scope::Own);

    auto *panel = new TranslucentPanel(this);
    panel->setObjectName(QStringLiteral("subBackgroundView"));
    // The labels sit at y 3, 22, 41, 60 and 79, each 19 high, and the address follows at 98 with a
    // height of 40; together they end at 138, inside the panel's 141.
    panel->setGeometry(0, 0, 320, panelHeight);
    panel->setColour(ColorExtension::colorWithRGBHex(loadedPanelColour));
    m_subBackgroundView = panel;
    m_alarmCarLabel = panelLabel(panel, QRect(10, 3, 300, 19), false);
    m_alarmContentLabel = panelLabel(panel, QRect(10, 22, 300, 19), true);
    m_alarmTimeLabel = panelLabel(panel, QRect(10, 41, 300, 19), false);
    m_alarmSpeedLabel = panelLabel(panel, QRect(10, 60, 300, 19), false);
    m_alarmLocation = panelLabel(panel, QRect(10, 79, 300, 19), false);
    // Addresses run long: the rest of the panel is theirs.
    m_alarmAddressLabel = panelLabel(panel, QRect(10, 98, 300, 40), true);
    m_alarmAddressLabel->setText(tr("报警位置:"));
    // Raised so the panel stays above the map and anything added before it.
    panel->raise();

    m_textInfoButton = new ImageButton(this);
    m_textInfoButton->setObjectName(QStringLiteral("textInfoButton"));
    // The button sits right under the panel, centred on the 320-wide screen (140 + 40 / 2 = 160),
    // and showTextInfo moves it together with the panel.
    m_textInfoButton->setGeometry(140, panelHeight, 40, 30);
    m_textInfoButton->setImage(QStringLiteral("new_up.png"));
    m_textInfoButton->setBackgroundColor(Qt::transparent);
    connect(m_textInfoButton, &ImageButton::clicked, this, &VEMAlarmDetailView::showTextInfo);
    // The panel starts shown, so the first tap slides it up.
    m_isHiddenSubView = false;
}

void VEMAlarmDetailView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    if (m_alarmMapView)
        m_alarmMapView->setGeometry(rect());
}

void VEMAlarmDetailView::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    // The back button is set again on each appearance.
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    // The panel is built in the loaded colour and switches to the shown colour each time the
    // screen appears.
    setPanelColour(shownPanelColour);
    // Showing the held alarm again refreshes the labels, the marker and the lookup; this happens
    // only for an alarm that CommUtility::isAlarm accepts.
    if (CommUtility::isAlarm(m_data.get()))
        setData(m_data);
}

void VEMAlarmDetailView::setPanelColour(unsigned rgb)
{
    // m_subBackgroundView is only ever set to a TranslucentPanel, so the cast holds; before
    // viewDidLoad it is null and nothing changes.
    if (auto *panel = static_cast<TranslucentPanel *>(m_subBackgroundView))
        panel->setColour(ColorExtension::colorWithRGBHex(rgb));
}

void VEMAlarmDetailView::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

int VEMAlarmDetailView::wholeSpeed(float speed)
{
    if (!std::isfinite(speed))
        return 0;
    // Floor, not truncation: 36.9 gives 36 and -0.5 gives -1. Values beyond int clamp, so 3e10
    // gives the int maximum.
    const double down = std::floor(double(speed));
    if (down >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (down <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(down);
}

void VEMAlarmDetailView::setData(const AlarmPtr &alarm)
{
    // The alarm is held even when null, which replaces what viewWillAppear would show again; a
    // null alarm changes no label.
    m_data = alarm;
    if (!alarm)
        return;
    // Makes sure the map and labels exist when the caller has not shown the screen yet, as the
    // alarm list does before pushing.
    loadViewIfNeeded();

    const double rawLatitude = alarm->latitude;
    const double rawLongitude = alarm->longitude;
    // The third argument picks the result: 0 gives the longitude and 1 the latitude. A result of 0
    // is taken as no correction, and the raw value is kept.
    double longitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(rawLatitude, rawLongitude, 0);
    double latitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(rawLatitude, rawLongitude, 1);
    if (longitude == 0)
        longitude = rawLongitude;
    if (latitude == 0)
        latitude = rawLatitude;
    const MapCoordinate at { latitude, longitude };
    // The marker, the coordinate text and the lookup below all use this corrected position, so
    // they agree.
    m_alarmMapView->setCenterCoordinate(at, true);

    m_alarmCarLabel->setText(tr("报警车辆:%1").arg(alarm->vehicle));
    m_alarmContentLabel->setText(tr("报警类型:%1").arg(alarm->content));
    // Reset to the bare caption so a previous alarm's address is not shown while the new lookup
    // runs.
    m_alarmAddressLabel->setText(tr("报警位置:"));
    const QString date
        = alarm->date.isValid() ? alarm->date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    m_alarmTimeLabel->setText(tr("报警时间:%1").arg(date));
    m_alarmSpeedLabel->setText(tr("报警速度:%1公里/小时").arg(wholeSpeed(alarm->speed)));

    // The map is cleared first, so only this alarm's marker stays when setData runs again.
    m_alarmMapView->removeAllAnnotations();
    m_alarmMapView->addAnnotation(std::make_shared<MapPointAnnotation>(at));

    lookUpAddress(latitude, longitude);
    // The read mark does not wait for the lookup; it is written as soon as the labels are filled.
    markRead(alarm);
}

void VEMAlarmDetailView::lookUpAddress(double latitude, double longitude)
{
    // Each lookup takes the next number. With alarm A as 1 and alarm B as 2, A's late answer
    // compares 1 with 2 and is dropped.
    const int generation = ++m_lookupGeneration;
    // The texts are made once and captured, so the coordinates shown are exactly those sent to the
    // lookup.
    const QString longitudeText = LooseValue::formatF(longitude);
    const QString latitudeText = LooseValue::formatF(latitude);
    runInBackground(
        this, [longitudeText, latitudeText] { return GetAddress::addressOf(longitudeText, latitudeText); },
        [this, generation, longitudeText, latitudeText](const QString &address) {
            // Stale answers are counted too, so lookupsAnswered reaches lookupsStarted once every
            // lookup has returned.
            ++m_lookupsAnswered;
            // An older alarm's answer that comes late must not label the newer one.
            if (generation != m_lookupGeneration)
                return;
            m_alarmLocation->setText(tr("经度:%1  纬度:%2").arg(longitudeText, latitudeText));
            m_alarmAddressLabel->setText(tr("报警位置:%1").arg(address));
        });
}

void VEMAlarmDetailView::markRead(const AlarmPtr &alarm)
{
    // The state is set on the alarm object itself, so any list holding the same pointer paints it
    // as read; this also happens for an alarm outside the archive.
    alarm->state = 1;
    AlarmManager &archive = AlarmManager::globalAlarmManager();
    const qsizetype index = archive.getAlarmIndex(alarm);
    // An alarm the archive does not hold (a row of the alarm query) is shown
    // but never written into it.
    if (index < 0)
        return;
    // Writes the updated alarm back at its own position in the archive.
    archive.replaceAlarm(alarm, index);
}

void VEMAlarmDetailView::showTextInfo()
{
    m_isHiddenSubView = !m_isHiddenSubView;
    // Starting from the panel's current y lets a tap during a slide reverse from wherever the
    // panel is.
    const int fromY = m_subBackgroundView->y();
    const int toY = m_isHiddenSubView ? -panelHeight : 0;
    TimedAnimation::run(this, slideMs, [this, fromY, toY](qreal progress) {
        // Example: halfway from 0 to -141 gives -70.5, which lround rounds to -71.
        const int y = int(std::lround(fromY + (toY - fromY) * progress));
        m_subBackgroundView->move(0, y);
        // The button follows at y + 141, so when the panel is hidden the button rests at the top
        // edge.
        m_textInfoButton->move(m_textInfoButton->x(), y + panelHeight);
    });
}

MapAnnotationView *VEMAlarmDetailView::viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation)
{
    // A pooled view is reused with only its annotation swapped; its image and flags remain from
    // when it was made.
    MapAnnotationView *view = mapView->dequeueReusableAnnotationView(QLatin1String(reuseIdentifier));
    if (view) {
        view->setAnnotation(annotation);
        return view;
    }
    view = new MapAnnotationView(annotation, QLatin1String(reuseIdentifier));
    view->setImage(Images::pixmap(QLatin1String(markerImage)));
    view->setCanShowCallout(false);
    view->setDraggable(true);
    return view;
}

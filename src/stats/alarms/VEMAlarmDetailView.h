#pragma once

#include "core/entities/Alarm.h"
#include "platform/ui/MapViewDelegate.h"
#include "platform/ui/Screen.h"

#include <QPointer>

class ImageButton;
class MapTypeLongPress;
class MapView;
class QLabel;
class QWidget;

// One alarm on a map: the vehicle marker at the alarm's corrected position,
// a panel with the vehicle, the alarm text, time, speed, the coordinates and
// the looked-up address (the panel slides away under its button), and the
// map-type long press of its own. Showing an alarm marks it read in the
// archive; an alarm that is not archived (one opened from the alarm query)
// leaves the archive as it is. Main thread only; the address lookup runs on
// a worker and only the newest lookup's answer is shown.
class VEMAlarmDetailView : public Screen, public MapViewDelegate
{
    Q_OBJECT
public:
    static constexpr double zoomLevel = 18;
    static constexpr int panelHeight = 141;
    static constexpr int slideMs = 800;
    static constexpr char reuseIdentifier[] = "reuse_identifier";
    static constexpr char markerImage[] = "map_car_4.png";

    explicit VEMAlarmDetailView(QWidget *parent = nullptr);
    ~VEMAlarmDetailView() override;

    // Shows an alarm (loading the view first when needed) and marks it read.
    void setData(const AlarmPtr &alarm);
    AlarmPtr data() const { return m_data; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void onBack();
    // The panel button: slides the panel away or back.
    void showTextInfo();
    bool isHiddenSubView() const { return m_isHiddenSubView; }

    MapView *alarmMapView() const { return m_alarmMapView; }
    MapTypeLongPress *longPress() const { return m_longPress; }
    QWidget *subBackgroundView() const { return m_subBackgroundView; }
    ImageButton *textInfoButton() const { return m_textInfoButton; }
    QLabel *alarmCarLabel() const { return m_alarmCarLabel; }
    QLabel *alarmContentLabel() const { return m_alarmContentLabel; }
    QLabel *alarmAddressLabel() const { return m_alarmAddressLabel; }
    QLabel *alarmLocation() const { return m_alarmLocation; }
    QLabel *alarmSpeedLabel() const { return m_alarmSpeedLabel; }
    QLabel *alarmTimeLabel() const { return m_alarmTimeLabel; }
    // Lookups started and answered (tests wait for the newest).
    int lookupsStarted() const { return m_lookupGeneration; }
    int lookupsAnswered() const { return m_lookupsAnswered; }

    // The whole km/h below the speed (a speed that is no number reads 0).
    static int wholeSpeed(float speed);

    MapAnnotationView *viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lookUpAddress(double latitude, double longitude);
    void markRead(const AlarmPtr &alarm);
    void setPanelColour(unsigned rgb);

    AlarmPtr m_data;
    MapView *m_alarmMapView = nullptr;
    MapTypeLongPress *m_longPress = nullptr;
    QWidget *m_subBackgroundView = nullptr;
    ImageButton *m_textInfoButton = nullptr;
    QLabel *m_alarmCarLabel = nullptr;
    QLabel *m_alarmContentLabel = nullptr;
    QLabel *m_alarmAddressLabel = nullptr;
    QLabel *m_alarmLocation = nullptr;
    QLabel *m_alarmSpeedLabel = nullptr;
    QLabel *m_alarmTimeLabel = nullptr;
    bool m_isHiddenSubView = false;
    int m_lookupGeneration = 0;
    int m_lookupsAnswered = 0;
};

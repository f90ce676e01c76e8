#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/entities/LocationData.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/NotificationCenter.h"
#include "map/BaseMapViewController.h"
#include "map/DetailAnnotation.h"
#include "platform/PhoneLocationSource.h"
#include "platform/ui/TimedAnimation.h"
#include "session/vehicle/RealtimeTab.h"

#include <QGeoCoordinate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CalloutAnnotationView;
class ImageButton;
class MapTypeLongPress;
class PositionAnnotation;
class QLabel;
class TracePolyline;
class Timer;
class VehicleTabHost;

// The first tab of an open vehicle: a map of where the vehicle is now. It
// starts at the last position the web service knows, then follows the
// positions the vehicle screen hands over while the vehicle is online, and
// keeps an information panel (vehicle and online state, speed, address,
// time). A long press switches between the standard and the satellite map.
//
// Two display modes, chosen on the More tab at each appearance:
//  - trace mode (0): the vehicle's trace since the tab was last shown, as
//    markers and, when the playback setting asks for lines, a blue line;
//  - tracking mode (any other value): the phone's own position ("start.png")
//    and the vehicle's last one ("end.png"), with three buttons that centre the
//    map on both, on the phone or on the vehicle. The phone's position is asked
//    for only while the tab is on display.
//
// The vehicle screen runs the tab's appearance steps as a tab bar does: when
// the tab is chosen or left, and when the vehicle screen itself appears or is
// covered. A frame handed over before the tab has loaded is kept and drawn
// when it loads.
//
// Blocking calls (the last position, address lookups) run on workers; their
// results are taken in only while the tab is still on display and the position
// they were asked for is still the current one. Main thread only.
class VEMRealTimePositionView : public BaseMapViewController, public RealtimeTab
{
    Q_OBJECT
public:
    // Frames the tab sets itself.
    static constexpr QRect panelShownFrame { 0, 0, 320, 91 };
    static constexpr QRect panelHiddenFrame { 0, -91, 320, 91 };
    static constexpr QRect hideButtonFrame { 145, 95, 40, 30 };
    static constexpr int panelAnimationMs = 800;
    // Tracking mode: the zoom level of a centring on one marker, and the
    // period of the redraw flag.
    static constexpr double singleMarkerZoomLevel = 15;
    static constexpr int uploadTrackIntervalMs = 10000;
    static constexpr int centringButtonSize = 40;

    enum ChooseButton {
        ChooseBoth = 0,
        ChooseStart = 1,
        ChooseDestination = 2,
    };

    explicit VEMRealTimePositionView(QWidget *parent = nullptr);
    ~VEMRealTimePositionView() override;

    // The position key of a corrected position: "%f#%f" of latitude and longitude.
    static QString positionKey(const MapCoordinate &coordinate);
    // The address of a corrected position from the two lookup services
    // (blocking: workers only); empty when neither knows it.
    static QString lookUpAddress(const MapCoordinate &coordinate);

    // Set-up by the vehicle screen, before the tab loads.
    const CarMsgEntity &carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }
    bool isOnLine() const { return m_isOnLine; }
    void setIsOnLine(bool isOnLine) { m_isOnLine = isOnLine; }
    VehicleTabHost *realTimeParentView() const { return m_realTimeParentView; }
    void setRealTimeParentView(VehicleTabHost *host) { m_realTimeParentView = host; }

    // RealtimeTab: the vehicle screen hands over each position frame and then
    // the last address the status tab looked up. A second address without a
    // new frame in between is the late address of that same frame: it only
    // relabels the current position.
    void setData(const TerminalFrame &frame) override;
    void refreshWithAddress(const QString &address) override;
    void focus() override;

    // Asks the vehicle for its position while it is online.
    void sendPositionInfo();
    // Forgets the trace and its markers.
    void resetTrace();

    // Screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Map delegate.
    MapAnnotationView *viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation) override;
    MapOverlayRendererPtr rendererForOverlay(MapView *mapView, const MapOverlayPtr &overlay) override;
    void didSelectAnnotationView(MapView *mapView, MapAnnotationView *view) override;
    void didDeselectAnnotationView(MapView *mapView, MapAnnotationView *view) override;

    // The last position from the web service, on a worker; its answer is
    // taken in by lastPositionThread and goPosition.
    void getLastDic();
    void lastPositionThread();
    // Puts the vehicle's marker on the map (not in tracking mode while the
    // vehicle is online).
    void addAnnotation(double latitude, double longitude, const QString &time, const QString &speed);
    // Draws the trace: its markers and, with the line setting, its line.
    void lastLine();

    // The information panel.
    void showTextInfoRealTime();
    void hiddenSubView();
    void showSubView();
    void updateRealtimeOnLineState(bool isOnLine);

    // Tracking mode.
    void goPosition();
    void getCurPosition();
    // Draws the phone (a WGS-84 position) and the vehicle.
    void showLocation(const QGeoCoordinate &phone);
    void allButtonAction();
    void allButtonAction2();
    void startButtonAction();
    void destinationButtonAction();
    void hiddenButton();
    void showButton();
    void updateChooseButton();
    void uploadTrackState();

    // State, for the vehicle screen and tests.
    const std::optional<TerminalFrame> &data() const { return m_data; }
    std::optional<QVariantMap> realTimeDic() const { return m_realTimeDic; }
    const QList<LocationData> &traceLocationDatas() const { return m_traceLocationDatas; }
    const QHash<QString, std::shared_ptr<DetailAnnotation>> &detailAnnotations() const { return m_detailAnnotations; }
    const QHash<QString, QString> &addressCache() const { return m_address; }
    MapCoordinate location() const { return m_location; }
    std::shared_ptr<DetailAnnotation> calloutAnnotation() const { return m_calloutAnnotation; }
    std::shared_ptr<PositionAnnotation> positionAnnotation() const { return m_positionAnnotation; }
    int isShowPosition() const { return m_isShowPosition; }
    bool isTrackingMode() const { return m_isShowPosition != 0; }
    bool isLeaveView() const { return m_isLeaveView; }
    bool isBackGroup() const { return m_isBackGroup; }
    bool isFirstIn() const { return m_isFirstIn; }
    MapTypeLongPress *mapTypeLongPress() const { return m_mapTypeLongPress; }
    QWidget *subbackgroundView() const { return m_subbackgroundView; }
    QLabel *currentVehicleLabel() const { return m_currentVehicleLabel; }
    QLabel *currentVelocityLabel() const { return m_currentVelocityLabel; }
    QLabel *currentLocationLabel() const { return m_currentLocationLabel; }
    QLabel *dateLbl() const { return m_dateLbl; }
    ImageButton *hidenInfoTextButton() const { return m_hidenInfoTextButton; }

    bool isPosition() const { return m_isPosition; }
    bool isPositionClick() const { return m_isPositionClick; }
    int isChooseButton() const { return m_isChooseButton; }
    MapCoordinate startCoordinate() const { return m_startCoordinate; }
    MapCoordinate destinationCoordinate() const { return m_destinationCoordinate; }
    std::shared_ptr<DetailAnnotation> startAnnotation2() const { return m_startAnnotation2; }
    std::shared_ptr<DetailAnnotation> destinationAnnotation2() const { return m_destinationAnnotation2; }
    QList<MapAnnotationPtr> positionAnnotations2() const { return m_positionAnnotations2; }
    ImageButton *allButton() const { return m_allButton; }
    ImageButton *startButton() const { return m_startButton; }
    ImageButton *destinationButton() const { return m_destinationButton; }
    PhoneLocationSource *locationManager() const { return m_locationManager; }
    Timer *timeTimer() const { return m_timeTimer; }
    bool uploadTrack() const { return m_uploadTrack; }

Q_SIGNALS:
    // A blocking call's result was taken in or dropped (tests wait for it).
    void lastPositionTaken();
    void addressTaken(const QString &key);

protected:
    QString calloutVehicleNO(const DetailAnnotation &annotation) const override;
    QList<QWidget *> passingCovers() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initPopInfoView();
    void addControlButton();
    void setLabelFonts();
    void placePanel(const QRect &panelFrame);
    void movePanel(bool animated);
    void setVehicleLabel(bool online);

    // Live positions.
    void parseSockData(const QString &address);
    void drawLivePosition();
    // The marker that shows the car now, in trace mode: the trace's last
    // point's, or with no trace yet the last position's.
    std::shared_ptr<DetailAnnotation> drawnCarMarker() const;
    // After a report has redrawn the map: a bubble open before it opens
    // again, on the car when it was on the car, else on its own point.
    void reopenBubble(const MapAnnotationPtr &selected, const std::shared_ptr<DetailAnnotation> &callout, bool onCar);
    // Keeps the car, and a bubble open with it, where nothing covers them.
    void keepCarInSight();

    // The trace. What is worked out from a position is kept once per
    // position key, in a slot shared by the trace points that print alike:
    // that key's marker (the latest) and its place in the list of markers
    // handed to the map. A redraw then looks nothing up by text, and the map
    // is handed the same list it holds, grown by the new marker, so that it
    // keeps the views of the others.
    struct TraceSlot
    {
        std::shared_ptr<DetailAnnotation> marker;
        qsizetype markerIndex = -1;
    };
    void clearTrace();
    void appendTracePoint(const MapCoordinate &position, const QString &key);
    void setTraceMarker(const QString &key, const std::shared_ptr<DetailAnnotation> &marker);
    void rebuildTraceMarkers();
    // Gives a marker the image the trace rules give it; answers whether a
    // view made before shows another image now.
    bool setMarkerImage(const std::shared_ptr<DetailAnnotation> &marker, bool last);
    // Draws the trace's markers and, with the line setting, its line, with
    // the images of the slots given set first.
    void drawTrace(const QList<std::shared_ptr<TraceSlot>> &slotsToImage);
    void setAddressLabel(const QString &address);

    // Address lookups: answer at once from the cache, else on a worker; the
    // answer reaches done only while isCurrent() still says yes.
    void addressOf(const MapCoordinate &coordinate, std::function<bool()> isCurrent,
                   std::function<void(const QString &address)> done);
    void fillCallout(CalloutAnnotationView *bubble, const DetailAnnotation &annotation);
    void selectDetail(const std::shared_ptr<DetailAnnotation> &marker);
    void selectPosition(const std::shared_ptr<PositionAnnotation> &marker);

    // Tracking mode.
    void takeLocations(const QList<QGeoCoordinate> &locations);
    void authorizationChanged(int status);
    // No position of the phone can be had, for want of a source or because
    // it is refused: the user is told once, and the vehicle shows alone.
    void locationUnavailable();
    void showVehicleAlone();
    void stopLocation();
    std::shared_ptr<DetailAnnotation> vehicleMarker() const;

    CarMsgEntity m_carMsg;
    bool m_isOnLine = false;
    VehicleTabHost *m_realTimeParentView = nullptr;

    std::optional<TerminalFrame> m_data;
    // A frame handed over and not yet drawn; the next address then belongs to it.
    bool m_dataPending = false;
    // The address handed over for that frame before the tab had loaded.
    std::optional<QString> m_pendingAddress;
    // The last frame drawn gave a usable position.
    bool m_lastFrameUsable = false;
    std::optional<QVariantMap> m_realTimeDic;
    QList<LocationData> m_traceLocationDatas;
    QHash<QString, std::shared_ptr<DetailAnnotation>> m_detailAnnotations;
    // The slot of the trace's last point.
    std::shared_ptr<TraceSlot> m_lastPointSlot;
    QHash<QString, std::shared_ptr<TraceSlot>> m_slotsByKey;
    // Slots in the order of their first trace point.
    QList<std::shared_ptr<TraceSlot>> m_slotOrder;
    // The markers of those slots that have one, in that order.
    QList<MapAnnotationPtr> m_traceMarkers;
    bool m_traceMarkersStale = false;
    // Slots whose marker changed since the last drawing, and the slot whose
    // marker shows the car.
    QList<std::shared_ptr<TraceSlot>> m_touchedSlots;
    std::shared_ptr<TraceSlot> m_carSlot;
    std::shared_ptr<TracePolyline> m_traceLine;
    QHash<QString, QString> m_address;
    MapCoordinate m_location = defaultCenter;
    std::shared_ptr<DetailAnnotation> m_calloutAnnotation;
    std::shared_ptr<PositionAnnotation> m_positionAnnotation;
    int m_isShowPosition = 0;
    bool m_isLeaveView = true;
    bool m_isBackGroup = true;
    bool m_isFirstIn = true;
    // Advances each time the tab leaves the display, so that a late result
    // of a blocking call made before is recognised.
    quint64 m_displayGeneration = 0;
    quint64 m_lastDicRequest = 0;

    MapTypeLongPress *m_mapTypeLongPress = nullptr;
    QWidget *m_subbackgroundView = nullptr;
    QLabel *m_currentVehicleLabel = nullptr;
    QLabel *m_currentVelocityLabel = nullptr;
    QLabel *m_currentLocationLabel = nullptr;
    QLabel *m_dateLbl = nullptr;
    ImageButton *m_hidenInfoTextButton = nullptr;
    QPointer<TimedAnimation> m_panelAnimation;

    // A bubble kept open across a report: its selection leaves the map where it is.
    bool m_keepCentre = false;
    // The open bubble was opened on the car: it goes with the car, with the
    // newest report's texts.
    bool m_bubbleOnCar = false;

    bool m_isPosition = false;
    bool m_isPositionClick = false;
    // The next selection is made by showLocation: it leaves the panel in place.
    bool m_selectedByShowLocation = false;
    int m_isChooseButton = ChooseBoth;
    MapCoordinate m_startCoordinate;
    MapCoordinate m_destinationCoordinate;
    std::shared_ptr<DetailAnnotation> m_startAnnotation2;
    std::shared_ptr<DetailAnnotation> m_destinationAnnotation2;
    QList<MapAnnotationPtr> m_positionAnnotations2;
    ImageButton *m_allButton = nullptr;
    ImageButton *m_startButton = nullptr;
    ImageButton *m_destinationButton = nullptr;
    QPointer<PhoneLocationSource> m_locationManager;
    Timer *m_timeTimer = nullptr;
    bool m_uploadTrack = false;
    // The user has been told once that the phone's position cannot be had
    // (no source, or the source refuses it).
    bool m_toldNoLocation = false;

    NotificationObserver m_onlineObserver;
    NotificationObserver m_allButtonObserver;
};

#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/util/NotificationCenter.h"
#include "map/BaseMapViewController.h"
#include "map/CoordinateQuadTree.h"
#include "map/VEMPio.h"
#include "session/fleet/VEMGroupUserMain.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class DetailAnnotation;
class ImageButton;
class MapTypeLongPress;

// The fleet map: the two to five vehicles a fleet user chose, each as an
// arrow marker with its plate, vehicles close together on the screen merged
// into a cluster marker with their number. Positions come from the fleet
// screen's last frames ("updateMuticarInfo", also those that come before the
// map has loaded) or, for a vehicle without one, from the web service.
//
// The records are made and the tree built on a worker; the tree is shared
// immutable, so region changes cluster it on a worker too. Every build and
// every clustering carries a generation: a result that a newer one has
// overtaken is dropped, never drawn.
class VEMGroupCarView : public BaseMapViewController
{
    Q_OBJECT
public:
    static constexpr double initialZoomLevel = 15;
    static constexpr MapRect initialVisibleMapRect { { 220880104, 101476980 }, { 18000000, 18000000 } };
    static constexpr int noticeMs = 1500;
    static constexpr int bounceMs = 600;

    // initWithCarMsgs:data:
    VEMGroupCarView(const QList<CarMsgEntity> &carMsgs, const QVariantMap &data, QWidget *parent = nullptr);
    // initWithNibName:bundle:
    explicit VEMGroupCarView(QWidget *parent = nullptr);
    ~VEMGroupCarView() override;

    void setParentGroupView(VEMGroupUserMain *parent) { m_parentGroupView = parent; }
    // Where "车辆点名" sends its position queries; unset, the parent screen
    // writes them on the fleet link.
    using PositionQuery = std::function<void(const QString &terminalId)>;
    void setPositionQuery(PositionQuery query) { m_positionQuery = std::move(query); }
    VEMGroupUserMain *parentGroupView() const { return m_parentGroupView; }

    void viewDidLoad() override;
    void initMapView() override;

    // The marker of one vehicle from its frame, or from the web service when
    // datas holds none (blocking: workers only). Null without a usable position.
    static std::shared_ptr<DetailAnnotation> showCarWith(const CarMsgEntity &car, const QVariantMap &datas);
    // The marker of a frame in the position-answer layout; null when the
    // frame gives no usable position.
    static std::shared_ptr<DetailAnnotation> markerFromFrame(const QByteArray &frame, const QString &plate);
    static std::shared_ptr<VEMPio> pioOfMarker(const DetailAnnotation &marker);
    // How far a vehicle's marker (its turned image and its plate) reaches
    // from its point towards each side, in points.
    static QMarginsF markerAndPlateReach(const DetailAnnotation &marker);
    // The room a cluster tap leaves between its members' points and the
    // map's edges: what covers the map there, the markers' reach and a gap.
    QMarginsF clusterFitPadding(const QList<MapAnnotationPtr> &markers) const;

    void showCars();
    void addAnnotationsToMapView();
    void updateMapViewAnnotationsWithAnnotations(const QList<MapAnnotationPtr> &annotations);
    void showCarInZoom();
    void sendLocationMsg();
    void updateMuticarInfo(const QVariantMap &datas);
    void onGroupCarBack();
    // Nothing calls it: a marker popping in, 0.05 -> 1.1 -> 0.9 -> 1 over 0.6 s.
    static void addBounceAnnimationToView(QWidget *view);

    MapAnnotationView *viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation) override;
    void didSelectAnnotationView(MapView *mapView, MapAnnotationView *view) override;
    void didDeselectAnnotationView(MapView *mapView, MapAnnotationView *view) override;
    void regionDidChangeAnimated(MapView *mapView, bool animated) override;

    QList<CarMsgEntity> carMsgs() const { return m_carMsgs; }
    QVariantMap datas() const { return m_datas; }
    std::shared_ptr<const CoordinateQuadTree> coordinateQuadTree() const { return m_tree; }
    double fistZoomLevel() const { return m_fistZoomLevel; }
    std::shared_ptr<DetailAnnotation> calloutAnnotation() const { return m_calloutAnnotation; }
    QHash<QString, QString> addressCache() const { return m_address; }
    ImageButton *showCarsButton() const { return m_showCarsButton; }
    ImageButton *rollCallButton() const { return m_rollCallButton; }
    MapTypeLongPress *mapTypeLongPress() const { return m_mapTypeLongPress; }
    // Builds and clusterings started and not yet applied or dropped.
    bool isBusy() const { return m_pendingWork > 0; }

    // The position key of the address cache: "%f#%f" of latitude and longitude.
    static QString positionKey(const MapCoordinate &coordinate);

protected:
    QString calloutVehicleNO(const DetailAnnotation &annotation) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeButtons();
    QVariantMap ownFrames(const QVariantMap &datas) const;
    void centreOnVehiclesOffScreen(const QList<VEMPioPtr> &records);
    void selectVehicle(const std::shared_ptr<DetailAnnotation> &marker);
    void selectCluster(const std::shared_ptr<class ClusterAnnotation> &cluster);
    void applyAddress(const QString &key, const QString &address);
    void forgetCalloutIfGone();
    void removeAllMapAnnotations();

    QList<CarMsgEntity> m_carMsgs;
    QVariantMap m_datas;
    std::shared_ptr<const CoordinateQuadTree> m_tree;
    double m_fistZoomLevel = 0;
    std::shared_ptr<DetailAnnotation> m_calloutAnnotation;
    QHash<QString, QString> m_address;
    QPointer<VEMGroupUserMain> m_parentGroupView;
    PositionQuery m_positionQuery;
    MapTypeLongPress *m_mapTypeLongPress = nullptr;
    ImageButton *m_showCarsButton = nullptr;
    ImageButton *m_rollCallButton = nullptr;
    NotificationObserver m_updateObserver;
    quint64 m_buildGeneration = 0;
    quint64 m_clusterGeneration = 0;
    int m_pendingWork = 0;
};

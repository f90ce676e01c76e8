#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/service/ServiceError.h"
#include "core/util/NotificationCenter.h"
#include "map/BaseMapViewController.h"
#include "map/CalloutAnnotationView.h"
#include "map/playback/CoursePlayer.h"
#include "session/vehicle/PlaybackTab.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class AlertView;
class CoursePlayCell;
class CoursePlayListModel;
class CourseTrackOverlay;
class DatePicker;
class ImageButton;
class MapTypeLongPress;
class QLabel;
class QListView;
class QPushButton;
class QSlider;
class TimedAnimation;
class VehicleTabHost;

// The track tab of an open vehicle: the user picks a day and a period of it,
// downloads the vehicle's positions of that period and plays them back on
// the map, with a list of the steps and a slider to jump to any of them.
class VEMCoursePlaybackView : public BaseMapViewController, public PlaybackTab, private CoursePlayerHost
{
    Q_OBJECT
public:
    static constexpr double panelHeight = 110;
    static constexpr int animationMs = 800;
    static constexpr int finishedClearMs = 1500;
    static constexpr int failedHideMs = 1500;
    // The track panel slides in and out over a second.
    static constexpr int panelSlideMs = 1000;
    static constexpr int panelShownX = 10;
    static constexpr int panelHiddenX = -250;
    // The slider's width where nothing stands beside it, and its distance
    // to the zoom buttons where they do.
    static constexpr int sliderWidth = 170;
    static constexpr int sliderGap = 5;

    explicit VEMCoursePlaybackView(QWidget *parent = nullptr);
    ~VEMCoursePlaybackView() override;

    const CarMsgEntity &carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }
    VehicleTabHost *courseParentView() const { return m_courseParentView; }
    void setCourseParentView(VehicleTabHost *host) { m_courseParentView = host; }

    // PlaybackTab
    bool isPlaying() const override { return m_player->isPlaying(); }
    void stopButtonAction() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The period.
    void initDateTime();
    void hideDateTime();
    void showTime1();
    void showTime2();
    void onSelectDate();
    void onDateChanged(const QDateTime &value);
    void hiddenDatePicker();
    // The query button.
    void onQuery();
    void downloadFinished(const std::optional<ServiceError> &error);
    void showPlayFinishedView(bool downloaded);
    void hiddenFinishedView();
    void showOrHiddenProgressView(bool show);
    void showOrHidenTableView(bool fromSender);
    void showTableView();
    void hidenTableView(bool keepTab);
    void checkLeftLableTextColor();
    void showTextInfo();
    void updateOnLineState(bool isOnLine);

    // The player's controls.
    void playButtonAction();
    void sliderChage();
    void didSelectRow(int row);
    void changeView(qint64 k);
    void play();

    QString startDateString() const { return m_startDateString; }
    QString endDateString() const { return m_endDateString; }
    const CourseTrack &pathData() const { return m_player->track(); }
    CoursePlayer *player() const { return m_player; }
    CourseTrackOverlay *trackOverlay() const { return m_trackOverlay.get(); }
    QHash<QString, QString> addressCache() const { return address_; }
    bool finishedViewShown() const { return m_finishedView; }
    std::shared_ptr<DetailAnnotation> calloutAnnotation() const { return m_calloutAnnotation; }
    CalloutAnnotationView *calloutView() const { return m_calloutView; }
    MapTypeLongPress *longPress2() const { return m_longPress2; }
    // Which field the picker edits (1 start time, 2 end time, 3 day), for the
    // whole application.
    static int pickerField();

    // Controls (tests, the render).
    QWidget *subbackground() const { return m_subbackground; }
    QLabel *selectDateLabel() const { return m_selectDateLabel; }
    QPushButton *selectDateButton() const { return m_selectDateButton; }
    QPushButton *queryButton() const { return m_queryButton; }
    QLabel *carInfoLabel() const { return m_carInfoLabel; }
    DatePicker *picker() const { return m_picker; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *endButton() const { return m_endButton; }
    QLabel *startTiemlbl() const { return m_startTiemlbl; }
    QLabel *endTiemlbl() const { return m_endTiemlbl; }
    ImageButton *hidenInfoTextButton() const { return m_hidenInfoTextButton; }
    ImageButton *playBtn() const { return m_playBtn; }
    ImageButton *pauseBtn() const { return m_pauseBtn; }
    QSlider *pathSlider() const { return m_pathSlider; }
    QWidget *subView() const { return m_subView; }
    QWidget *tableTitleView() const { return m_tableTitleView; }
    QListView *playTableView() const { return m_playTableView; }
    // The list of steps with its title row.
    QWidget *tableContainer() const { return m_tableContainer; }
    CoursePlayListModel *listModel() const { return m_listModel; }
    QLabel *leftLable() const { return m_leftLable; }
    ImageButton *leftButton() const { return m_leftButton; }
    // The image the play button shows now.
    QString playImageName() const { return m_playImageName; }
    double subViewAlpha() const { return m_subViewAlpha; }
    // The list's top offset the player asked for last.
    int listOffset() const { return m_listOffset; }
    double tableAlpha() const { return m_tableAlpha; }

    // Map callbacks.
    MapOverlayRendererPtr rendererForOverlay(MapView *mapView, const MapOverlayPtr &overlay) override;
    void didSelectAnnotationView(MapView *mapView, MapAnnotationView *view) override;
    void didDeselectAnnotationView(MapView *mapView, MapAnnotationView *view) override;

protected:
    QString calloutVehicleNO(const DetailAnnotation &annotation) const override;
    QList<QWidget *> passingCovers() const override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // CoursePlayerHost
    void removeAllAnnotationsAndOverlays() override;
    void addLine(int fromStep, int toStep) override;
    void replaceVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle, int step) override;
    void addVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle) override;
    bool showsVehicleAt(const CourseStep &step) const override;
    void centerOnVehicleAt(const CourseStep &step) override;
    void followStep(int stepIndex, double listOffset) override;
    void playbackPaused() override;
    void playFinished() override;

    void initPopInfoView();
    void initPlayControlView();
    void addCourseDataSubView();
    void layoutPlayControls();
    void setTrack(std::shared_ptr<const CourseTrack> track);
    void restorePeriod();
    void paintPeriodControls(int yellowField);
    void setPlayImage(const QString &name);
    void movePanel(double y, bool animated);
    // Once a panel or the list of steps has come out over the map, the map
    // moves just enough for what it shows the user (an open bubble, else the
    // vehicle) to lie clear of it.
    void keepShownClear();
    void setPlayingControlsEnabled(bool enabled);
    void setTableAlpha(double alpha);
    void applyPanelOpacity();
    void slidePanel(int x, double tableAlpha, double panelAlpha);
    int panelY() const;
    double playMiddleY() const;
    void startPlaying();
    // A tap on the map near an earlier position's marker selects it.
    bool pickTraceMarker(const QPointF &point);

    CarMsgEntity m_carMsg;
    VehicleTabHost *m_courseParentView = nullptr;
    CoursePlayer *m_player;
    std::shared_ptr<CourseTrackOverlay> m_trackOverlay;
    QString m_startDateString;
    QString m_endDateString;
    QHash<QString, QString> address_;
    bool m_finishedView = false;
    bool m_settingSlider = false;
    std::shared_ptr<DetailAnnotation> m_calloutAnnotation;
    QPointer<CalloutAnnotationView> m_calloutView;
    std::shared_ptr<DetailAnnotation> m_pickedMarker;
    MapTypeLongPress *m_longPress2 = nullptr;
    QString m_playImageName;
    double m_subViewAlpha = 0;
    double m_tableAlpha = 0;
    int m_listOffset = 0;

    QWidget *m_subbackground = nullptr;
    QLabel *m_selectDateLabel = nullptr;
    QPushButton *m_selectDateButton = nullptr;
    QPushButton *m_queryButton = nullptr;
    QLabel *m_carInfoLabel = nullptr;
    DatePicker *m_picker = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_endButton = nullptr;
    QLabel *m_startTiemlbl = nullptr;
    QLabel *m_endTiemlbl = nullptr;
    ImageButton *m_hidenInfoTextButton = nullptr;
    ImageButton *m_playBtn = nullptr;
    ImageButton *m_pauseBtn = nullptr;
    QSlider *m_pathSlider = nullptr;
    QWidget *m_subView = nullptr;
    // The title and the list, which fade apart from the panel's tab.
    QWidget *m_tableContainer = nullptr;
    QPointer<TimedAnimation> m_panelAnimation;
    int m_panelTargetX = 0;
    QWidget *m_tableTitleView = nullptr;
    QListView *m_playTableView = nullptr;
    CoursePlayListModel *m_listModel = nullptr;
    CoursePlayCell *m_cell = nullptr;
    QLabel *m_leftLable = nullptr;
    ImageButton *m_leftButton = nullptr;

    std::vector<NotificationObserver> m_observers;
};

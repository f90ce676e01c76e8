#pragma once

#include "core/entities/AlarmInfoEntity.h"
#include "core/entities/RangeEntity.h"
#include "core/entities/StopRunResultEntity.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>

#include <optional>

class TimedAnimation;
class VehicleTabHost;

// The query part of the statistics tab: the modal dialog in which the period
// of the chosen query is picked (with its date and time picker), and the five
// queries that its "确定" starts. The menu screen derives from it, so that
// one view holds the menu, the dialog and the progress overlay. The chosen
// query and the field texts (each with its leading blank) live in MoreManager,
// where the result screens read them too. Main thread only; the web-service
// calls run on the progress overlay's worker.
class VEMStatisticsContentView : public Screen
{
    Q_OBJECT
public:
    // The queries, as MoreManager.onClickButtonTag holds them.
    enum QueryCode { AlarmQuery = 1000, MileageQuery = 1001, StopQuery = 1002, OilQuery = 1003, MediaQuery = 1004 };
    // The tags of the four dialog fields (MoreManager.chooseTimeTag).
    enum FieldTag { BeginDateTag = 100, BeginTimeTag = 101, EndDateTag = 102, EndTimeTag = 103 };
    // An alarm answer keeping this many rows or more is refused.
    static constexpr int maxAlarmRows = 1500;
    static constexpr int maxMileageDays = 30;
    static constexpr int showAnimationMs = 200;

    explicit VEMStatisticsContentView(QWidget *parent = nullptr);
    ~VEMStatisticsContentView() override;

    VehicleTabHost *parentView() const { return m_parentView; }
    void setParentView(VehicleTabHost *parentView) { m_parentView = parentView; }

    // The caption of a query ("报警信息查询", ...); empty for another code.
    static QString captionOf(int code);

    // The dialog.
    void showChooseTimeView();
    QWidget *createContentView1();
    QWidget *createContentView2();
    QWidget *createContentView3();
    // Opens the dialog around a form (takes the form).
    void initWithContentView(QWidget *contentView, const QString &title);
    void beginDateChoose();
    void beginTimeChoose();
    void endDateChoose();
    void endTimeChoose();
    void showDatePicker();
    void dateChanged();
    void hiddenDatePicker();
    void cancelChooseTime();
    void hiddenChooseTimeView();
    // The dialog's "确定": checks the period, then runs the query.
    void chooseTimeOK();

    // The clock's now, and now less one day, in a date format.
    static QString getCurrentDateTime(const QString &format);
    static QString getYesterdayDateTime(const QString &format);

    // Whether the active server group knows the alarm row's type code.
    static bool checkAlarm(const QJsonObject &row);
    static bool checkAlarm(const QJsonObject &row, bool isStandardGroup);
    // A "yyyy-MM-dd HH:mm:ss" text as seconds since 1970; 0 when it does not read.
    static qint64 secondsOfTime(const QString &text);
    // A period text as the dialog builds it, blanks in front of each part skipped.
    static QDateTime readPeriodText(const QString &text, bool withTime);

    // What the dialog and the last queries hold (tests).
    QWidget *chooseTimeView() const { return m_chooseTimeView; }
    QLabel *beginDate() const { return m_beginDate; }
    QLabel *endDate() const { return m_endDate; }
    QLabel *beginTime() const { return m_beginTime; }
    QLabel *endTime() const { return m_endTime; }
    QLineEdit *textResistance() const { return m_textResistance; }
    QLineEdit *textSpeed() const { return m_textSpeed; }
    QLabel *titleLabel() const { return m_titleLabel; }
    ImageButton *okButton() const { return m_okButton; }
    ImageButton *cancelButton() const { return m_cancelButton; }
    DatePicker *datePicker() const { return m_datePicker; }
    bool isDatePickerShown() const;
    ProgressOverlay *HUD() const { return m_HUD; }
    std::optional<QList<QJsonObject>> alarmInfoArray() const { return m_alarmInfoArray; }
    QList<AlarmInfoEntity> alarmInfos() const { return m_alarmInfos; }
    QList<RangeEntity> rangArray() const { return m_rangArray; }
    std::optional<QJsonArray> stopArray() const { return m_stopArray; }
    QList<StopRunResultEntity> stopRuns() const { return m_stopRuns; }
    std::optional<QJsonArray> multiMedias() const { return m_multiMedias; }

protected:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The menu switches its table's touches off while the dialog is open.
    virtual void setMenuInteraction(bool enabled) { Q_UNUSED(enabled); }

private:
    struct AlarmOutcome;
    struct StopOutcome;
    QLabel *makeCaption(QWidget *form, const QString &text, int y);
    QLabel *makeField(QWidget *form, const QRect &frame, void (VEMStatisticsContentView::*onTap)());
    QLineEdit *makeThreshold(QWidget *form, const QRect &frame);
    void fieldChosen(QLabel *field, int tag);
    // Where the picker lies: the vehicle screen that holds this view, so that
    // it can reach over the tab strip, or this view when there is none.
    QWidget *pickerLayer();
    void placeDatePicker();
    void presetDatePicker();
    QLabel *fieldOfTag(int tag) const;
    // The end-time field and MoreManager after a new begin date.
    void resetTimeFields();
    void runAlarmQuery(const QString &beginText, const QString &endText);
    void runMileageQuery(const QDateTime &begin, int days);
    void runStopQuery(const QString &beginText, const QString &endText);
    void runMediaQuery(int code, const QString &beginText, const QString &endText);
    ProgressOverlay *startOverlay();
    // The completions' common step.
    void close();
    void pushScreen(Screen *screen);

    VehicleTabHost *m_parentView = nullptr;
    QPointer<QWidget> m_chooseTimeView;
    QPointer<QLabel> m_beginDate;
    QPointer<QLabel> m_endDate;
    QPointer<QLabel> m_beginTime;
    QPointer<QLabel> m_endTime;
    QPointer<QLineEdit> m_textResistance;
    QPointer<QLineEdit> m_textSpeed;
    QPointer<QLabel> m_titleLabel;
    QPointer<ImageButton> m_okButton;
    QPointer<ImageButton> m_cancelButton;
    QPointer<DatePicker> m_datePicker;
    // Where the dialog stands when no picker needs it to move up.
    QRect m_dialogHome;
    QPointer<TimedAnimation> m_showAnimation;
    QPointer<ProgressOverlay> m_HUD;
    NotificationObserver m_showObserver;

    std::optional<QList<QJsonObject>> m_alarmInfoArray;
    QList<AlarmInfoEntity> m_alarmInfos;
    QList<RangeEntity> m_rangArray;
    std::optional<QJsonArray> m_stopArray;
    QList<StopRunResultEntity> m_stopRuns;
    std::optional<QJsonArray> m_multiMedias;
};

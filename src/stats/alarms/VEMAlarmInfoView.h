#pragma once

#include "core/entities/AlarmInfoEntity.h"
#include "platform/ui/Screen.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <array>
#include <optional>

class QLabel;

// The alarm statistics of a queried period: the fourteen alarm types in two
// columns, each with the number of rows of that type, and the total. A tap on
// a type opens the list of its rows, or says "没有报警信息". The codes come from
// the one alarm-type table (AlarmTypes) under the active server group, read
// when the screen loads; counts are made once, then. Main thread only.
class VEMAlarmInfoView : public Screen
{
    Q_OBJECT
public:
    static constexpr int typeCount = 14;
    static constexpr int panelX = 10;
    static constexpr int panelY = 85;

    // A stretch of a label's text in one colour.
    struct ColorRun
    {
        int start = 0;
        int length = 0;
        QColor color;
        bool operator==(const ColorRun &) const = default;
    };

    explicit VEMAlarmInfoView(QWidget *parent = nullptr);

    // Before the screen is shown: the kept rows, sorted by time.
    void setAlarmInfoData(const QList<AlarmInfoEntity> &alarmInfoData) { m_alarmInfoData = alarmInfoData; }
    QList<AlarmInfoEntity> alarmInfoData() const { return m_alarmInfoData; }

    void viewDidLoad() override;

    bool isBubiao() const { return m_isBubiao; }
    // Count of the type with that tag (1 to 14); 0 for another tag.
    int count(int tag) const;
    int getTotal() const;
    // The grid label of a tag (1 to 14), null before loading or for another tag.
    QLabel *typeLabel(int tag) const;
    QLabel *totalLabel() const { return m_totalLabel; }
    QLabel *currentVehicle() const { return m_currentVehicle; }
    QLabel *chooseDate() const { return m_chooseDate; }
    QLabel *chooseTimeLable() const { return m_chooseTimeLable; }
    // The tag drawn in the selected colouring, 0 for none.
    int selectedTag() const { return m_selectedTag; }
    // The plain text of a grid label ("紧急报警      3").
    QString labelText(int tag) const;

    // A type was tapped: the list of its rows, or the alert.
    void lableTap(int tag);
    void selectLableText(int tag);

    // The name (first four characters) black, the rest red.
    static QList<ColorRun> changeStrColor(const QString &text);
    // The name blue, the rest red.
    static QList<ColorRun> changeSelectedStrColor(const QString &text);
    // The runs as the rich text a label shows (the text escaped).
    static QString toRichText(const QString &text, const QList<ColorRun> &runs);

    void onBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void getAlarmCount();
    void createView();
    void initLableText();
    // The tag's code under the active group.
    std::optional<int> codeOf(int tag) const;

    QList<AlarmInfoEntity> m_alarmInfoData;
    std::array<int, typeCount> m_counts {};
    std::array<QPointer<QLabel>, typeCount> m_labels {};
    bool m_isBubiao = true;
    int m_selectedTag = 0;
    QWidget *m_panel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLabel *m_currentVehicle = nullptr;
    QLabel *m_chooseDate = nullptr;
    QLabel *m_chooseTimeLable = nullptr;
};

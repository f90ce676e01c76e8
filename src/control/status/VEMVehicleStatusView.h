#pragma once

#include "control/status/VehicleStatusRows.h"
#include "core/entities/CarMsgEntity.h"
#include "core/entities/VehicleStaticInfoEntity.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "session/vehicle/StatusTab.h"

#include <QList>
#include <QString>

#include <optional>

class ImageButton;
class QLabel;
class QScrollArea;
class VehicleStatusViewCell;
class VehicleTabHost;

// The vehicle status tab of a vehicle's main screen: in two collapsible
// sections, the dynamic state decoded from the last position record the link
// delivered (satellite time, address, speed, nine status bits, corrected
// coordinates) and, under the standard server group only, the static
// information the web service holds for the terminal. It looks up the address
// of each new position on a worker and hands it to the main screen and the
// real-time tab. Main thread only.
class VEMVehicleStatusView : public Screen, public StatusTab
{
    Q_OBJECT
public:
    static constexpr int captionHeight = 44;
    static constexpr int sectionHeaderHeight = 30;
    static constexpr int dynamicHeaderTag = 111;
    static constexpr int staticHeaderTag = 222;

    explicit VEMVehicleStatusView(QWidget *parent = nullptr);
    ~VEMVehicleStatusView() override;

    CarMsgEntity carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }
    VehicleTabHost *parentView() const { return m_parentView; }
    void setParentView(VehicleTabHost *parentView) { m_parentView = parentView; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The link's dispatch.
    void setData(const TerminalFrame &frame) override;
    // Drops the record held (the status word stays).
    void clearData();
    void refreshUpdateTime() override;
    // The satellite-time text of the record held.
    QString updateTimeText() const;
    void refreshPosition() override;
    void setIsOnLine(bool isOnLine) override;
    void refreshWithData() { reloadData(); }

    // The table.
    void reloadData();
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    // The row on show; null when its section is collapsed or absent.
    VehicleStatusViewCell *cellForRow(int section, int row) const;
    ImageButton *sectionHeader(int section) const;
    // A tap on a section header: collapses or expands its section.
    void showhideSection(ImageButton *sender);

    QLabel *curCarInfoLabel() const { return m_curCarInfoLabel; }
    QScrollArea *tableView() const { return m_tableView; }
    bool isOnLine() const { return m_isOnLine; }
    bool isShowD() const { return m_isShowD; }
    bool isShowS() const { return m_isShowS; }
    bool isBubiao() const { return m_isBubiao; }
    bool hasData() const { return m_held.hasData; }
    quint32 status() const { return m_held.status; }
    QString vehiclePosition() const { return m_vehiclePosition; }
    std::optional<VehicleStaticInfoEntity> vehicleStaticInfo() const { return m_vehicleStaticInfo; }
    bool isStaticQueryRunning() const { return m_staticQueryRunning; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Section;

    void onlineStateChanged(const Notification &notification);
    void showCarInfo(const QString &format, bool online);
    void startStaticQuery();
    // Starts the lookup of the record's address unless it has been started;
    // true when the address is known at once (nothing to look up).
    bool lookUpPosition();
    void startLookup(const VehicleStatusRows::LookupPoint &point);
    void addressLookedUp(quint64 lookup, quint64 frame, const QString &address);
    // The position row's text while a record with a known status is held.
    QString addressForRow(const LastPositionValues &last) const;
    void layoutTable();

    CarMsgEntity m_carMsg;
    VehicleTabHost *m_parentView = nullptr;
    VehicleStatusRows::Held m_held;
    std::optional<TerminalFrame> m_data;
    std::optional<VehicleStaticInfoEntity> m_vehicleStaticInfo;
    bool m_isOnLine = false;
    bool m_isShowD = true;
    bool m_isShowS = false;
    bool m_isBubiao = false;
    QString m_vehiclePosition;
    bool m_staticQueryRunning = false;

    // Each record held (and each drop of one) is a new frame; an address
    // belongs to the frame it was looked up for. Lookups are numbered so
    // that a late answer never replaces a newer one.
    quint64 m_frame = 0;
    quint64 m_lookupStartedFor = 0;
    quint64 m_addressFor = 0;
    quint64 m_lookups = 0;
    quint64 m_appliedLookup = 0;

    QLabel *m_curCarInfoLabel = nullptr;
    QScrollArea *m_tableView = nullptr;
    QWidget *m_tableContent = nullptr;
    QList<Section *> m_sections;
    NotificationObserver m_onlineObserver;
};

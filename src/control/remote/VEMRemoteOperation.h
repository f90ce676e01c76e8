#pragma once

#include "control/remote/VEMAlertView.h"
#include "control/remote/VEMRemoteContentView.h"
#include "core/entities/CarMsgEntity.h"
#include "core/util/NotificationCenter.h"
#include "platform/UdpLink.h"
#include "platform/ui/Screen.h"
#include "session/vehicle/RemoteControlTab.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class Timer;

// The remote-control tab of a vehicle's main screen: fourteen commands for
// the vehicle's terminal in two sections (which of them take touches depends
// on the server group), a dialog with the command's form for the one chosen,
// and the frame written on the vehicle's link when the form is confirmed.
// Replies and write time-outs come back from the link's dispatch
// (RemoteControlTab) and are told to the user in a short notice.
//
// It also starts pictures (the link collects the packages; a 30 s watchdog
// gives up when none arrive), sends the firmware upgrade with the version the
// back end reports, and asks the upgrade server about the terminal over UDP,
// taking answers only from that server. Main thread only.
class VEMRemoteOperation : public Screen, public RemoteControlTab, public VEMAlertViewDelegate, public UdpLinkDelegate
{
    Q_OBJECT
public:
    // Every command is written with this time-out (seconds) and tag; the
    // link's dispatch reports the tag's write time-outs here.
    static constexpr double commandTimeoutSeconds = VehicleTabHost::commandTimeout;
    static constexpr long commandTag = VehicleTabHost::commandTag;
    // Waiting for the reply of a door, oil or circuit command.
    static constexpr int commandReplyTimeoutMs = 30000;
    // No picture data this long after a picture command: the picture is given up.
    static constexpr int pictureWatchdogMs = 30000;
    static constexpr int noticeMs = 1000;
    static constexpr int outcomeMs = 2000;
    static constexpr int bindNoticeMs = 2000;
    static constexpr int commandTimedOutMs = 1500;
    static constexpr int captionHeight = 30;
    static constexpr int rowHeight = 44;
    static constexpr int sectionHeaderHeight = 5;

    explicit VEMRemoteOperation(QWidget *parent = nullptr);
    ~VEMRemoteOperation() override;

    const CarMsgEntity &carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }
    VehicleTabHost *parentView() const { return m_parentView; }
    void setParentView(VehicleTabHost *parentView) { m_parentView = parentView; }

    bool isOnLine() const { return m_isOnLine; }
    bool isBubiao() const { return m_isBubiao; }

    // Screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The menu.
    QScrollArea *tableView() const { return m_tableView; }
    QLabel *carInfoLabel() const { return m_carInfoLabel; }
    void reloadData();
    // The row's cell (null outside the table or before the view loads).
    QAbstractButton *cellForRow(int section, int row) const;
    void didSelectRow(int section, int row);
    // The dialog opened last, while it is open.
    VEMAlertView *alertView() const { return m_alertView; }

    // RemoteControlTab.
    void whetherReceived(bool received, const TerminalFrame *frame) override;
    void setLableValue(const QString &value) override;
    void didGetBindResponse(const TerminalFrame &frame) override;
    void _onProcessFirmVersionResponse(const TerminalFrame &frame) override;
    void setCurrentImageCount(int total) override;
    void releaseTableView() override;

    // VEMAlertViewDelegate.
    void clickedButtonAtIndex(VEMRemoteContentView *form, int index) override;

    // The last frame built, which the next send writes.
    QByteArray instructionData() const { return m_instructionData; }
    VEMRemoteContentView *remoteContentView() const { return m_remoteContentView; }

    // Pictures: the start on OK of the picture form, and the frame it writes,
    // built into instructionData (false when none could be built).
    void forTakePictures(int camera, int resolution);
    bool onVehicleTakePictures(int camera, int resolution);
    void checkIsReceiveData();
    void picturesInFailed();
    void stopPictures();
    Timer *isReceiveDataTimer() const { return m_isReceiveDataTimer; }
    int totalImageCount() const { return m_totalImageCount; }
    int currentImageCount() const { return m_currentImageCount; }

    // Firmware upgrade and the terminal query.
    bool isFirstSetFrirmware() const { return m_isFirstSetFrirmware; }
    std::optional<QString> firmwareVersion() const { return m_firmwareVersion; }
    QString udpIp() const { return m_udpIp; }
    quint16 udpport() const { return m_udpport; }
    UdpLink *udpSocket() const { return m_udpSocket; }
    bool setUdpIPAndPort();
    void sendUdpMessage();
    void setFirmTintValue(const QString &text);
    void setFirmVersonValue();

    // UdpLinkDelegate.
    void didReceiveData(UdpLink *link, const QByteArray &data, long tag, const QString &host, quint16 port) override;

    // The command time-out of the last tracked send (null: none running).
    Timer *timeOutTimer() const { return m_timeOutTimer; }

    // Names the control command of a terminal frame (nothing in the
    // application asks; kept for the terminal's replies).
    static std::optional<QString> commandFromData(const QByteArray &data);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateOnLineState(const Notification &notification);
    void showCarInfo();
    void routeConfirmedForm(VEMRemoteContentView *form);
    // Keeps a built frame as instructionData; false (and nothing kept) when
    // the builder gave none.
    bool keep(const std::optional<QByteArray> &frame);
    void onSendSocketData();
    void sendDateToSocket(const QStringList &values, int tag);
    void onTimeOut();
    void onToastWithMsg(const QString &text);
    // The outcome of a command on the key window.
    void showOutcome(bool succeeded);
    // A text-only notice on the key window, hidden after shownMs.
    void showNotice(const QString &text, int shownMs);
    void givePictureUp();
    void stopWatchdog();
    QWidget *keyWindow() const;

    CarMsgEntity m_carMsg;
    VehicleTabHost *m_parentView = nullptr;
    QScrollArea *m_tableView = nullptr;
    QLabel *m_carInfoLabel = nullptr;
    QList<QList<QAbstractButton *>> m_cells;
    QByteArray m_instructionData;
    QPointer<VEMRemoteContentView> m_remoteContentView;
    QPointer<VEMAlertView> m_alertView;
    bool m_isOnLine = false;
    bool m_isBubiao = false;
    Timer *m_timeOutTimer = nullptr;
    Timer *m_isReceiveDataTimer = nullptr;
    bool m_isFirstSetFrirmware = false;
    std::optional<QString> m_firmwareVersion;
    QString m_udpIp;
    quint16 m_udpport = 0;
    UdpLink *m_udpSocket = nullptr;
    int m_totalImageCount = 0;
    int m_currentImageCount = 0;
    NotificationObserver m_onlineObserver;
    NotificationObserver m_stopPicturesObserver;
    NotificationObserver m_picturesFailedObserver;
    NotificationObserver m_pictureEndedObserver;
};

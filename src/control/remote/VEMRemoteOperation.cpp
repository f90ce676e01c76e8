/*
 * Builds the remote-control menu from RemoteCommandTable as one button cell per row, enabling each
 * cell by m_isBubiao, and on a tap opens a VEMAlertView on the key window holding a
 * VEMRemoteContentView form for that command. On OK, routeConfirmedForm turns the form's info into
 * a frame through keep, which stores it in m_instructionData, and onSendSocketData writes whatever
 * is stored; so each send depends on the keep just before it. Replies and write time-outs come
 * back through the RemoteControlTab overrides, which stop the reply timer and show the outcome as
 * a notice on the key window. Picture commands arm a lazily created watchdog timer that
 * stopWatchdog tears down, and the upgrade form's query goes out over a fresh UdpLink whose
 * answers fill the form's status text and, once, its version field.
 */
#include "control/remote/VEMRemoteOperation.h"

#include "common/ColorExtension.h"
#include "common/CommUtility.h"
#include "common/PatternBackground.h"
#include "control/ControlLogging.h"
#include "control/remote/RemoteCommandTable.h"
#include "control/remote/RemoteFormRules.h"
#include "control/remote/VEMRemoteContentView.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/service/NetworkState.h"
#include "core/terminal/DataBuilder.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/Gb18030.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "core/util/PortNumber.h"
#include "platform/Timer.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SystemFont.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// One row of the menu, as the phone's list draws it: a white row with its
// title and a disclosure chevron. A row that ignores touches is disabled and
// draws its title in gray.
class RemoteCommandCell : public QAbstractButton
{
public:
    // Every row gets the same fixed rowHeight, so the list's height is set by the row count alone;
    // NoFocus keeps a tapped cell from taking keyboard focus.
    explicit RemoteCommandCell(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedHeight(VEMRemoteOperation::rowHeight);
        setFont(SystemFont::ofSize(17));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), isDown() ? QColor(0xD9, 0xD9, 0xD9) : QColor(Qt::white));
        painter.setPen(isEnabled() ? QColor(Qt::black) : QColor(Qt::gray));
        painter.setFont(font());
        // The title is inset 15 px on the left and 30 px on the right, so a long title is clipped
        // before it reaches the chevron drawn near width − 15.5.
        painter.drawText(rect().adjusted(15, 0, -30, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        // The disclosure indicator.
        const QPointF tip(width() - 15.5, height() / 2.0);
        painter.setPen(QPen(QColor(0xC7, 0xC7, 0xCC), 2));
        // The chevron is two 5 px strokes meeting at tip, one coming from above-left and one from
        // below-left.
        painter.drawLine(tip + QPointF(-5, -5), tip);
        painter.drawLine(tip, tip + QPointF(-5, 5));
        painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        // The separator starts at x = 15, under the title's inset, and sits at height − 0.5 so the
        // 1 px pen covers the cell's last pixel row.
        painter.drawLine(QPointF(15, height() - 0.5), QPointF(width(), height() - 0.5));
    }
};

QString onlineWord(bool online)
{
    return online ? VEMRemoteOperation::tr("在线") : VEMRemoteOperation::tr("不在线");
}
} // namespace

VEMRemoteOperation::VEMRemoteOperation(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMRemoteOperation"));
    // Registered in the constructor, not in viewDidLoad, so online changes reach m_isOnLine even
    // before the view loads; showCarInfo and reloadData do nothing then, as the label is null and
    // m_cells is empty.
    m_onlineObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::online_state_change),
        [this](const Notification &notification) { updateOnLineState(notification); });
    // m_isBubiao is set only here, from the saved update-server text, so changing that setting
    // later does not change which cells this instance enables.
    m_isBubiao = SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText();
}

VEMRemoteOperation::~VEMRemoteOperation()
{
    // The dialog lives on the window: it goes with the vehicle it was for.
    if (m_alertView) {
        // The dialog survives until the event loop deletes it, so the delegate is cleared first to
        // keep a late click from reaching this destroyed screen.
        m_alertView->setDelegate(nullptr);
        m_alertView->hide();
        m_alertView->deleteLater();
    }
    // Detaching as delegate keeps a datagram that arrives while the link still exists from calling
    // into this destroyed screen.
    if (m_udpSocket)
        m_udpSocket->setDelegate(nullptr);
}

void VEMRemoteOperation::viewDidLoad()
{
    m_carInfoLabel = new QLabel(this);
    m_carInfoLabel->setTextFormat(Qt::PlainText);
    m_carInfoLabel->setFont(SystemFont::ofSize(16));
    m_carInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette labelPalette = m_carInfoLabel->palette();
    labelPalette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(0x0E74C1));
    m_carInfoLabel->setPalette(labelPalette);

    // The list is clear over the patterned background this view paints.
    m_tableView = new QScrollArea(this);
    m_tableView->setObjectName(QStringLiteral("_tableView"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setWidgetResizable(true);
    // The content widget holds the rows; setWidgetResizable lets it take the viewport's width.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Every section starts with a sectionHeaderHeight (5 px) gap, and m_cells gets one inner list
    // per section, so m_cells has the table's section/row shape and reloadData and cellForRow
    // index it with the same pair.
    for (int section = 0; section < RemoteCommandTable::sectionCount; ++section) {
        layout->addSpacing(sectionHeaderHeight);
        QList<QAbstractButton *> cells;
        for (int row = 0; row < RemoteCommandTable::rowCount(section); ++row) {
            auto *cell = new RemoteCommandCell(content);
            // section and row are captured by value, so each cell reports its own position;
            // didSelectRow checks the command's enabled state again.
            connect(cell, &QAbstractButton::clicked, this, [this, section, row] { didSelectRow(section, row); });
            layout->addWidget(cell);
            cells << cell;
        }
        m_cells << cells;
    }
    // The stretch keeps the rows packed at the top when the list is shorter than the viewport.
    layout->addStretch(1);
    m_tableView->setWidget(content);

    // The online state is read here once; after this, only the online notification changes it.
    m_isOnLine = AppMemoryData::sharedInstance().isOnLine();
    showCarInfo();
    // Cells have no title or enabled state until this first reloadData.
    reloadData();

    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_stopPicturesObserver = center.addObserver(this, QLatin1String(NotificationNames::stopPictures),
                                                [this](const Notification &) { stopPictures(); });
    m_picturesFailedObserver = center.addObserver(this, QLatin1String(NotificationNames::picturesInFailed),
                                                  [this](const Notification &) { picturesInFailed(); });
    // A transfer the link ended as failed (given up, or refused by its
    // checks) has been told to the user: the watchdog has nothing left to do.
    m_pictureEndedObserver = center.addObserver(this, QLatin1String(NotificationNames::picturesInFail),
                                                [this](const Notification &) { stopWatchdog(); });
    // Lays out the new widgets at once, since a screen that already has its size may get no
    // further resize event.
    resizeEvent(nullptr);
}

void VEMRemoteOperation::viewWillAppear(bool)
{
    // Only the call's own effect is used; its result is discarded.
    NetworkState::isNetworkEnabled();
}

void VEMRemoteOperation::viewDidAppear(bool)
{
    if (m_parentView && m_parentView->backBtn())
        m_parentView->backBtn()->show();
}

void VEMRemoteOperation::resizeEvent(QResizeEvent *)
{
    // The caption takes the top captionHeight (30 px) with 10 px side margins; on a 320 px wide
    // screen it is 300 px wide at x = 10, and the list fills from y = 30 to the bottom.
    if (m_carInfoLabel)
        m_carInfoLabel->setGeometry(10, 0, width() - 20, captionHeight);
    if (m_tableView)
        m_tableView->setGeometry(0, captionHeight, width(), height() - captionHeight);
}

void VEMRemoteOperation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PatternBackground::paint(painter, rect(), QColor(0xEF, 0xF4, 0xF9));
}

void VEMRemoteOperation::showCarInfo()
{
    if (m_carInfoLabel)
        m_carInfoLabel->setText(tr("当前车辆:%1 (%2)").arg(m_carMsg.VehicleNO.toUpper(), onlineWord(m_isOnLine)));
}

void VEMRemoteOperation::updateOnLineState(const Notification &notification)
{
    // The flag is read loosely, so whatever value type the notifier used is accepted; the caption
    // and cell states are then redone.
    m_isOnLine = LooseValue::boolValue(notification.userInfo.value(QLatin1String(NotificationKeys::isOnLine)));
    showCarInfo();
    reloadData();
}

void VEMRemoteOperation::reloadData()
{
    // Walks m_cells rather than the table, so before viewDidLoad this does nothing; it relies on
    // command() returning a command for every built cell, as both share the table's shape.
    for (int section = 0; section < m_cells.size(); ++section) {
        for (int row = 0; row < m_cells.at(section).size(); ++row) {
            const RemoteCommandTable::Command *command = RemoteCommandTable::command(section, row);
            QAbstractButton *cell = m_cells.at(section).at(row);
            cell->setText(command->title);
            cell->setEnabled(RemoteCommandTable::isEnabled(*command, m_isBubiao));
            cell->update();
        }
    }
}

QAbstractButton *VEMRemoteOperation::cellForRow(int section, int row) const
{
    // Out-of-range pairs such as (0, −1), or any section past the last, give null instead of
    // touching the lists.
    if (section < 0 || section >= m_cells.size() || row < 0 || row >= m_cells.at(section).size())
        return nullptr;
    return m_cells.at(section).at(row);
}

void VEMRemoteOperation::releaseTableView()
{
    if (m_tableView)
        m_tableView->setEnabled(true);
}

QWidget *VEMRemoteOperation::keyWindow() const
{
    // Dialogs and notices go on the platform's key window when there is one, otherwise on this
    // screen's own top-level window.
    if (QWidget *key = KeyWindow::get())
        return key;
    return window();
}

// Selecting a command.

void VEMRemoteOperation::didSelectRow(int section, int row)
{
    const RemoteCommandTable::Command *command = RemoteCommandTable::command(section, row);
    // Checks run in order: an enabled command, then the network, then the online state; a down
    // network returns silently, while an offline vehicle gets an alert.
    if (!command || !RemoteCommandTable::isEnabled(*command, m_isBubiao))
        return;
    if (!NetworkState::isNetworkEnabled())
        return;
    if (!m_isOnLine) {
        AlertPresenter::shared().show(tr("当前车辆不在线"), QString(), { tr("确定") });
        return;
    }
    // The form is formWidth wide and the command's own height tall; its tag is what
    // routeConfirmedForm later switches on.
    auto *form = new VEMRemoteContentView(QRect(0, 0, RemoteCommandTable::formWidth, command->height), command->title,
                                          command->kind);
    form->setTag(command->tag);
    auto *dialog = new VEMAlertView(form, command->title, keyWindow());
    dialog->setDelegate(this);
    dialog->present();
    // Only the last dialog is kept; the QPointer turns null once that dialog is deleted.
    m_alertView = dialog;

    if (command->kind == RemoteCommandTable::FormKind::Upgrade) {
        // The back end tells the terminal's firmware version while the form is open.
        if (keep(DataBuilder::buildTerminalFireWareVersionWithTerminalID(m_carMsg.TerminalID)))
            onSendSocketData();
        // The flag is set even when no version request could be built, so a later UDP answer still
        // tries to fill the version field, which then waits on m_firmwareVersion.
        m_isFirstSetFrirmware = true;
    }
}

void VEMRemoteOperation::clickedButtonAtIndex(VEMRemoteContentView *form, int index)
{
    // The form is stored before the null check, so a null form also clears m_remoteContentView;
    // setUdpIPAndPort, setLableValue and the UDP answers read this pointer later.
    m_remoteContentView = form;
    if (!form)
        return;
    switch (index) {
    case okIndex:
        // changeInfoData runs before routing, so routeConfirmedForm reads info() after it.
        form->changeInfoData();
        routeConfirmedForm(form);
        break;
    case intervalQueryIndex:
        // A frame that cannot be built shows the failure outcome; a built one is written with no
        // toast.
        if (keep(DataBuilder::buildIntervalAskWithTerminalID(m_carMsg.TerminalID)))
            onSendSocketData();
        else
            showOutcome(false);
        break;
    case upgradeQueryIndex:
        // The datagram goes out only when the address and port fields pass their checks; each
        // failed check shows its own alert.
        if (setUdpIPAndPort())
            sendUdpMessage();
        break;
    default:
        break;
    }
}

void VEMRemoteOperation::routeConfirmedForm(VEMRemoteContentView *form)
{
    const QVariantMap info = form->info();
    const QString terminalId = m_carMsg.TerminalID;
    // text and number read form values by key through LooseValue, so each key is accepted whatever
    // type the form stored.
    const auto text = [&info](const char *key) { return LooseValue::stringValue(info.value(QLatin1String(key))); };
    const auto number = [&info](const char *key) { return LooseValue::intValue(info.value(QLatin1String(key))); };
    switch (form->tag()) {
    case 1:
        forTakePictures(int(number("shexiantou")), int(number("fenbianlv")));
        break;
    case 2: {
        // An input reportInterval rejects gets a toast and no frame is built.
        const std::optional<qint64> interval = RemoteCommandTable::reportInterval(text("zhongduan"));
        if (!interval) {
            onToastWithMsg(tr("输入不能为空或0"));
            break;
        }
        if (!keep(DataBuilder::buildVehicleSendIntervalWithTerminalID(terminalId, *interval))) {
            showOutcome(false);
            break;
        }
        onSendSocketData();
        onToastWithMsg(tr("终端发送间隔指令已发送"));
        break;
    }
    case 3:
        // Tags 3, 6, 7 and 8 go through sendDateToSocket, which toasts before writing and may arm
        // the reply timer; tags 2, 4 and 5 write directly and toast after.
        sendDateToSocket(RemoteCommandTable::upgradeParameters(info), 3);
        break;
    case 4:
        if (!keep(DataBuilder::buildVehicleResetWithTerminalID(terminalId))) {
            showOutcome(false);
            break;
        }
        onSendSocketData();
        onToastWithMsg(tr("终端复位指令已发送"));
        break;
    case 5:
        // The values under the keys ending in _2 to _5 become flags, any non-zero number counting
        // as true, and the _1 value is the text.
        if (!keep(DataBuilder::buildVehicleTextRequestWithTerminalID(
                terminalId, number("xinxixiafa_2") != 0, number("xinxixiafa_3") != 0, number("xinxixiafa_4") != 0,
                number("xinxixiafa_5") != 0, text("xinxixiafa_1")))) {
            showOutcome(false);
            break;
        }
        onSendSocketData();
        onToastWithMsg(tr("文本信息已发送"));
        break;
    case 6:
        sendDateToSocket(RemoteCommandTable::questionValues(info), 6);
        break;
    case 7:
        sendDateToSocket({ text("chezaidianhua") }, 7);
        break;
    case 8:
        sendDateToSocket({ text("yuanchengjianting") }, 8);
        break;
    default:
        // Any other tag is sent with no values; trackedFrame decides whether a frame comes of it.
        sendDateToSocket({}, form->tag());
        break;
    }
}

bool VEMRemoteOperation::keep(const std::optional<QByteArray> &frame)
{
    // A failed build empties m_instructionData, so a send after it writes nothing instead of
    // repeating the previous frame.
    m_instructionData = frame.value_or(QByteArray());
    return frame.has_value();
}

void VEMRemoteOperation::onSendSocketData()
{
    // Needs both a parent link and a non-empty frame; every write uses the same time-out and
    // commandTag so the dispatch can route its write time-outs back to this tab.
    if (m_parentView && !m_instructionData.isEmpty())
        m_parentView->writeData(m_instructionData, commandTimeoutSeconds, commandTag);
}

void VEMRemoteOperation::sendDateToSocket(const QStringList &values, int tag)
{
    if (!keep(RemoteCommandTable::trackedFrame(tag, m_carMsg.TerminalID, values))) {
        // Nothing went out, so the user must not be told it did.
        qCInfo(lcControl) << "command" << tag << "could not be built";
        showOutcome(false);
        return;
    }
    onToastWithMsg(tr("指令处理中"));
    onSendSocketData();
    // Commands that expect no reply stop here, without a timer.
    if (!RemoteCommandTable::awaitsReply(tag))
        return;
    // The timer is created on the first tracked command and reused afterwards.
    if (!m_timeOutTimer) {
        m_timeOutTimer = new Timer(commandReplyTimeoutMs, true, this);
        connect(m_timeOutTimer, &Timer::timeout, this, &VEMRemoteOperation::onTimeOut);
    }
    // A newer command waits its own full time.
    m_timeOutTimer->start();
}

void VEMRemoteOperation::onTimeOut()
{
    // Only a notice: nothing is resent and no state changes.
    showNotice(tr("操作超时"), commandTimedOutMs);
}

void VEMRemoteOperation::onToastWithMsg(const QString &text)
{
    // On the key window: the upgrade and picture dialogs stay open over this
    // screen after OK, and what a command did must show above them.
    showNotice(text, noticeMs);
}

void VEMRemoteOperation::showOutcome(bool succeeded)
{
    showNotice(succeeded ? tr("指令执行完毕") : tr("指令执行失败"), outcomeMs);
}

void VEMRemoteOperation::showNotice(const QString &text, int shownMs)
{
    // An overlay already on the key window is reused, so back-to-back notices replace each other's
    // text instead of stacking; the processing toast, for example, is overwritten by the outcome.
    QWidget *key = keyWindow();
    ProgressOverlay *notice = ProgressOverlay::find(key);
    if (!notice)
        notice = new ProgressOverlay(key);
    notice->setMode(ProgressOverlay::Mode::Text);
    notice->setLabelText(text);
    notice->showOverlay();
    notice->hideOverlay(shownMs);
}

// The link's reports.

void VEMRemoteOperation::whetherReceived(bool received, const TerminalFrame *)
{
    // Any report stops the reply timer, so no time-out notice follows an outcome already shown.
    if (m_timeOutTimer)
        m_timeOutTimer->stop();
    showOutcome(received);
}

void VEMRemoteOperation::setLableValue(const QString &value)
{
    // The open dialog's form is used when it carries tag 2; otherwise the last form a button was
    // clicked on gets the value in its field 1020.
    VEMRemoteContentView *form = m_alertView ? m_alertView->contentView() : nullptr;
    if (!form || form->tag() != 2)
        form = m_remoteContentView;
    if (!form)
        return;
    if (QLineEdit *field = form->textField(1020))
        field->setText(value);
}

void VEMRemoteOperation::didGetBindResponse(const TerminalFrame &frame)
{
    const std::optional<quint8> result = frame.bindResult();
    if (!result)
        return;
    // Unlike showNotice, this overlay is made fresh on this screen, not reused on the key window,
    // and is raised above the list.
    auto *notice = new ProgressOverlay(this);
    notice->setMode(ProgressOverlay::Mode::Text);
    // A non-zero result picks the first text, zero the second; a frame without a result shows
    // nothing.
    notice->setLabelText(*result != 0 ? tr("解除绑定成功") : tr("绑定成功"));
    notice->raise();
    notice->showOverlay();
    notice->hideOverlay(bindNoticeMs);
}

void VEMRemoteOperation::setCurrentImageCount(int total)
{
    m_currentImageCount = total;
}

std::optional<QString> VEMRemoteOperation::commandFromData(const QByteArray &data)
{
    return RemoteCommandTable::commandFromData(data);
}

// Pictures.

void VEMRemoteOperation::forTakePictures(int camera, int resolution)
{
    // The received flag is cleared before arming, so data from an earlier picture cannot count for
    // this one.
    if (m_parentView)
        m_parentView->setIsReceiveImageData(false);
    // A new watchdog starts only when none is running; a second picture while one is armed does
    // not restart its 30 s.
    if (!m_isReceiveDataTimer) {
        m_isReceiveDataTimer = new Timer(pictureWatchdogMs, true, this);
        connect(m_isReceiveDataTimer, &Timer::timeout, this, &VEMRemoteOperation::checkIsReceiveData);
        m_isReceiveDataTimer->start();
    }
    // A frame that cannot be built ends the picture at once as a failure.
    if (!onVehicleTakePictures(camera, resolution)) {
        stopWatchdog();
        givePictureUp();
        return;
    }
    onSendSocketData();
}

bool VEMRemoteOperation::onVehicleTakePictures(int camera, int resolution)
{
    const bool built
        = keep(DataBuilder::buildImmediatelyTakePicturesWithTerminalID(m_carMsg.TerminalID, camera, 1, 1, resolution));
    if (m_parentView)
        m_parentView->setIsReceiveImageData(false);
    return built;
}

void VEMRemoteOperation::stopWatchdog()
{
    // Repeat calls do nothing once the pointer is null; deleteLater is used because this runs
    // inside the timer's own timeout through checkIsReceiveData.
    if (!m_isReceiveDataTimer)
        return;
    m_isReceiveDataTimer->stop();
    m_isReceiveDataTimer->deleteLater();
    m_isReceiveDataTimer = nullptr;
}

void VEMRemoteOperation::checkIsReceiveData()
{
    // The flag is read before the watchdog goes; any image data since the start counts, and the
    // watchdog simply ends.
    const bool received = m_parentView && m_parentView->isReceiveImageData();
    stopWatchdog();
    if (!received)
        givePictureUp();
}

void VEMRemoteOperation::picturesInFailed()
{
    stopWatchdog();
    givePictureUp();
}

void VEMRemoteOperation::givePictureUp()
{
    stopPictures();
    // This screen observes picturesInFail with stopWatchdog; the watchdog is already gone by then,
    // so that call does nothing.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInFail));
    CommUtility::alert(tr("温馨提示"), tr("拍照失败,请稍后重试"));
    AppMemoryData::sharedInstance().setIsPictureProgress(false);
}

void VEMRemoteOperation::stopPictures()
{
    AppMemoryData::sharedInstance().setIsPictureProgress(false);
    // The current count is set equal to the total before the parent's picture flags and timers are
    // stopped.
    m_currentImageCount = m_totalImageCount;
    if (m_parentView) {
        m_parentView->setBeginPicture(false);
        m_parentView->setIsReceiveImageData(false);
    }
    stopWatchdog();
    if (m_parentView)
        m_parentView->stopPictureTimers();
}

// Firmware upgrade and the terminal query.

void VEMRemoteOperation::_onProcessFirmVersionResponse(const TerminalFrame &frame)
{
    // Three outcomes: no value leaves the stored version as is, a null string clears it, and any
    // other string replaces it.
    const std::optional<QString> version = RemoteCommandTable::firmwareVersion(frame);
    if (!version)
        return;
    if (version->isNull())
        m_firmwareVersion.reset();
    else
        m_firmwareVersion = *version;
}

bool VEMRemoteOperation::setUdpIPAndPort()
{
    VEMRemoteContentView *form = m_remoteContentView;
    // Fields 1034 and 1035 read as empty when the form or the field is missing, which leads to the
    // empty-input alert.
    const QString address = form && form->textField(1034) ? form->textField(1034)->text() : QString();
    const QString port = form && form->textField(1035) ? form->textField(1035)->text() : QString();
    if (address.isEmpty() || port.isEmpty()) {
        AlertPresenter::shared().show(tr("提示"), tr("服务器地址和端口不能为空"), { tr("取消") });
        return false;
    }
    if (const std::optional<QString> problem = RemoteFormRules::udpPortProblem(port)) {
        AlertPresenter::shared().show(tr("提示"), *problem, { tr("取消") });
        return false;
    }
    m_udpIp = address;
    // The port is parsed only after udpPortProblem has accepted its text.
    m_udpport = *PortNumber::fromText(port);
    return true;
}

void VEMRemoteOperation::sendUdpMessage()
{
    // Each query replaces the previous link: it is detached, closed and deleted later, so its late
    // datagrams reach no delegate.
    if (m_udpSocket) {
        m_udpSocket->setDelegate(nullptr);
        m_udpSocket->close();
        m_udpSocket->deleteLater();
    }
    m_udpSocket = new UdpLink(this, this);
    m_udpSocket->sendData(RemoteCommandTable::terminalQueryDatagram(m_carMsg.TerminalID), m_udpIp, m_udpport, -1, 0);
    // Receiving is armed here and again in didReceiveData after each datagram, so answers keep
    // arriving while the link lives.
    m_udpSocket->receiveData(-1, 0);
}

void VEMRemoteOperation::didReceiveData(UdpLink *link, const QByteArray &data, long, const QString &, quint16)
{
    link->receiveData(-1, 0);
    // Each datagram is decoded as GB18030 into the form's status text; the version field is tried
    // only while the first-set flag stands.
    setFirmTintValue(Gb18030::decode(data));
    if (m_isFirstSetFrirmware)
        setFirmVersonValue();
}

void VEMRemoteOperation::setFirmTintValue(const QString &text)
{
    if (m_remoteContentView)
        m_remoteContentView->setStatusText(text);
}

void VEMRemoteOperation::setFirmVersonValue()
{
    if (!m_remoteContentView)
        return;
    QLineEdit *field = m_remoteContentView->textField(1037);
    // Filled only when the field exists, a version is known and the field is empty; with a version
    // known but text already typed, nothing changes and the flag stays set.
    if (!field || !m_firmwareVersion || !field->text().isEmpty())
        return;
    field->setText(*m_firmwareVersion);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, Qt::red);
    field->setPalette(palette);
    // The style sheet is also set, since a style sheet on the field would override the palette's
    // text color.
    field->setStyleSheet(field->styleSheet() + QStringLiteral(" color: red;"));
    // Cleared only after a fill, so later answers keep trying until one succeeds.
    m_isFirstSetFrirmware = false;
}

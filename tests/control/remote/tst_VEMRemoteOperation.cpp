/*
 * Exercises the remote-control tab VEMRemoteOperation through RemoteFixture. The fixture shows the
 * tab in a host that records each frame written instead of sending it, and drives the tab's timers
 * with a fake clock, f.clock. Tapping a row of the command list opens a VEMAlertView dialog whose
 * VEMRemoteContentView form holds fields identified by numeric tags. Tests fill those fields,
 * press OK, Cancel or Query, and check the alerts, overlay notices and written frames that follow.
 * Data-driven cases pass their input as Fill callbacks, registered as a metatype so QTest can
 * carry them. Other tests cover the dialog's layout and animation, the picture transfer and its
 * watchdog, and the UDP query to a FakeUpgradeServer.
 */
#include "RemoteTestSupport.h"

#include "RenderShot.h"
#include "TestRegistry.h"
#include "X11Child.h"

#include "control/remote/BECheckBox.h"
#include "core/util/Gb18030.h"
#include "peers/FakeRelay.h"
#include "peers/FakeUpgradeServer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Spinner.h"

#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QUdpSocket>

#include <functional>
#include <memory>

using namespace RemoteTest;

namespace {
// Packs a value into two bytes, high byte first, the layout of the port and time-limit fields in
// the upgrade body. For example, 9888 (0x26A0) becomes 0x26 0xA0.
QByteArray u16(quint16 value)
{
    QByteArray bytes;
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
    return bytes;
}

// What a test types into the form of a command before OK.
using Fill = std::function<void(RemoteFixture &)>;

// The expected body of the upgrade command: one leading byte, then eleven fields joined by
// semicolons. The two ports and the time limit of 40 are raw two-byte values, not text. The
// default port of 9888 is the one the form offers when nothing else is set.
QByteArray upgradeBody(quint16 udpPort = 9888)
{
    // URL; access point; user; password; server; TCP port; UDP port;
    // manufacturer; hardware; firmware; time limit.
    return QByteArray("\x01") + ";CMNET;;;127.0.0.1;" + u16(0) + ";" + u16(udpPort) + ";QUOND;;V1.0;" + u16(40);
}

// The leading byte of the text command's body when the form's checks are left as they open;
// rowFramesOnOk expects it before the GB 18030 bytes of the typed text.
const QByteArray textFlags("\x0C"); // display and TTS on

// The overlays on screen in the window.
QList<ProgressOverlay *> overlaysOnScreen(QWidget *window)
{
    // Only visible overlays count, so an overlay left hidden after its notice ended is not taken
    // for one on screen.
    QList<ProgressOverlay *> shown;
    for (ProgressOverlay *overlay : window->findChildren<ProgressOverlay *>()) {
        if (overlay->isVisible())
            shown << overlay;
    }
    return shown;
}

// Where a window's picture differs from an earlier one: the part that was
// drawn over it since.
QRect drawnOver(QWidget *window, const QImage &before)
{
    // The new grab is converted to the earlier image's format so that equal colours compare equal
    // pixel by pixel. Only the area both images share is compared.
    const QImage now = window->grab().toImage().convertToFormat(before.format());
    QRect changed;
    for (int y = 0; y < qMin(now.height(), before.height()); ++y) {
        for (int x = 0; x < qMin(now.width(), before.width()); ++x) {
            // Each differing pixel widens the union rectangle. If nothing differs, the rectangle
            // stays empty, which the tests read as nothing drawn yet.
            if (now.pixel(x, y) != before.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}
} // namespace

// Lets QTest::addColumn<Fill> and QFETCH store and read the callbacks.
Q_DECLARE_METATYPE(Fill)

class TestVEMRemoteOperation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and delivers the events still queued, so work one test left
    // pending does not act during the next.
    void cleanup();

    void captionAndRows();
    void rowFramesOnOk_data();
    void rowFramesOnOk();
    void networkDownShowsOnlyTheNetworkAlert();
    void offlineVehicleShowsOnlyTheOfflineAlert();
    void onlineStateChangeUpdatesTheCaption();
    void outcomeNotices();
    void commandTimeOutTellsTheUser();
    void intervalInputs_data();
    void intervalInputs();
    void intervalQueryAndAnswer();
    void bindAnswers_data();
    void bindAnswers();
    void phoneValidation_data();
    void phoneValidation();
    void textAndQuestionValidation();
    void upgradeValidationKeepsTheDialogOpen();
    void frameThatCannotBeBuiltIsReportedAsFailed();
    void messageTooLongForAFrameIsRefusedBeforeSending_data();
    void messageTooLongForAFrameIsRefusedBeforeSending();
    void upgradePortIsOneTo65535_data();
    void upgradePortIsOneTo65535();
    void upgradeFormShowsItsBuiltInPort();
    void upgradeAnswerIsShownWhole();
    void longUpgradeAnswerScrolls();
    void resultStandsAloneWithoutSpinner();
    void dialogGrowsIn();
    void pasteIntoTheFormsWhereNoProgramOwnsTheClipboard();
    void pasteIntoTheFormsOnAnX11Desktop();
    void confirmFormAsksForTheCommand();
    void checkBoxes();
    void dialogGoesWithTheTab();
    void upgradeDialogMakesRoomForTheKeyboard();
    void dialogsLieBetweenTheBarAndTheBottom_data();
    void dialogsLieBetweenTheBarAndTheBottom();

    void pictureStartsWithCameraAndResolution();
    void pictureProgressIsShown();
    void pictureGivenUpByTheWatchdog();
    void pictureDataKeepsTheWatchdogQuiet();
    void secondPictureDoesNotRestartTheWatchdog();
    void terminalFailureGivesThePictureUp();
    void stopPicturesAbandonsTheTransfer();
    void cancelWhileTakingAPicture();
    void pictureFormReopensReceiving();
    void pictureFrameIsBuiltByItsOwnStep();
    void transferEndedByTheLinkSilencesTheWatchdog();

    void firmwareVersionReachesTheFormThroughTheTerminalQuery();
    void typedFirmwareVersionIsKept();
    void terminalQueryNeedsAddressAndPort();
    void terminalQueryIgnoresOtherSenders();
    void notAsciiFirmwareGivesNoVersion();

    void renders();
};

void TestVEMRemoteOperation::cleanup()
{
    QCoreApplication::processEvents();
}

// The caption names the plate and the online state. Section 1 ends at row 7, so row 8 has no cell.
void TestVEMRemoteOperation::captionAndRows()
{
    RemoteFixture f;
    QCOMPARE(f.remote()->carInfoLabel()->text(), QStringLiteral("当前车辆:皖A12345 (在线)"));
    QCOMPARE(f.remote()->cellForRow(0, 0)->text(), QStringLiteral("图像抓拍拍照"));
    QCOMPARE(f.remote()->cellForRow(1, 7)->text(), QStringLiteral("恢复电路"));
    QVERIFY(!f.remote()->cellForRow(1, 8));
    // The back button is shown once the tab has appeared.
    f.remote()->viewWillAppear(false);
    f.remote()->viewDidAppear(false);
    QVERIFY(!f.host->backBtn()->isHidden());
}

// Each row of the command list is added twice, once for each group. A row gives whether its cell
// is enabled in that group, what to type, and the message ID and body expected when OK is pressed;
// a disabled row expects no dialog and no frame.
void TestVEMRemoteOperation::rowFramesOnOk_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<int>("messageId");
    QTest::addColumn<QByteArray>("body");

    // Forms that take no input, such as the confirmations and the picture form, are sent with the
    // values they open with.
    const Fill none = [](RemoteFixture &) {};
    const Fill interval = [](RemoteFixture &f) { f.type(1020, QStringLiteral("30")); };
    // Only the firmware version is typed, because the upgrade form opens with its other fields
    // already filled in.
    const Fill upgrade = [](RemoteFixture &f) { f.type(1037, QStringLiteral("V1.0")); };
    const Fill text = [](RemoteFixture &f) { f.type(1051, QStringLiteral("你好")); };
    const Fill question = [](RemoteFixture &f) {
        f.type(1061, QStringLiteral("q"));
        // The question form takes its answers one per line, so "a\nb" gives two answers.
        f.type(1062, QStringLiteral("a\nb"));
    };
    const Fill phone = [](RemoteFixture &f) { f.type(1071, QStringLiteral("13900000000")); };

    // standard and other say whether the cell is enabled in standardGroup and in otherGroup; id
    // and body are not used when it is disabled.
    struct Row
    {
        int section;
        int row;
        bool standard;
        bool other;
        Fill fill;
        int id;
        QByteArray body;
    };
    const QList<Row> rows {
        { 0, 0, true, false, none, 0x8801, QByteArray::fromHex("010001000100010a00000000") },
        { 0, 1, true, true, interval, 0x8103, QByteArray::fromHex("0100000029040000001e") },
        { 0, 2, true, false, upgrade, 0x8105, upgradeBody() },
        { 0, 3, true, false, none, 0x8105, QByteArray::fromHex("04") },
        { 0, 4, true, false, text, 0x8300, textFlags + Gb18030::encode(QStringLiteral("你好")) },
        { 0, 5, true, false, question, 0x8302, QByteArray::fromHex("0c01710100016102000162") },
        { 1, 0, true, false, phone, 0x8400, QByteArray("\x00", 1) + "13900000000" },
        { 1, 1, true, true, phone, 0x8400, QByteArray("\x01") + "13900000000" },
        { 1, 2, false, false, none, 0, {} },
        { 1, 3, false, false, none, 0, {} },
        { 1, 4, true, false, none, 0x8F01, QByteArray::fromHex("01000000") },
        { 1, 5, true, false, none, 0x8F01, QByteArray::fromHex("02000000") },
        { 1, 6, true, false, none, 0x8F01, QByteArray::fromHex("04000000") },
        { 1, 7, true, false, none, 0x8F01, QByteArray::fromHex("08000000") },
    };
    // Test names carry the group and the section/row, so a failing row can be told apart in each
    // group.
    for (const Row &row : rows) {
        QTest::addRow("部标 %d/%d", row.section, row.row)
            << standardGroup << row.section << row.row << row.standard << row.fill << row.id << row.body;
        QTest::addRow("C 组 %d/%d", row.section, row.row)
            << otherGroup << row.section << row.row << row.other << row.fill << row.id << row.body;
    }
}

void TestVEMRemoteOperation::rowFramesOnOk()
{
    QFETCH(QString, group);
    QFETCH(int, section);
    QFETCH(int, row);
    QFETCH(bool, enabled);
    QFETCH(Fill, fill);
    QFETCH(int, messageId);
    QFETCH(QByteArray, body);

    // The fixture shows the tab for the given group, and whether a cell is enabled depends on that
    // group.
    RemoteFixture f(group);
    QAbstractButton *cell = f.remote()->cellForRow(section, row);
    QCOMPARE(cell->isEnabled(), enabled);
    f.tap(section, row);
    // Tapping a disabled cell must open no dialog and write nothing.
    if (!enabled) {
        QVERIFY(!f.dialog());
        QVERIFY(f.host->writes.isEmpty());
        return;
    }
    QVERIFY(f.dialog());
    // The dialog takes its title from the cell's own text.
    QCOMPARE(f.dialog()->title(), cell->text());
    fill(f);
    f.pressOk();
    const Written written = f.lastWritten();
    QCOMPARE(int(written.messageId), messageId);
    QCOMPARE(written.terminalId, terminalId);
    QCOMPARE(written.body.toHex(), body.toHex());
    // Every command row is written with tag 11 and a 10-second write timeout, and the tab keeps a
    // copy of the bytes it wrote in instructionData.
    QCOMPARE(f.host->writes.last().tag, 11L);
    QCOMPARE(f.host->writes.last().timeoutSeconds, 10.0);
    QCOMPARE(f.remote()->instructionData(), f.host->writes.last().data);
}

void TestVEMRemoteOperation::networkDownShowsOnlyTheNetworkAlert()
{
    RemoteFixture f;
    // With the network reported missing, a tap shows only the network alert: no dialog opens and
    // nothing is written.
    Reachability::setOverride(false);
    f.tap(1, 4);
    RemoteFixture::settle();
    QCOMPARE(alertsShown(), QStringList({ "网络状态/网络不存在,请检查网络" }));
    QVERIFY(!f.dialog());
    QVERIFY(f.host->writes.isEmpty());
}

void TestVEMRemoteOperation::offlineVehicleShowsOnlyTheOfflineAlert()
{
    // The second argument, false, shows the vehicle offline, as the caption confirms.
    RemoteFixture f(standardGroup, false);
    QCOMPARE(f.remote()->carInfoLabel()->text(), QStringLiteral("当前车辆:皖A12345 (不在线)"));
    f.tap(0, 1);
    RemoteFixture::settle();
    QCOMPARE(alertsShown(), QStringList({ "当前车辆不在线/" }));
    // The offline alert has a single confirm button.
    QCOMPARE(AlertPresenter::shared().history().first().buttons, QStringList({ "确定" }));
    QVERIFY(!f.dialog());
}

void TestVEMRemoteOperation::onlineStateChangeUpdatesTheCaption()
{
    RemoteFixture f(standardGroup, false);
    // The same map is posted as both arguments. Its isOnLine value of 1 marks the vehicle online,
    // which updates the caption and lets a tap open the dialog again.
    const QVariantMap state { { QStringLiteral("isOnLine"), 1 } };
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), state, state);
    QCOMPARE(f.remote()->carInfoLabel()->text(), QStringLiteral("当前车辆:皖A12345 (在线)"));
    QVERIFY(f.remote()->isOnLine());
    f.tap(1, 4);
    QVERIFY(f.dialog());
}

void TestVEMRemoteOperation::outcomeNotices()
{
    RemoteFixture f;
    f.tap(1, 4);
    f.pressOk();
    // Pressing OK shows the processing notice and starts the reply timer.
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令处理中"));
    QVERIFY(f.remote()->timeOutTimer()->isActive());
    // The fake relay builds a reply frame with message 0x0F01 and flow number 1. dealByte7D
    // escapes it as it would come off the wire, and it is parsed back into a TerminalFrame before
    // the tab receives it as a reply.
    QByteArray bytes = FakeRelay::buildFrame(0x0F01, terminalId, 1, QByteArray::fromHex("000100"));
    ByteUtility::dealByte7D(bytes);
    const TerminalFrame reply = *TerminalFrame::fromBytes(bytes);
    f.remote()->whetherReceived(true, &reply);
    // A received reply shows the done notice and stops the timer; the notice is gone 2000 ms
    // later.
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令执行完毕"));
    QVERIFY(!f.remote()->timeOutTimer()->isActive());
    f.clock.advance(2000);
    QCOMPARE(overlayText(f.window.get()), QString());

    // Passing false with no frame reports a failure instead.
    f.remote()->whetherReceived(false, nullptr);
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令执行失败"));
}

void TestVEMRemoteOperation::commandTimeOutTellsTheUser()
{
    RemoteFixture f;
    f.tap(1, 5);
    f.pressOk();
    // One millisecond short of commandReplyTimeoutMs nothing shows; the last millisecond brings
    // the time-out notice, which stays no longer than 1500 ms.
    f.clock.advance(VEMRemoteOperation::commandReplyTimeoutMs - 1);
    QCOMPARE(overlayText(f.window.get()), QString());
    f.clock.advance(1);
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("操作超时"));
    f.clock.advance(1500);
    QCOMPARE(overlayText(f.window.get()), QString());

    // The question and the call get their answers elsewhere: no time-out for them.
    f.tap(0, 5);
    f.type(1061, QStringLiteral("q"));
    f.type(1062, QStringLiteral("a"));
    f.pressOk();
    // Sending the question does not start the reply timer.
    QVERIFY(!f.remote()->timeOutTimer()->isActive());
}

void TestVEMRemoteOperation::intervalInputs_data()
{
    // alert is the title/message text of an alert that keeps the dialog open, notice is the
    // overlay text, and sent says whether a frame is written.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("sent");
    // Empty input is refused with an alert. Zero, letters and a negative number are all refused
    // with the same overlay notice instead, and nothing is sent.
    QTest::newRow("empty") << QString() << QStringLiteral("输入不能为空/") << QString() << false;
    QTest::newRow("zero") << QStringLiteral("0") << QString() << QStringLiteral("输入不能为空或0") << false;
    QTest::newRow("letters") << QStringLiteral("abc") << QString() << QStringLiteral("输入不能为空或0") << false;
    QTest::newRow("thirty") << QStringLiteral("30") << QString() << QStringLiteral("终端发送间隔指令已发送") << true;
    QTest::newRow("negative") << QStringLiteral("-5") << QString() << QStringLiteral("输入不能为空或0") << false;
}

void TestVEMRemoteOperation::intervalInputs()
{
    QFETCH(QString, typed);
    QFETCH(QString, alert);
    QFETCH(QString, notice);
    QFETCH(bool, sent);
    RemoteFixture f;
    f.tap(0, 1);
    f.type(1020, typed);
    f.pressOk();
    // settle lets queued alerts and notices appear before they are read.
    RemoteFixture::settle();
    QCOMPARE(alertsShown(), alert.isEmpty() ? QStringList() : QStringList { alert });
    QCOMPARE(overlayText(f.window.get()), notice);
    QCOMPARE(!f.host->writes.isEmpty(), sent);
    // Refused input keeps the dialog; any other OK closes it.
    QCOMPARE(bool(f.dialog()), !alert.isEmpty());
    // The interval fills the body's last four bytes, high byte first: 30 becomes 0x0000001E.
    if (sent)
        QCOMPARE(f.lastWritten().body.right(4).toHex(), QByteArray("0000001e"));
}

void TestVEMRemoteOperation::intervalQueryAndAnswer()
{
    RemoteFixture f;
    f.tap(0, 1);
    QVERIFY(f.dialog()->queryButton());
    // The query button's title ends in two spaces. Pressing it writes 0x8104 with the flow number
    // FlowNumManage holds at that time.
    QCOMPARE(f.dialog()->queryButton()->title(), QStringLiteral("查询  "));
    f.pressQuery();
    QCOMPARE(int(f.lastWritten().messageId), 0x8104);
    QCOMPARE(FlowNumManage::sharedInstance().messgesFlowNum(), f.lastWritten().flowNumber);
    // setLableValue writes the answered value into field 1020 and leaves the dialog open.
    f.remote()->setLableValue(QStringLiteral("30"));
    QCOMPARE(f.form()->textField(1020)->text(), QStringLiteral("30"));
    QVERIFY(f.dialog());
}

void TestVEMRemoteOperation::bindAnswers_data()
{
    // The first body byte picks the notice, and an empty body shows none.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    QTest::newRow("bound") << QByteArray::fromHex("00") << QStringLiteral("绑定成功");
    QTest::newRow("unbound") << QByteArray::fromHex("01") << QStringLiteral("解除绑定成功");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestVEMRemoteOperation::bindAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    RemoteFixture f;
    // A bind response with message 0x8FE5 and flow number 3, escaped and parsed as a received
    // frame would be.
    QByteArray bytes = FakeRelay::buildFrame(0x8FE5, terminalId, 3, body);
    ByteUtility::dealByte7D(bytes);
    f.remote()->didGetBindResponse(*TerminalFrame::fromBytes(bytes));
    // The notice shows on the tab itself rather than on the window, and lasts no longer than 2000
    // ms.
    QCOMPARE(overlayText(f.remote()), notice);
    if (!notice.isEmpty()) {
        f.clock.advance(2000);
        QCOMPARE(overlayText(f.remote()), QString());
    }
}

void TestVEMRemoteOperation::phoneValidation_data()
{
    // Rows 0 and 1 of section 1 share the phone field 1071 and its checks, which refuse both empty
    // input and ten digits.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("button");
    for (int row : { 0, 1 }) {
        QTest::addRow("%d empty", row) << row << QString() << QStringLiteral("输入不能为空/") << QStringLiteral("好");
        QTest::addRow("%d ten digits", row)
            << row << QStringLiteral("1390000000") << QStringLiteral("错误/手机号格式不正确") << QStringLiteral("好");
    }
}

void TestVEMRemoteOperation::phoneValidation()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, alert);
    QFETCH(QString, button);
    RemoteFixture f;
    f.tap(1, row);
    QCOMPARE(f.form()->textField(1071)->placeholderText(), QStringLiteral("请输入电话号码"));
    f.type(1071, typed);
    f.pressOk();
    // Each refusal shows one alert with a single button, keeps the dialog open with the typed
    // text, and writes nothing.
    QCOMPARE(alertsShown(), QStringList({ alert }));
    QCOMPARE(AlertPresenter::shared().history().first().buttons, QStringList({ button }));
    QVERIFY(f.dialog());
    QCOMPARE(f.form()->textField(1071)->text(), typed);
    QVERIFY(f.host->writes.isEmpty());
}

void TestVEMRemoteOperation::textAndQuestionValidation()
{
    RemoteFixture f;
    f.tap(0, 4);
    // The text form starts with 显示屏 and TTS on.
    QCOMPARE(f.form()->checks(),
             (RemoteFormRules::Checks { { 1052, false }, { 1053, true }, { 1054, false }, { 1055, true } }));
    // OK on the empty text form is refused; Cancel then closes the form.
    f.pressOk();
    QCOMPARE(alertsShown(), QStringList({ "输入不能为空/" }));
    QVERIFY(f.dialog());
    f.pressCancel();
    RemoteFixture::settle();
    QVERIFY(!f.dialog());

    // The history is cleared so that only the question form's alert is counted below.
    AlertPresenter::shared().clearHistory();
    f.tap(0, 5);
    // A question with no answers is refused with the same alert.
    f.type(1061, QStringLiteral("q"));
    f.pressOk();
    QCOMPARE(alertsShown(), QStringList({ "输入不能为空/" }));
    QVERIFY(f.host->writes.isEmpty());
}

void TestVEMRemoteOperation::upgradeValidationKeepsTheDialogOpen()
{
    RemoteFixture f;
    f.tap(0, 2);
    // The upgrade form opens with its fields already filled in, holding the same values
    // upgradeBody expects, and field 1033 hides what it holds.
    QCOMPARE(f.form()->textField(1031)->text(), QStringLiteral("CMNET"));
    QCOMPARE(f.form()->textField(1034)->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(f.form()->textField(1036)->text(), QStringLiteral("QUOND"));
    QCOMPARE(f.form()->textField(1040)->text(), QStringLiteral("40"));
    QCOMPARE(f.form()->textField(1033)->echoMode(), QLineEdit::Password);
    // Opening the form writes one frame, a 0x8F0A firmware query; later checks count writes
    // against this one.
    const int firmwareQueries = int(f.host->writes.size());
    QCOMPARE(firmwareQueries, 1);
    QCOMPARE(int(f.lastWritten().messageId), 0x8F0A);

    // OK without a firmware version is refused by an alert naming the required fields. Nothing
    // more is written and OK stays enabled.
    f.pressOk();
    QCOMPARE(alertsShown(), QStringList({ "服务器地址、UDP端口、固件版本输入不能为空/" }));
    QVERIFY(f.dialog()->okButton()->isEnabled());
    QCOMPARE(f.host->writes.size(), firmwareQueries);

    f.type(1037, QStringLiteral("V1.0"));
    f.type(1038, QStringLiteral("HW2"));
    // Once the input is valid, OK sends the command and disables itself. The dialog stays open
    // with Cancel usable while the processing notice shows.
    f.pressOk();
    QVERIFY(f.dialog());
    QVERIFY(!f.dialog()->okButton()->isEnabled());
    QVERIFY(f.dialog()->cancelButton()->isEnabled());
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令处理中"));
    // The hardware version travels as parameter 8, the firmware version as 9.
    const QList<QByteArray> items = f.lastWritten().body.mid(1).split(';');
    // The body's leading byte is dropped before splitting, which leaves exactly eleven fields.
    QCOMPARE(items.size(), 11);
    QCOMPARE(items.at(8), QByteArray("HW2"));
    QCOMPARE(items.at(9), QByteArray("V1.0"));
}

void TestVEMRemoteOperation::frameThatCannotBeBuiltIsReportedAsFailed()
{
    RemoteFixture f;
    // An interval past 32 bits does not fit the parameter.
    f.tap(0, 1);
    // 4294967296 is 2^32, one more than a 32-bit field can hold.
    f.type(1020, QStringLiteral("4294967296"));
    // The frame cannot be built, so nothing is written, a failure is reported, and instructionData
    // stays empty.
    f.pressOk();
    QVERIFY(f.host->writes.isEmpty());
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令执行失败"));
    QVERIFY(f.remote()->instructionData().isEmpty());

    // A vehicle whose terminal ID cannot go into a frame.
    f.clock.advance(2000);
    // After the failure notice has expired, an empty CarMsgEntity leaves no terminal ID to put in
    // the frame.
    f.remote()->setCarMsg(CarMsgEntity());
    f.tap(1, 4);
    f.pressOk();
    QVERIFY(f.host->writes.isEmpty());
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令执行失败"));
}

void TestVEMRemoteOperation::messageTooLongForAFrameIsRefusedBeforeSending_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("refusal");

    // Each builder copies its strings into the Fill it returns, so the callbacks still hold them
    // when the test function runs.
    const auto text = [](const QString &typed) { return Fill([typed](RemoteFixture &f) { f.type(1051, typed); }); };
    const auto question = [](const QString &ask, const QString &answers) {
        return Fill([ask, answers](RemoteFixture &f) {
            f.type(1061, ask);
            f.type(1062, answers);
        });
    };
    const QString han = QStringLiteral("中"); // two bytes in GB 18030
    // At two bytes per character, 511 characters make 1022 bytes and are sent, while 512 make 1024
    // and are refused.
    QTest::newRow("text of 1022 bytes") << 4 << text(han.repeated(511)) << QString();
    QTest::newRow("text of 1024 bytes") << 4 << text(han.repeated(512)) << QStringLiteral("信息内容过长");
    // Two leading blanks, 1022 letters and a line break come to 1025 characters, yet the text is
    // sent, so blanks around it are not counted.
    QTest::newRow("text of 1022 bytes between blanks")
        << 4 << text(QStringLiteral("  ") + QString(1022, u'a') + QStringLiteral("\n")) << QString();
    // With one-byte letters, 255 fit in the question, while 128 two-byte characters, 256 bytes, do
    // not.
    QTest::newRow("question of 255 bytes") << 5 << question(QString(255, u'q'), QStringLiteral("是")) << QString();
    QTest::newRow("question of 256 bytes")
        << 5 << question(han.repeated(128), QStringLiteral("是")) << QStringLiteral("提问信息过长");
    // 256 one-letter answers are refused for their number, not for their length.
    QTest::newRow("256 answers") << 5
                                 << question(QStringLiteral("q"), QStringList(256, QStringLiteral("a")).join(u'\n'))
                                 << QStringLiteral("答案过多");
    // Nine answers of 120 bytes each, 1080 in all, are too long, while eight, 960 bytes, still go
    // out.
    QTest::newRow("answers past a frame")
        << 5 << question(QStringLiteral("q"), QStringList(9, han.repeated(60)).join(u'\n'))
        << QStringLiteral("答案过长");
    QTest::newRow("answers filling a frame")
        << 5 << question(QStringLiteral("q"), QStringList(8, han.repeated(60)).join(u'\n')) << QString();
}

void TestVEMRemoteOperation::messageTooLongForAFrameIsRefusedBeforeSending()
{
    QFETCH(int, row);
    QFETCH(Fill, fill);
    QFETCH(QString, refusal);
    RemoteFixture f;
    f.tap(0, row);
    fill(f);
    f.pressOk();
    RemoteFixture::settle();
    // An accepted message is written once, closes the dialog and reports no failure.
    if (refusal.isEmpty()) {
        QVERIFY(alertsShown().isEmpty());
        QCOMPARE(f.host->writes.size(), 1);
        QVERIFY(!f.dialog());
        QVERIFY(overlayText(f.window.get()) != QStringLiteral("指令执行失败"));
        return;
    }
    // Told before anything goes out, with the input kept for shortening.
    QCOMPARE(AlertPresenter::shared().history().size(), 1);
    QCOMPARE(AlertPresenter::shared().history().first().title, refusal);
    // The refusal is the alert's title, shown with a single OK button and no notice.
    QCOMPARE(AlertPresenter::shared().history().first().buttons, QStringList { QStringLiteral("OK") });
    QVERIFY(f.host->writes.isEmpty());
    QVERIFY(f.dialog());
    QCOMPARE(overlayText(f.window.get()), QString());
}

void TestVEMRemoteOperation::upgradePortIsOneTo65535_data()
{
    QTest::addColumn<QString>("typed"); // "%1": the port of a listening upgrade server
    QTest::addColumn<int>("port"); // what goes out; 0: refused
    QTest::addColumn<QString>("refusal");
    const QString notANumber = QStringLiteral("UDP端口必须是数字");
    const QString outOfRange = QStringLiteral("UDP端口必须在1到65535之间");
    // Any character other than a digit, a sign included, gives the not-a-number refusal.
    QTest::newRow("letters") << QStringLiteral("abc") << 0 << notANumber;
    QTest::newRow("digits and a letter") << QStringLiteral("98x8") << 0 << notANumber;
    QTest::newRow("a letter after") << QStringLiteral("8a") << 0 << notANumber;
    QTest::newRow("a sign") << QStringLiteral("-9888") << 0 << notANumber;
    // Digits outside 1 to 65535 give the range refusal, even for a number past 64 bits, so an
    // overflowing value is refused as out of range.
    QTest::newRow("zero") << QStringLiteral("0") << 0 << outOfRange;
    QTest::newRow("one") << QStringLiteral("1") << 1 << QString();
    QTest::newRow("digits") << QStringLiteral("9888") << 9888 << QString();
    QTest::newRow("largest") << QStringLiteral("65535") << 65535 << QString();
    QTest::newRow("one past") << QStringLiteral("65536") << 0 << outOfRange;
    QTest::newRow("past 16 bits") << QStringLiteral("70000") << 0 << outOfRange;
    QTest::newRow("five nines") << QStringLiteral("99999") << 0 << outOfRange;
    QTest::newRow("past 64 bits") << QStringLiteral("99999999999999999999") << 0 << outOfRange;
    // Blanks around the digits are ignored, for the query and for the command alike.
    QTest::newRow("digits between blanks") << QStringLiteral(" 9888 ") << 9888 << QString();
    QTest::newRow("80 between blanks") << QStringLiteral(" 80 ") << 80 << QString();
    // -1 marks the row whose %1 is replaced by the listening server's port, so a real datagram is
    // sent.
    QTest::newRow("the server's port between blanks") << QStringLiteral(" %1 ") << -1 << QString();
}

// A port goes out, in the query's datagram and in the upgrade command, only
// as typed; anything else is refused before either is sent.
void TestVEMRemoteOperation::upgradePortIsOneTo65535()
{
    QFETCH(QString, typed);
    QFETCH(int, port);
    QFETCH(QString, refusal);
    FakeUpgradeServer server;
    QVERIFY(server.listen());
    // The replacement happens after listen(), once the server's port is known.
    if (port < 0) {
        typed = typed.arg(server.port());
        port = server.port();
    }
    RemoteFixture f;
    f.tap(0, 2);
    // This count includes the firmware query written when the form opened.
    const qsizetype written = f.host->writes.size();
    // The form's server field already holds the address the fake server listens on.
    QCOMPARE(f.form()->textField(1034)->text(), server.host());
    // Typed as a user types, over the form's own port.
    QLineEdit *field = f.form()->textField(1035);
    field->setFocus();
    // Selecting everything first makes the typed keys replace the port the form opened with.
    field->selectAll();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    f.type(1037, QStringLiteral("V1.0"));

    // The terminal query.
    f.pressQuery();
    RemoteFixture::settle();
    // A refused port stops the query with a hint alert that has a single cancel button, and no UDP
    // socket is created.
    if (port == 0) {
        QCOMPARE(alertsShown(), QStringList { QStringLiteral("提示/") + refusal });
        QCOMPARE(AlertPresenter::shared().history().first().buttons, QStringList { QStringLiteral("取消") });
        QVERIFY(!f.remote()->udpSocket());
    } else {
        QVERIFY(alertsShown().isEmpty());
        QVERIFY(f.remote()->udpSocket());
        QCOMPARE(f.remote()->udpIp(), QStringLiteral("127.0.0.1"));
        QCOMPARE(int(f.remote()->udpport()), port);
        if (port == server.port())
            QTRY_COMPARE(server.received(), QList<QByteArray>({ "*13800000001,A#" }));
    }

    // The upgrade command.
    AlertPresenter::shared().clearHistory();
    // The history was cleared just before, so only the upgrade command's own alert is read below.
    f.pressOk();
    RemoteFixture::settle();
    if (port == 0) {
        // Here the refusal is the alert's title with an empty message, shown with one OK button.
        QCOMPARE(alertsShown(), QStringList { refusal + QLatin1Char('/') });
        QCOMPARE(AlertPresenter::shared().history().first().buttons, QStringList { QStringLiteral("OK") });
        // Nothing beyond the firmware query was written, OK stays usable, and the field keeps what
        // was typed.
        QCOMPARE(f.host->writes.size(), written);
        QVERIFY(f.dialog()->okButton()->isEnabled());
        QCOMPARE(overlayText(f.window.get()), QString());
        QCOMPARE(field->text(), typed);
        return;
    }
    QVERIFY(alertsShown().isEmpty());
    QCOMPARE(f.host->writes.size(), written + 1);
    QCOMPARE(int(f.lastWritten().messageId), 0x8105);
    // The port goes into the body as two bytes; for " 80 " that is 0x00 0x50.
    QCOMPARE(f.lastWritten().body, upgradeBody(quint16(port)));
    QVERIFY(!f.dialog()->okButton()->isEnabled());
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令处理中"));
}

void TestVEMRemoteOperation::upgradeFormShowsItsBuiltInPort()
{
    // No port configured: the form offers the upgrade server's own port.
    RemoteFixture f;
    f.tap(0, 2);
    QCOMPARE(f.form()->textField(1035)->text(), QStringLiteral("9888"));
}

// A server answer too long for one line must show in full: the label wraps and grows, pushing the
// fields and buttons down.
void TestVEMRemoteOperation::upgradeAnswerIsShownWhole()
{
    FakeUpgradeServer server;
    QVERIFY(server.listen());
    const QString answer = QStringLiteral("终端13800000001：当前固件QD-T1.2.3，服务器最新固件QD-T1.3.0，可以升级");
    server.setAnswer(terminalId, answer);
    RemoteFixture f;
    f.tap(0, 2);
    const int formHeight = f.form()->height();
    const int fieldTop = f.form()->textField(1031)->y();
    f.type(1034, server.host());
    f.type(1035, QString::number(server.port()));
    f.pressQuery();
    QLabel *status = f.form()->label(1041);
    QTRY_COMPARE(status->text(), answer);
    QCoreApplication::processEvents();

    // Every line of the answer lies inside what the label shows.
    const QRect needed = status->fontMetrics().boundingRect(QRect(0, 0, status->width(), 1000),
                                                            Qt::TextWordWrap | Qt::AlignRight, answer);
    // The wrapped, right-aligned answer, laid out at the label's width, must fit inside the
    // label's size.
    QVERIFY2(needed.width() <= status->width(), qPrintable(QString::number(needed.width())));
    QVERIFY2(needed.height() <= status->height(), qPrintable(QString::number(needed.height())));
    // The label's visible part is its whole rectangle, so nothing covers any of it.
    QCOMPARE(status->visibleRegion().boundingRect(), status->rect());
    QVERIFY(status->wordWrap());
    // The fields moved down to make room, and the dialog's buttons with them.
    const int grown = f.form()->height() - formHeight;
    QVERIFY(grown > 0);
    // The fields sit lower by exactly the amount the form grew.
    QCOMPARE(f.form()->textField(1031)->y(), fieldTop + grown);
    const QRect formOnBox = f.form()->geometry();
    QVERIFY(f.dialog()->okButton()->y() > formOnBox.bottom());
    // The box's bottom edge lies more than 30 px below the OK button's top, in dialog coordinates.
    QVERIFY(f.dialog()->box()->geometry().bottom() > f.dialog()->okButton()->mapTo(f.dialog(), QPoint(0, 30)).y());
    // The box still starts inside the dialog.
    QVERIFY(f.dialog()->box()->y() >= 0);
}

void TestVEMRemoteOperation::longUpgradeAnswerScrolls()
{
    FakeUpgradeServer server;
    QVERIFY(server.listen());
    // Eight characters repeated 40 times make 320 characters, far more than the status label may
    // show at once.
    const QString answer = QStringLiteral("服务器答复很长。").repeated(40);
    server.setAnswer(terminalId, answer);
    RemoteFixture f;
    f.tap(0, 2);
    const int formHeight = f.form()->height();
    f.type(1034, server.host());
    f.type(1035, QString::number(server.port()));
    f.pressQuery();
    QLabel *status = f.form()->label(1041);
    QTRY_COMPARE(status->text(), answer);
    // A few lines at most; the rest is reached by scrolling.
    const int lines = VEMRemoteContentView::maximumStatusLines;
    // The form grows by no more than maximumStatusLines lines. The status area's scroll bar
    // reaches the rest, and the box stays inside the window.
    QVERIFY(f.form()->height() - formHeight <= status->fontMetrics().lineSpacing() * lines);
    QVERIFY(f.form()->statusArea()->verticalScrollBar()->maximum() > 0);
    QVERIFY(f.dialog()->box()->geometry().bottom() < f.window->height());
}

void TestVEMRemoteOperation::resultStandsAloneWithoutSpinner()
{
    RemoteFixture f;
    f.tap(1, 4);
    f.pressOk();
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("指令处理中"));
    QByteArray bytes = FakeRelay::buildFrame(0x0F01, terminalId, 1, QByteArray::fromHex("000100"));
    ByteUtility::dealByte7D(bytes);
    const TerminalFrame reply = *TerminalFrame::fromBytes(bytes);
    f.remote()->whetherReceived(true, &reply);
    // After a result only one overlay is visible, in text mode, with every spinner inside it
    // hidden.
    const QList<ProgressOverlay *> shown = overlaysOnScreen(f.window.get());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->labelText(), QStringLiteral("指令执行完毕"));
    QCOMPARE(shown.first()->mode(), ProgressOverlay::Mode::Text);
    for (Spinner *spinner : shown.first()->findChildren<Spinner *>())
        QVERIFY(!spinner->isVisible());

    // The upgrade's notice shows above its dialog, which stays open.
    f.clock.advance(2000);
    f.tap(0, 2);
    f.type(1037, QStringLiteral("V1.0"));
    f.pressOk();
    QVERIFY(f.dialog());
    const QList<ProgressOverlay *> upgrade = overlaysOnScreen(f.window.get());
    QCOMPARE(upgrade.size(), 1);
    QCOMPARE(upgrade.first()->labelText(), QStringLiteral("指令处理中"));
    // The widget at the window's centre must be the processing overlay or one of its children, so
    // the overlay lies over the still-open upgrade dialog.
    QWidget *atCentre = f.window->childAt(f.window->rect().center());
    QVERIFY(atCentre == upgrade.first() || upgrade.first()->isAncestorOf(atCentre));
}

void TestVEMRemoteOperation::dialogGrowsIn()
{
    RemoteFixture f;
    // Animation is turned on for this test only and turned off again at its end.
    TimedAnimation::setEnabled(true);
    const QImage before = f.window->grab().toImage();
    f.tap(1, 4);
    QVERIFY(f.dialog());
    // growState gives the scale, then the opacity, while the dialog grows, and nothing once it has
    // finished.
    auto state = f.dialog()->growState();
    QVERIFY(state);
    // The dialog starts at scale 0.2 and fully transparent, so the window's picture has not
    // changed yet.
    QCOMPARE(state->first, 0.2);
    QCOMPARE(state->second, 0.0);
    QVERIFY(drawnOver(f.window.get(), before).isEmpty());

    // Half way (eased in and out): scale 0.6, half opaque, drawn smaller
    // about the same centre.
    f.clock.advance(VEMAlertView::growInMs / 2);
    state = f.dialog()->growState();
    QVERIFY(state);
    // Half way between 0.2 and 1.0 is 0.6; with easing in and out, half the time gives half the
    // progress.
    QVERIFY2(qAbs(state->first - 0.6) < 0.05, qPrintable(QString::number(state->first)));
    QVERIFY2(qAbs(state->second - 0.5) < 0.1, qPrintable(QString::number(state->second)));
    const QRect halfWay = drawnOver(f.window.get(), before);
    // A box drawn at 0.6 of its width lies between a third and three quarters of boxWidth.
    QVERIFY2(halfWay.width() > VEMAlertView::boxWidth / 3 && halfWay.width() < VEMAlertView::boxWidth * 3 / 4,
             qPrintable(QString::number(halfWay.width())));

    // Its frames come every 16 ms: the one at the end may be that late.
    f.clock.advance(VEMAlertView::growInMs / 2 + 16);
    QVERIFY(!f.dialog()->growState());
    const QRect inPlace = drawnOver(f.window.get(), before);
    // When finished, the box is drawn at full width, within 2 pixels, about the same centre it
    // grew from.
    QVERIFY2(qAbs(inPlace.width() - VEMAlertView::boxWidth) <= 2, qPrintable(QString::number(inPlace.width())));
    QVERIFY(qAbs(inPlace.center().x() - halfWay.center().x()) <= 2);
    QVERIFY(qAbs(inPlace.center().y() - halfWay.center().y()) <= 2);
    TimedAnimation::setEnabled(false);
}

void TestVEMRemoteOperation::pasteIntoTheFormsWhereNoProgramOwnsTheClipboard()
{
    // Runs pasteIntoTheFormsOnAnX11Desktop in a child process on its own X server, where no
    // program owns the clipboard. A missing Xvfb skips the test, and the child's failure text is
    // reported here.
    const X11Child::Outcome outcome
        = X11Child::run(QStringLiteral("TestVEMRemoteOperation"), QStringLiteral("pasteIntoTheFormsOnAnX11Desktop"));
    if (outcome.skipped)
        QSKIP("no Xvfb on this machine");
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
}

void TestVEMRemoteOperation::pasteIntoTheFormsOnAnX11Desktop()
{
    // Outside that child the test would paste from the desktop's own clipboard, so it skips.
    if (!X11Child::isChild())
        QSKIP("run by pasteIntoTheFormsWhereNoProgramOwnsTheClipboard in a child on its own X server");
    RemoteFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The text form and the question form's answers, each pasted into with
    // the paste key, as a user does.
    for (const auto &[row, tag] : { std::pair(4, 1051), std::pair(5, 1062) }) {
        f.tap(0, row);
        QPlainTextEdit *view = f.form()->textView(tag);
        QVERIFY(view);
        view->setFocus();
        // Ctrl+V with nothing on the clipboard must leave the view empty.
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(view->toPlainText().isEmpty());
        // Cancel and settle close each form before the next row opens.
        f.pressCancel();
        RemoteFixture::settle();
    }
}

void TestVEMRemoteOperation::confirmFormAsksForTheCommand()
{
    RemoteFixture f;
    f.tap(1, 4);
    // The confirmation names the command in quotes, and this form has no query button.
    QCOMPARE(f.form()->confirmLabel()->text(), QStringLiteral("确定发送：\"切断油路\"指令吗？"));
    QVERIFY(!f.dialog()->queryButton());
    f.pressCancel();
    RemoteFixture::settle();
    QVERIFY(!f.dialog());
    QVERIFY(f.host->writes.isEmpty());
}

void TestVEMRemoteOperation::checkBoxes()
{
    RemoteFixture f;
    f.tap(0, 0);
    // Boxes 1001 and 1003 belong to one group of four, in which exactly one box is checked.
    BECheckBox *first = f.form()->checkBox(1001);
    BECheckBox *third = f.form()->checkBox(1003);
    QVERIFY(first->isChecked());
    // Clicking the checked box keeps it checked. Clicking the third box's title checks that box
    // and clears the first.
    QTest::mouseClick(first, Qt::LeftButton);
    QVERIFY(first->isChecked());
    QTest::mouseClick(third->titleLabel(), Qt::LeftButton);
    QVERIFY(third->isChecked());
    QVERIFY(!first->isChecked());
    QCOMPARE(first->groups().size(), 4);

    // A plain toggle of the text form.
    f.pressCancel();
    RemoteFixture::settle();
    f.tap(0, 4);
    // In the text form, box 1052 toggles on each click, unlike the grouped boxes.
    BECheckBox *urgent = f.form()->checkBox(1052);
    QVERIFY(!urgent->isChecked());
    urgent->click();
    QVERIFY(urgent->isChecked());
    urgent->click();
    QVERIFY(!urgent->isChecked());
}

void TestVEMRemoteOperation::dialogGoesWithTheTab()
{
    RemoteFixture f;
    f.tap(0, 4);
    QPointer<VEMAlertView> dialog = f.dialog();
    QVERIFY(dialog);
    // Deleting the tab must take its open dialog with it, which the QPointer shows after settle.
    delete f.host->remote;
    f.host->remote = nullptr;
    RemoteFixture::settle();
    QVERIFY(!dialog);
}

// The keyboard lifts the box's lower edge by 0.35 of the screen's width; its
// top goes no higher than the navigation bar's bottom, and the form scrolls in
// what is left.
void TestVEMRemoteOperation::upgradeDialogMakesRoomForTheKeyboard()
{
    RemoteFixture f;
    f.tap(0, 2);
    const QRect box = f.dialog()->box()->geometry();
    const int barBottom = f.window->navigationController()->contentRect().top();
    const int formHeight = f.form()->height();
    f.dialog()->keyboardWillShowOrHide(true);
    // The box's bottom edge rises by 112 px, which is 0.35 of a 320-px width. Its top rises by the
    // same amount, but never above the navigation bar's bottom.
    QCOMPARE(f.dialog()->box()->geometry().bottom(), box.bottom() - 112);
    QCOMPARE(f.dialog()->box()->y(), std::max(barBottom, box.y() - 112));
    // The form area shrinks and scrolls instead of the box growing.
    QVERIFY(f.dialog()->formArea()->height() < formHeight);
    QVERIFY(f.dialog()->formArea()->verticalScrollBar()->maximum() > 0);
    QVERIFY(f.dialog()->isShow());
    // A second show does not lift the box again.
    f.dialog()->keyboardWillShowOrHide(true);
    QCOMPARE(f.dialog()->box()->geometry().bottom(), box.bottom() - 112);
    // Hiding restores the box and the form area exactly, and isShow() goes back to false.
    f.dialog()->keyboardWillShowOrHide(false);
    QCOMPARE(f.dialog()->box()->geometry(), box);
    QCOMPARE(f.dialog()->formArea()->height(), formHeight);
    QVERIFY(!f.dialog()->isShow());
}

void TestVEMRemoteOperation::dialogsLieBetweenTheBarAndTheBottom_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("row");
    // Every command that opens a dialog is run on both the short and the tall screen.
    const std::pair<const char *, QSize> screens[]
        = { { "short", ScreenMetrics::shortScreen }, { "tall", ScreenMetrics::tallScreen } };
    for (const auto &[name, size] : screens) {
        for (const RemoteCommandTable::Command &command : RemoteCommandTable::commands()) {
            // 车辆解锁 and 车辆加锁 never open a dialog.
            if (RemoteCommandTable::isEnabled(command, true))
                QTest::addRow("%s, %s", name, qPrintable(command.title)) << size << command.section << command.row;
        }
    }
}

// Every command's dialog at its tallest (the upgrade form with a long answer
// of the upgrade server) lies below the navigation bar and above the window's
// bottom, on both screens: its title, its buttons and, scrolled to, the end of
// its form all in sight.
void TestVEMRemoteOperation::dialogsLieBetweenTheBarAndTheBottom()
{
    QFETCH(QSize, screen);
    QFETCH(int, section);
    QFETCH(int, row);
    // The screen size is set before the fixture builds its window. The guard restores the tall
    // screen however the test ends, a failed check included.
    ScreenMetrics::setScreenSize(screen);
    const auto restore = qScopeGuard([] { ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen); });
    FakeUpgradeServer server;
    QVERIFY(server.listen());
    // A long answer from the server makes the upgrade form as tall as it gets.
    server.setAnswer(terminalId, QStringLiteral("服务器答复很长。").repeated(40));
    RemoteFixture f;
    QCOMPARE(f.window->size(), screen);
    f.tap(section, row);
    VEMAlertView *dialog = f.dialog();
    QVERIFY(dialog);
    // Only the upgrade form has a server to query, and its answer is awaited before the layout is
    // measured.
    if (f.form()->kind() == RemoteCommandTable::FormKind::Upgrade) {
        f.type(1034, server.host());
        f.type(1035, QString::number(server.port()));
        f.pressQuery();
        QTRY_VERIFY(!f.form()->label(1041)->text().isEmpty());
        QCoreApplication::processEvents();
    }

    QWidget *window = f.window.get();
    NavigationController *navigation = f.window->navigationController();
    // The bar's bottom, in window coordinates, is the top of the navigation's content area.
    const int barBottom = navigation->mapTo(window, navigation->contentRect().topLeft()).y();
    QVERIFY(barBottom > 0);
    // Maps a widget's rectangle into window coordinates so that parts with different parents can
    // be compared.
    const auto inWindow = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    const QRect box = inWindow(dialog->box());
    QVERIFY2(box.top() >= barBottom && box.bottom() < window->height(),
             qPrintable(QStringLiteral("box from %1 to %2, bar's bottom %3, window %4 high")
                            .arg(box.top())
                            .arg(box.bottom())
                            .arg(barBottom)
                            .arg(window->height())));
    QLabel *title = nullptr;
    // The title is the direct child label of the box whose text equals the dialog's title.
    for (QLabel *label : dialog->box()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->text() == dialog->title())
            title = label;
    }
    QVERIFY(title);
    for (QWidget *part : { static_cast<QWidget *>(title), static_cast<QWidget *>(dialog->okButton()),
                           static_cast<QWidget *>(dialog->cancelButton()) }) {
        const QRect shown = inWindow(part);
        // Each part must lie inside the box and be seen over its full height, starting from its
        // top.
        QVERIFY(shown.top() >= box.top() && shown.bottom() <= box.bottom());
        const QRect seen = part->visibleRegion().boundingRect();
        QCOMPARE(seen.top(), 0);
        QCOMPARE(seen.height(), part->height());
        // What a user sees there is that part.
        QCOMPARE(window->childAt(shown.topLeft() + QPoint(20, part->height() / 2)), part);
    }

    // The form's last control, scrolled to, shows whole inside the box.
    QScrollArea *area = dialog->formArea();
    // Scrolls to the end; processing events lets the scroll move the form before it is measured.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QWidget *last = nullptr;
    // The last control is the shown direct child of the form whose bottom edge is lowest.
    for (QWidget *child : f.form()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && (!last || child->geometry().bottom() > last->geometry().bottom()))
            last = child;
    }
    QVERIFY(last);
    // Cut to the viewport, that control keeps its whole size and lies inside the box.
    const QRect lastShown = inWindow(last).intersected(inWindow(area->viewport()));
    QCOMPARE(lastShown.size(), last->size());
    QVERIFY(box.contains(lastShown));
}

void TestVEMRemoteOperation::pictureStartsWithCameraAndResolution()
{
    RemoteFixture f;
    f.tap(0, 0);
    // Button 1017 stays disabled while there is no picture, and button 1018 is hidden.
    QVERIFY(!f.form()->button(1017)->isEnabled()); // no picture yet
    QVERIFY(f.form()->button(1018)->isHidden());
    f.form()->checkBox(1003)->click();
    f.form()->checkBox(1013)->click();
    // Set before OK, so the check below shows that starting the transfer clears it.
    f.host->pictureDataReceived = true;
    f.pressOk();
    const Written written = f.lastWritten();
    QCOMPARE(int(written.messageId), 0x8801);
    // Bytes 0 and 6 of the body carry the choices of the two clicked boxes.
    // pictureFrameIsBuiltByItsOwnStep shows the same bytes taking onVehicleTakePictures' two
    // arguments.
    QCOMPARE(quint8(written.body.at(0)), quint8(3));
    QCOMPARE(quint8(written.body.at(6)), quint8(3));
    // The frame carries the flow number FlowNumManage reports afterwards.
    QCOMPARE(FlowNumManage::sharedInstance().messgesFlowNum(), written.flowNumber);
    QVERIFY(!f.host->pictureDataReceived);
    // The receiving state, without the command notice.
    QVERIFY(AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(f.dialog());
    QVERIFY(!f.dialog()->okButton()->isEnabled());
    QVERIFY(!f.form()->label(1016)->isHidden());
    QCOMPARE(f.form()->label(1016)->text(), QStringLiteral("接收中..."));
    QVERIFY(f.form()->indicator()->isAnimating());
    QVERIFY(!f.form()->button(1017)->isEnabled());
    QCOMPARE(overlayText(f.remote()), QString());
    // The watchdog is running from the start of the transfer.
    QVERIFY(f.remote()->isReceiveDataTimer());
}

void TestVEMRemoteOperation::pictureProgressIsShown()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInProgress),
                                             QVariantList { 3, 7 });
    // 3 of 7 packages is 42.86 per cent, shown as 42%, so the percentage is cut off, not rounded.
    QCOMPARE(f.form()->label(1016)->text(), QStringLiteral("3/7   42%"));
    // The done post ends the receiving state: OK becomes usable, the label is hidden and the
    // indicator stops.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInDone));
    QVERIFY(f.dialog()->okButton()->isEnabled());
    QVERIFY(f.form()->label(1016)->isHidden());
    QVERIFY(!f.form()->indicator()->isAnimating());
}

void TestVEMRemoteOperation::pictureGivenUpByTheWatchdog()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    // picturesBegun marks a transfer the host has begun, and giving up must clear it.
    f.host->picturesBegun = true;
    // Nothing shows one millisecond short of pictureWatchdogMs; the failure alert comes exactly at
    // that time.
    f.clock.advance(VEMRemoteOperation::pictureWatchdogMs - 1);
    RemoteFixture::settle();
    QVERIFY(alertsShown().isEmpty());
    f.clock.advance(1);
    RemoteFixture::settle();
    QCOMPARE(alertsShown(), QStringList({ "温馨提示/拍照失败,请稍后重试" }));
    // Giving up clears the progress flag, enables both buttons, stops the host's picture timer
    // exactly once and stops the watchdog.
    QVERIFY(!AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(f.dialog()->okButton()->isEnabled());
    QVERIFY(f.dialog()->cancelButton()->isEnabled());
    QVERIFY(!f.host->picturesBegun);
    QCOMPARE(f.host->pictureTimerStops, 1);
    QVERIFY(!f.remote()->isReceiveDataTimer());
    // Another 60 s bring no second alert.
    f.clock.advance(60000);
    RemoteFixture::settle();
    QCOMPARE(alertsShown().size(), 1);
}

void TestVEMRemoteOperation::pictureDataKeepsTheWatchdogQuiet()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    // Data counts as arrived 10 s in. By 30 s the watchdog has stopped without an alert and the
    // transfer goes on.
    f.clock.advance(10000);
    f.host->pictureDataReceived = true; // the first package arrived
    f.clock.advance(20000);
    RemoteFixture::settle();
    QVERIFY(alertsShown().isEmpty());
    QVERIFY(!f.remote()->isReceiveDataTimer());
    QVERIFY(AppMemoryData::sharedInstance().isPictureProgress());
}

void TestVEMRemoteOperation::secondPictureDoesNotRestartTheWatchdog()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    f.clock.advance(20000);
    // A second take-picture command, written 20 s in, leaves the watchdog counting from the first
    // start, so its alert has come by the 30 s mark.
    f.remote()->forTakePictures(2, 2);
    QCOMPARE(int(f.lastWritten().messageId), 0x8801);
    f.clock.advance(10000);
    RemoteFixture::settle();
    QCOMPARE(alertsShown(), QStringList({ "温馨提示/拍照失败,请稍后重试" }));
}

void TestVEMRemoteOperation::terminalFailureGivesThePictureUp()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    // picturesInFailed gives the alert at once, stops the watchdog and enables OK; 30 s later
    // there is still only one alert.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInFailed));
    RemoteFixture::settle();
    QCOMPARE(alertsShown(), QStringList({ "温馨提示/拍照失败,请稍后重试" }));
    QVERIFY(!f.remote()->isReceiveDataTimer());
    QVERIFY(f.dialog()->okButton()->isEnabled());
    f.clock.advance(30000);
    RemoteFixture::settle();
    QCOMPARE(alertsShown().size(), 1);
}

void TestVEMRemoteOperation::stopPicturesAbandonsTheTransfer()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    f.host->picturesBegun = true;
    f.host->pictureDataReceived = true;
    // stopPictures clears the progress flag and both host flags, stops the picture timer exactly
    // once and stops the watchdog.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::stopPictures));
    QVERIFY(!AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(!f.host->picturesBegun);
    QVERIFY(!f.host->pictureDataReceived);
    QCOMPARE(f.host->pictureTimerStops, 1);
    QVERIFY(!f.remote()->isReceiveDataTimer());
    f.clock.advance(30000);
    RemoteFixture::settle();
    // Abandoned without a message.
    QVERIFY(alertsShown().isEmpty());
}

void TestVEMRemoteOperation::cancelWhileTakingAPicture()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    // Cancel while receiving closes the dialog and shows a notice for no longer than 1 s, while
    // the transfer and its watchdog go on.
    f.pressCancel();
    RemoteFixture::settle();
    QVERIFY(!f.dialog());
    QCOMPARE(overlayText(f.window.get()), QStringLiteral("拍照中，请勿离开主界面"));
    // The transfer goes on.
    QVERIFY(AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(f.remote()->isReceiveDataTimer());
    f.clock.advance(1000);
    QCOMPARE(overlayText(f.window.get()), QString());
}

void TestVEMRemoteOperation::pictureFormReopensReceiving()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    f.pressCancel();
    RemoteFixture::settle();
    // Reopening the picture form during a transfer shows the receiving state again and takes
    // progress posts: 1 of 4 is 25%.
    f.tap(0, 0);
    QVERIFY(!f.dialog()->okButton()->isEnabled());
    QVERIFY(!f.form()->label(1016)->isHidden());
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInProgress),
                                             QVariantList { 1, 4 });
    QCOMPARE(f.form()->label(1016)->text(), QStringLiteral("1/4   25%"));
}

void TestVEMRemoteOperation::pictureFrameIsBuiltByItsOwnStep()
{
    RemoteFixture f;
    f.host->pictureDataReceived = true;
    // onVehicleTakePictures builds the frame into instructionData and clears pictureDataReceived,
    // but writes nothing.
    QVERIFY(f.remote()->onVehicleTakePictures(4, 2));
    const Written built = readWritten(f.remote()->instructionData());
    QCOMPARE(int(built.messageId), 0x8801);
    QCOMPARE(quint8(built.body.at(0)), quint8(4));
    QCOMPARE(quint8(built.body.at(6)), quint8(2));
    QVERIFY(!f.host->pictureDataReceived);
    // Built, not written: the start writes it.
    QVERIFY(f.host->writes.isEmpty());
    f.remote()->setCarMsg(CarMsgEntity());
    // With an empty car message no frame can be built, so the call returns false and leaves
    // instructionData empty.
    QVERIFY(!f.remote()->onVehicleTakePictures(1, 1));
    QVERIFY(f.remote()->instructionData().isEmpty());
}

void TestVEMRemoteOperation::transferEndedByTheLinkSilencesTheWatchdog()
{
    RemoteFixture f;
    f.tap(0, 0);
    f.pressOk();
    QVERIFY(f.remote()->isReceiveDataTimer());
    // The link refused the picture and said so.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInFail));
    // picturesInFail stops the watchdog and enables OK, so when the watchdog's full time has
    // passed no alert appears. Unlike picturesInFailed, it shows no alert of its own.
    QVERIFY(!f.remote()->isReceiveDataTimer());
    QVERIFY(f.dialog()->okButton()->isEnabled());
    f.clock.advance(VEMRemoteOperation::pictureWatchdogMs);
    RemoteFixture::settle();
    QVERIFY(alertsShown().isEmpty());
}

namespace {
// Builds a firmware answer frame with message 0x0F0A and flow number 9, escaped and parsed as it
// would arrive; the parse is expected to succeed.
TerminalFrame firmwareFrame(const QByteArray &body)
{
    QByteArray bytes = FakeRelay::buildFrame(0x0F0A, terminalId, 9, body);
    ByteUtility::dealByte7D(bytes);
    return *TerminalFrame::fromBytes(bytes);
}
} // namespace

void TestVEMRemoteOperation::firmwareVersionReachesTheFormThroughTheTerminalQuery()
{
    FakeUpgradeServer server;
    QVERIFY(server.listen());
    server.setAnswer(terminalId, QStringLiteral("终端已登记"));
    RemoteFixture f;
    f.tap(0, 2);
    // The flag is true when the form opens and turns false once the query's answer has put the
    // version into the field.
    QVERIFY(f.remote()->isFirstSetFrirmware());
    // Of "QD-T1.2.3_20141201" the version kept is "QD-T1.2.3_", the part up to and including the
    // underscore.
    f.remote()->_onProcessFirmVersionResponse(firmwareFrame("QD-T1.2.3_20141201"));
    QCOMPARE(f.remote()->firmwareVersion().value_or(QString()), QStringLiteral("QD-T1.2.3_"));
    // Not shown until the terminal query answers.
    QVERIFY(f.form()->textField(1037)->text().isEmpty());
    // An empty answer leaves the version.
    f.remote()->_onProcessFirmVersionResponse(firmwareFrame(QByteArray()));
    QCOMPARE(f.remote()->firmwareVersion().value_or(QString()), QStringLiteral("QD-T1.2.3_"));

    f.type(1034, server.host());
    f.type(1035, QString::number(server.port()));
    // The query's answer brings the stored version into field 1037, shown in red, and the label
    // shows the server's answer as plain text.
    f.pressQuery();
    QTRY_COMPARE(f.form()->label(1041)->text(), QStringLiteral("终端已登记"));
    // The server received exactly one datagram, which carries the terminal's number.
    QCOMPARE(server.received(), QList<QByteArray>({ "*13800000001,A#" }));
    QCOMPARE(f.form()->textField(1037)->text(), QStringLiteral("QD-T1.2.3_"));
    QCOMPARE(f.form()->textField(1037)->palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY(!f.remote()->isFirstSetFrirmware());
    QCOMPARE(f.form()->label(1041)->textFormat(), Qt::PlainText);
}

void TestVEMRemoteOperation::typedFirmwareVersionIsKept()
{
    FakeUpgradeServer server;
    QVERIFY(server.listen());
    RemoteFixture f;
    f.tap(0, 2);
    // This answer has a blank where the earlier one had an underscore.
    f.remote()->_onProcessFirmVersionResponse(firmwareFrame("QD-T1.2.3 20251201"));
    f.type(1034, server.host());
    f.type(1035, QString::number(server.port()));
    // A version typed before the query is kept, and the first-set flag stays true.
    f.type(1037, QStringLiteral("V9"));
    f.pressQuery();
    // No answer was set for this terminal, so the server replies with answerForUnknown.
    QTRY_COMPARE(f.form()->label(1041)->text(), FakeUpgradeServer::answerForUnknown(terminalId));
    QCOMPARE(f.form()->textField(1037)->text(), QStringLiteral("V9"));
    QVERIFY(f.remote()->isFirstSetFrirmware());
}

void TestVEMRemoteOperation::terminalQueryNeedsAddressAndPort()
{
    RemoteFixture f;
    f.tap(0, 2);
    // An empty port stops the query with a hint alert that has one cancel button, and no socket is
    // created.
    f.type(1035, QString());
    f.pressQuery();
    QCOMPARE(alertsShown(), QStringList({ "提示/服务器地址和端口不能为空" }));
    QCOMPARE(AlertPresenter::shared().history().first().buttons, QStringList({ "取消" }));
    QVERIFY(!f.remote()->udpSocket());
}

void TestVEMRemoteOperation::terminalQueryIgnoresOtherSenders()
{
    FakeUpgradeServer server;
    QVERIFY(server.listen());
    // The server stays silent, so the only datagram the tab could get is the stranger's.
    server.setSilent(true);
    RemoteFixture f;
    f.tap(0, 2);
    f.type(1034, server.host());
    f.type(1035, QString::number(server.port()));
    f.pressQuery();
    QTRY_COMPARE(server.received().size(), 1);
    // Waits until the tab's socket is bound, so the stranger has a port to send to.
    QTRY_VERIFY(f.remote()->udpSocket()->localPort() != 0);
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
    // A datagram sent from another local port to the tab's socket must not reach the status label.
    stranger.writeDatagram(Gb18030::encode(QStringLiteral("伪造")), QHostAddress::LocalHost,
                           f.remote()->udpSocket()->localPort());
    // 50 ms give the datagram time to be delivered and, if it were taken, to be shown.
    QTest::qWait(50);
    QCOMPARE(f.form()->label(1041)->text(), QString());
}

void TestVEMRemoteOperation::notAsciiFirmwareGivesNoVersion()
{
    RemoteFixture f;
    // An ASCII body containing a blank still gives a version; a body of bytes above 0x7F gives
    // none and clears the earlier one.
    f.remote()->_onProcessFirmVersionResponse(firmwareFrame("V1 2014"));
    QVERIFY(f.remote()->firmwareVersion());
    f.remote()->_onProcessFirmVersionResponse(firmwareFrame("\xB0\xE6\xB1\xBE"));
    QVERIFY(!f.remote()->firmwareVersion());
}

void TestVEMRemoteOperation::renders()
{
    RemoteFixture f;
    QCoreApplication::processEvents();
    // Saves the tab, the picture form and the upgrade form as images, and each save must succeed.
    QVERIFY(RenderShot::save(f.window->grab().toImage(), QStringLiteral("remote_tab.png")));
    f.tap(0, 0);
    QVERIFY(RenderShot::save(f.window->grab().toImage(), QStringLiteral("remote_picture_dialog.png")));
    f.pressCancel();
    RemoteFixture::settle();
    f.tap(0, 2);
    QVERIFY(RenderShot::save(f.window->grab().toImage(), QStringLiteral("remote_upgrade_dialog.png")));
}

QUONDA_TEST(TestVEMRemoteOperation)
#include "tst_VEMRemoteOperation.moc"

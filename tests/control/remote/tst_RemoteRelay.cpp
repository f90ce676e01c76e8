// The remote-control tab inside a vehicle's main screen, against the fake
// relay: commands go out on the real link and their replies come back
// through the main screen's dispatch.

#include "../../session/MainScreenFixture.h"

#include "TestRegistry.h"

#include "control/remote/VEMAlertView.h"
#include "control/remote/VEMRemoteContentView.h"
#include "control/remote/VEMRemoteOperation.h"
#include "core/util/NotificationNames.h"
#include "platform/Timer.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBar.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace MainTest;

namespace {
// Encodes a 48×32 image filled with one colour as a JPEG at quality 90, entirely in memory through
// a QBuffer over the returned array. The tests give these bytes to the fake terminal as the
// picture it sends back.
QByteArray makeJpeg()
{
    QImage image(QSize(48, 32), QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x80, 0xC0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Returns the text of the progress overlay found on the widget, or an empty string when there is
// none or it is hidden, so comparing with QString() means that nothing is on screen.
QString overlayText(QWidget *host)
{
    ProgressOverlay *overlay = ProgressOverlay::find(host);
    return overlay && overlay->isShowing() ? overlay->labelText() : QString();
}

// The vehicle's main screen with the real remote-control tab shown, logged
// in on the relay, the vehicle online.
struct RemoteRelayFixture : MainFixture
{
    // Both pointers stay null until open() succeeds: main is the pushed main screen and remote is
    // its tab at index 4.
    VEMSingleUserMain *main = nullptr;
    VEMRemoteOperation *remote = nullptr;

    RemoteRelayFixture()
    {
        // The maker is registered in the constructor, ahead of open(), so that when the main
        // screen builds tab 4 it gets the real remote-control tab, given the host's car message
        // and the host as its parent view.
        TabScreenFactory::setMaker(4, [](VehicleTabHost &host) -> Screen * {
            auto *tab = new VEMRemoteOperation;
            tab->setCarMsg(host.carMsg());
            tab->setParentView(&host);
            return tab;
        });
    }

    // Returns false as soon as a step fails, so tests wrap it in QVERIFY. The login must finish
    // before the tab is clicked, and the tab must then report the vehicle online.
    bool open()
    {
        main = push();
        if (!QTest::qWaitFor([this] { return main->hasLoggedIn(); }))
            return false;
        QTest::mouseClick(main->tabBar()->button(4), Qt::LeftButton);
        // The cast gives null when the tab built at index 4 is not a VEMRemoteOperation, and
        // open() then fails.
        remote = qobject_cast<VEMRemoteOperation *>(main->tabScreen(4));
        // The relay tells that the terminal is online.
        return remote && QTest::qWaitFor([this] { return remote->isOnLine(); });
    }

    // The fake relay's record of this fixture's terminal; tests change what it answers before they
    // issue a command.
    FakeRelay::Terminal &terminal() { return relay.terminal(terminalId); }
    // Lets the loopback traffic run until the relay hears nothing new.
    void quiet()
    {
        // Waiting needs three settles in a row during which the relay receives no new frame. Any
        // new frame resets the count to zero, so one late answer cannot end the wait early.
        for (int still = 0; still < 3;) {
            const qsizetype heard = relay.received().size();
            settle();
            still = relay.received().size() == heard ? still + 1 : 0;
        }
    }
    VEMAlertView *dialog() const { return remote->alertView(); }
    VEMRemoteContentView *form() const { return dialog()->contentView(); }
    // Calls the tab's row handler directly instead of clicking the cell.
    void choose(int section, int row) { remote->didSelectRow(section, row); }
    void pressOk() { QTest::mouseClick(dialog()->okButton(), Qt::LeftButton); }
};
} // namespace

class TestRemoteRelay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchedReplyCompletesTheCommand();
    void unmatchedReplyIsIgnored();
    void writeTimeOutFailsTheCommand();
    void intervalSetAndAnswered();
    void firmwareVersionFromTheBackEnd();
    void pictureTakenThroughThePictureTransfer();
    void pictureGivenUpWhenNoDataArrives();
};

// A command sent from row (1, 4) reaches the relay exactly once, and the fake terminal's answer
// ends it: the done notice shows and the reply timer stops.
void TestRemoteRelay::matchedReplyCompletesTheCommand()
{
    RemoteRelayFixture f;
    QVERIFY(f.open());
    // The main screen must hand replies to this very tab.
    QCOMPARE(f.main->remoteControlTab(), static_cast<RemoteControlTab *>(f.remote));
    f.choose(1, 4);
    f.pressOk();
    QTRY_COMPARE(f.relay.received(FakeRelay::CircuitControl).size(), 1);
    QCOMPARE(f.relay.received(FakeRelay::CircuitControl).first().body.toHex(), QByteArray("01000000"));
    QTRY_COMPARE(overlayText(&f.window), QStringLiteral("指令执行完毕"));
    QVERIFY(!f.remote->timeOutTimer()->isActive());
}

void TestRemoteRelay::unmatchedReplyIsIgnored()
{
    RemoteRelayFixture f;
    QVERIFY(f.open());
    // The fake terminal now keeps quiet, so the only reply the tab sees is the one forged below.
    f.terminal().answersCommands = false;
    f.choose(1, 6);
    f.pressOk();
    QTRY_COMPARE(f.relay.received(FakeRelay::CircuitControl).size(), 1);
    // The forged answer carries the command's flow number plus one, wrapping from 65535 to 0
    // through the quint16 cast, followed by one zero byte, so it matches no command in flight.
    const quint16 flow = f.relay.received(FakeRelay::CircuitControl).first().flowNumber;
    f.relay.sendFrame(FakeRelay::CircuitControlAnswer, terminalNumber, u16(quint16(flow + 1)) + QByteArray(1, '\0'));
    // Two settles give the frame time to reach the main screen and then the tab.
    f.settle();
    f.settle();
    QVERIFY(!overlayText(&f.window).startsWith(QStringLiteral("指令执行")));
    // The reply timer still runs because the forged answer was not taken as the command's reply.
    QVERIFY(f.remote->timeOutTimer()->isActive());
    // No reply at all: the command times out.
    f.advance(VEMRemoteOperation::commandReplyTimeoutMs);
    QCOMPARE(overlayText(&f.window), QStringLiteral("操作超时"));
}

// With writes paused, the frame never leaves the socket, so the failure notice must come at 10 s
// and not at 9 s.
void TestRemoteRelay::writeTimeOutFailsTheCommand()
{
    RemoteRelayFixture f;
    QVERIFY(f.open());
    // The queries of the first appearance and their answers are done.
    f.quiet();
    // Writes are paused only after quiet(), so only the command's own write is held back.
    f.main->socket()->setWritesPaused(true);
    f.choose(1, 5);
    f.pressOk();
    // At 9000 ms nothing is shown yet; the next 1000 ms reach the 10-second write timeout that
    // fails the command.
    f.advance(9000);
    QCOMPARE(overlayText(&f.window), QString());
    f.advance(1000);
    QCOMPARE(overlayText(&f.window), QStringLiteral("指令执行失败"));
}

// Sets the report interval to 45 and reads it back. The fake terminal stores the value, and a
// query from the reopened form must fill the field from the terminal's answer.
void TestRemoteRelay::intervalSetAndAnswered()
{
    RemoteRelayFixture f;
    QVERIFY(f.open());
    f.choose(0, 1);
    f.form()->textField(1020)->setText(QStringLiteral("45"));
    f.pressOk();
    // reportInterval is the fake terminal's own copy, set only once the frame has arrived and been
    // decoded.
    QTRY_COMPARE(f.terminal().reportInterval, 45u);
    f.choose(0, 1);
    QTest::mousePress(f.dialog()->queryButton(), Qt::LeftButton);
    QTRY_COMPARE(f.form()->textField(1020)->text(), QStringLiteral("45"));
}

// Opening the form of row (0, 2) is enough for the terminal's firmware text to reach the tab. Of
// "QD-T2.0.1_20140601" the tab keeps "QD-T2.0.1_", the part up to and including the underscore.
void TestRemoteRelay::firmwareVersionFromTheBackEnd()
{
    RemoteRelayFixture f;
    QVERIFY(f.open());
    f.terminal().firmwareText = "QD-T2.0.1_20140601";
    f.choose(0, 2);
    QTRY_COMPARE(f.remote->firmwareVersion().value_or(QString()), QStringLiteral("QD-T2.0.1_"));
}

void TestRemoteRelay::pictureTakenThroughThePictureTransfer()
{
    RemoteRelayFixture f;
    const QByteArray jpeg = makeJpeg();
    f.terminal().picture = jpeg;
    // A package size of a third of the picture plus one byte splits it into three packages. For
    // example, a 900-byte picture goes out as 301, 301 and 298 bytes, which the label later shows
    // as 3/3.
    f.terminal().packageSize = int(jpeg.size() / 3 + 1);
    // Created before open() so that it records every picturesInDone post from the start.
    PostLog done { NotificationNames::picturesInDone };
    QVERIFY(f.open());
    f.choose(0, 0);
    f.pressOk();
    QTRY_COMPARE(done.posts.size(), 1);
    // After the done post, OK is usable again, the progress flag is cleared, and the picture is
    // held in memory and also saved as exactly one file.
    QVERIFY(f.dialog()->okButton()->isEnabled());
    QCOMPARE(f.form()->label(1016)->text(), QStringLiteral("3/3   100%"));
    QVERIFY(!AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(!PictureImageManage::sharedInstance().pictureImage().isNull());
    QCOMPARE(QDir(AppPaths::picturesDir()).entryList(QDir::Files).size(), 1);
    // The watchdog ends silently.
    AlertPresenter::shared().clearHistory();
    // Letting the watchdog's full time pass after a success must raise no failure alert.
    f.advance(VEMRemoteOperation::pictureWatchdogMs);
    for (const AlertPresenter::Record &record : AlertPresenter::shared().history())
        QVERIFY(record.message != QStringLiteral("拍照失败,请稍后重试"));
}

void TestRemoteRelay::pictureGivenUpWhenNoDataArrives()
{
    RemoteRelayFixture f;
    QVERIFY(f.open());
    // The fake terminal does not answer, so no picture data follows the take-picture frame.
    f.terminal().answersCommands = false;
    PostLog failed { NotificationNames::picturesInFail };
    f.choose(0, 0);
    f.pressOk();
    QTRY_COMPARE(f.relay.received(FakeRelay::TakePicture).size(), 1);
    AlertPresenter::shared().clearHistory();
    // Once the watchdog time has passed there is exactly one picturesInFail post and one failure
    // alert, OK is enabled, and the main screen's beginPicture() is false.
    f.advance(VEMRemoteOperation::pictureWatchdogMs);
    QCOMPARE(failed.posts.size(), 1);
    QStringList messages;
    for (const AlertPresenter::Record &record : AlertPresenter::shared().history())
        messages << record.message;
    QCOMPARE(messages.count(QStringLiteral("拍照失败,请稍后重试")), 1);
    QVERIFY(f.dialog()->okButton()->isEnabled());
    QVERIFY(!f.main->beginPicture());
}

QUONDA_TEST(TestRemoteRelay)
#include "tst_RemoteRelay.moc"

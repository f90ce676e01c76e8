/*
 * Drives the vehicle screen's picture transfer from end to end against a fake relay. It checks
 * what each stream of packages leads to: progress, done and failure notifications, re-requests,
 * timers, the saved file, the shown view and the alerts. Each test builds a PictureFixture: open()
 * logs in and sets the picture-in-progress flag, and takePicture() writes the take-picture command
 * and waits until the screen is armed. Packages then come from the fake terminal, set up before
 * open(), or are injected with package(). Time moves through the fixture's advance(), so the
 * 60-second re-request tick and the 480-second timeout come without real waiting. progressOf() and
 * reRequested() turn recorded notifications and relay frames into plain lists to compare.
 */
#include "session/vehicle/PictureTransfer.h"

#include "MainScreenFixture.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "common/VEMImageView.h"
#include "core/terminal/DataBuilder.h"
#include "core/util/NotificationNames.h"
#include "platform/PhotoAlbum.h"
#include "platform/Timer.h"
#include "platform/ui/ImageView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

using namespace MainTest;

namespace {
// What the transfer makes of a package.
enum class Outcome { Ignored, Missing, Refused, Taken };

// A real JPEG: a noisy picture, so that it takes some kilobytes.
QByteArray makeJpeg(QSize size, quint32 variant = 1)
{
    // A fixed seed per variant makes each picture repeatable, and different variants give
    // different bytes, so a test sending two pictures can tell them apart; the random blue channel
    // keeps the JPEG from shrinking to a few bytes, so it spans several packages.
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(variant);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, int(random.bounded(256))));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

int packageSizeFor(const QByteArray &picture, int packages)
{
    // Ceiling division, so the packages cover every byte: 1000 bytes in 3 packages gives (1000 +
    // 2) / 3 = 334, so packages of 334, 334 and 332 bytes.
    return int((picture.size() + packages - 1) / packages);
}

// A multimedia header of 36 bytes: ID, type, format, event, channel and a position.
QByteArray mediaHeader(quint32 multimediaId)
{
    // Four ID bytes, four zero bytes for type, format, event and channel, then an empty position
    // report making up the rest of the 36.
    return u32(multimediaId) + QByteArray(4, '\0') + FakeRelay::positionReport({});
}

// One package of a picture as a terminal sends it (package 1 with the header).
QByteArray package(const QByteArray &picture, int packageSize, int total, int index, quint32 multimediaId = 7)
{
    // Package n starts at byte (n - 1) * packageSize. The last package is shorter, and an index
    // past the end yields an empty body because mid() clamps.
    QByteArray body = picture.mid(qsizetype(index - 1) * packageSize, packageSize);
    if (index == 1)
        body.prepend(mediaHeader(multimediaId));
    // Flow number 0x2000 + index gives each package's frame its own flow number; total and index
    // go into the sub-package fields.
    return FakeRelay::buildPackage(FakeRelay::MultimediaData, terminalNumber, quint16(0x2000 + index), quint16(total),
                                   quint16(index), body);
}

// Each post holds a pair such as {2, 3}. As outOfOrderAndDuplicated shows, the first number counts
// the distinct packages received so far, not the index of the one that came, and the second is the
// total.
QList<QList<int>> progressOf(const PostLog &log)
{
    QList<QList<int>> steps;
    for (const Notification &post : log.posts) {
        QList<int> step;
        for (const QVariant &number : post.object.toList())
            step << number.toInt();
        steps << step;
    }
    return steps;
}

// The indices the relay was asked to send again, in order.
QList<int> reRequested(const FakeRelay &relay)
{
    QList<int> indices;
    for (const FakeRelay::Frame &frame : relay.received(FakeRelay::PictureResend)) {
        // A resend body holds the package index as a big-endian 16-bit value at offset 2. It
        // follows a 16-bit field that equals the package count in
        // lostPackageAskedForAtSixtySeconds. Bodies shorter than 4 bytes are skipped.
        if (frame.body.size() >= 4)
            indices << qFromBigEndian<quint16>(frame.body.constData() + 2);
    }
    return indices;
}

QByteArray onlySavedPicture()
{
    const QDir folder(AppPaths::picturesDir());
    const QStringList files = folder.entryList(QDir::Files);
    // Empty unless exactly one file exists, so a second or stray file also fails the byte
    // comparison.
    if (files.size() != 1)
        return QByteArray();
    QFile file(folder.filePath(files.first()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The picture on show on the window, null when none is.
QImage shownPicture()
{
    VEMImageView *view = VEMImageView::shownPicture();
    return view ? view->imageView()->image().toImage() : QImage();
}

// The main screen of a logged-in vehicle with a recording remote-control tab;
// a picture command on its way.
struct PictureFixture : MainFixture
{
    // Each log collects the posts of its notification name, which the tests count and compare.
    PostLog progress { NotificationNames::picturesInProgress };
    PostLog done { NotificationNames::picturesInDone };
    PostLog failed { NotificationNames::picturesInFail };
    VEMSingleUserMain *screen = nullptr;

    PictureFixture() { registerTabs(); }

    FakeRelay::Terminal &terminal() { return relay.terminal(terminalId); }

    void open()
    {
        screen = push();
        if (!quickWaitFor([this] { return screen->hasLoggedIn(); }))
            qWarning("the relay did not answer the login");
        settle();
        // Set after login; the tests expect a finished or refused transfer to clear it, while
        // ignored or missing packages leave it set.
        AppMemoryData::sharedInstance().setIsPictureProgress(true);
    }

    // The terminal sends the picture in that many packages, leaving out
    // those skipped until they are asked for again.
    void sendPicture(const QByteArray &picture, int packages, const QSet<int> &skip = {})
    {
        // The terminal is set up before open() and takePicture(), so it has the picture and
        // package size when the command reaches it.
        terminal().picture = picture;
        terminal().packageSize = packageSizeFor(picture, packages);
        terminal().skipPackages = skip;
        open();
        takePicture();
    }

    // Written as the remote-control tab writes it.
    void takePicture()
    {
        // Waits for beginPicture(), which the dispatch tests show is set by a successful general
        // response to 0x8801 carrying the awaited flow number; before that, packages are ignored.
        screen->writeData(DataBuilder::buildImmediatelyTakePicturesWithTerminalID(terminalId, 1, 1, 1, 1),
                          VEMSingleUserMain::commandTimeout, VEMSingleUserMain::commandTag);
        if (!quickWaitFor([this] { return screen->beginPicture(); }))
            qWarning("the picture command was not answered");
    }
};
} // namespace

// Registers Outcome with the meta-type system so it can be a column of a QTest data table.
Q_DECLARE_METATYPE(Outcome)

class TestPictureTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void threePackagesInOrder();
    void twelvePackagesJoinInNumericOrder();
    void outOfOrderAndDuplicated();
    void lostPackageAskedForAtSixtySeconds();
    void givesUpAtFourHundredEightySeconds_data();
    void givesUpAtFourHundredEightySeconds();
    void atMostSixtyFourReRequestsATick();
    void packagesThatCannotBelong_data();
    void packagesThatCannotBelong();
    void shortFirstPackageIsAskedForAgain();
    void firstPackageLostOnceIsAskedForAgain();
    void pictureTooLargeFailsAtOnce();
    void undecodablePictureIsNotReportedAsTaken();
    void pictureInOneFrame();
    void failedSaveIsNotReportedAsSuccess();
    void storeKeptWhileReceiving();
    void abandonedTransferDoesNotCompleteTheNext();
};

void TestPictureTransfer::threePackagesInOrder()
{
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(64, 48));
    f.terminal().multimediaId = 0x01020304;
    f.sendPicture(jpeg, 3);

    // Packages come over the fake relay asynchronously, so QTRY_COMPARE polls while events are
    // processed.
    QTRY_COMPARE(f.done.posts.size(), 1);
    QCOMPARE(progressOf(f.progress), (QList<QList<int>> { { 1, 3 }, { 2, 3 }, { 3, 3 } }));
    QVERIFY(f.failed.posts.isEmpty());
    // A finished transfer disarms the screen and deletes both picture timers, so their getters
    // return null.
    QVERIFY(!f.screen->beginPicture());
    QVERIFY(!f.screen->fillPackageTimer());
    QVERIFY(!f.screen->timeOutTimer());
    QVERIFY(!AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(IdleInhibitor::isIdleTimerDisabled());
    QCOMPARE(PictureTransfer::shared().counter(), 0);

    // Kept, shown, saved byte for byte, and reported.
    const PictureImageManage &pictures = PictureImageManage::sharedInstance();
    QCOMPARE(pictures.pictureImage().size(), QSize(64, 48));
    QCOMPARE(pictures.imageData(), jpeg);
    QCOMPARE(pictures.multimediaId(), quint64(0x01020304));
    QCOMPARE(onlySavedPicture(), jpeg);
    QVERIFY(QDir(AppPaths::picturesDir()).entryList(QDir::Files).first().endsWith(QLatin1String(".jpg")));
    const AlertPresenter::Record saved = AlertPresenter::shared().history().last();
    QCOMPARE(saved.title, u"存储照片成功");
    QCOMPARE(saved.message, u"您已将照片存储于图片库中，打开图库即可查看。");
    QCOMPARE(saved.buttons, QStringList { QStringLiteral("确定") });
    QPointer<VEMImageView> view = f.screen->imageView();
    QVERIFY(view);
    QCOMPARE(VEMImageView::shownPicture(), view);
    QCOMPARE(shownPicture().size(), QSize(64, 48));
    QVERIFY(view->isVisible());
    QCOMPARE(renderWindow(&f.window, QStringLiteral("vehicle-picture.png")).size(), QSize(320, 568));

    // The picture form's show button puts a new view in place of the one shown.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::showPicturesImage));
    QVERIFY(f.screen->imageView());
    QVERIFY(f.screen->imageView() != view);
    QCOMPARE(VEMImageView::shownPicture(), f.screen->imageView());
    // The replaced view goes through deleteLater, so deferred deletes are flushed before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!view);

    // Closed by the user: the command list is told, the screen holds no view.
    PostLog released(NotificationNames::remoteControlTableView);
    // Closing also deletes the view later, hence the second flush before the screen's view is
    // checked.
    f.screen->imageView()->delAciton();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.screen->imageView());
    QVERIFY(!VEMImageView::shownPicture());
    QCOMPARE(released.posts.size(), 1);
}

void TestPictureTransfer::twelvePackagesJoinInNumericOrder()
{
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(96, 64), 12);
    // Package 1 also carries the 36-byte header, so its share of the picture must leave room for
    // that header within 1023 bytes.
    QVERIFY(packageSizeFor(jpeg, 12) <= 1023 - PictureTransfer::mediaHeaderSize);
    f.sendPicture(jpeg, 12);
    QTRY_COMPARE(f.done.posts.size(), 1);
    QCOMPARE(f.progress.posts.size(), 12);
    QCOMPARE(progressOf(f.progress).last(), (QList<int> { 12, 12 }));
    // Joined as "1", "10", "11", "12", "2", ... the file would differ.
    QCOMPARE(onlySavedPicture(), jpeg);
    QCOMPARE(shownPicture().size(), QSize(96, 64));
}

void TestPictureTransfer::outOfOrderAndDuplicated()
{
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(64, 48), 3);
    const int size = packageSizeFor(jpeg, 3);
    // Packages are injected by hand here; the fake terminal has no picture set.
    f.open();
    f.takePicture();
    for (int index : { 1, 3, 3, 2 })
        f.relay.sendRaw(package(jpeg, size, 3, index));
    QTRY_COMPARE(f.done.posts.size(), 1);
    QCOMPARE(progressOf(f.progress), (QList<QList<int>> { { 1, 3 }, { 2, 3 }, { 3, 3 } }));
    QCOMPARE(onlySavedPicture(), jpeg);
    // Read from package 1's header, where package() writes its default ID of 7.
    QCOMPARE(PictureImageManage::sharedInstance().multimediaId(), quint64(7));
    // Late copies, once the picture is done, are not taken.
    f.relay.sendRaw(package(jpeg, size, 3, 2));
    // settle() lets the late frame be processed before the posts are counted.
    f.settle();
    QCOMPARE(f.progress.posts.size(), 3);
}

void TestPictureTransfer::lostPackageAskedForAtSixtySeconds()
{
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(64, 64), 4);
    // Package 3 is held back until the screen asks for it again.
    f.sendPicture(jpeg, 4, { 3 });
    QTRY_COMPARE(f.progress.posts.size(), 3);
    QCOMPARE(progressOf(f.progress).last(), (QList<int> { 3, 4 }));
    // The fill timer ticks every 60 seconds; the 480-second timeout fires once.
    QCOMPARE(f.screen->fillPackageTimer()->interval(), 60000);
    QCOMPARE(f.screen->timeOutTimer()->interval(), 480000);
    QVERIFY(f.screen->timeOutTimer()->isSingleShot());

    // First 55 seconds in 5-second steps, then 4 more, so at 59 seconds the fill tick has not
    // fired yet.
    f.advance(55000, 5000);
    f.advance(4000);
    QVERIFY(reRequested(f.relay).isEmpty());
    // The 60th second fires the tick, which asks for package 3; the terminal then sends it and the
    // picture completes.
    f.advance(1000);
    QTRY_COMPARE(f.done.posts.size(), 1);
    QTRY_COMPARE(reRequested(f.relay), QList<int> { 3 });
    const FakeRelay::Frame resend = f.relay.received(FakeRelay::PictureResend).first();
    // The resend body is the package count (4) followed by the missing index (3), each as a 16-bit
    // field.
    QCOMPARE(resend.body, u16(4) + u16(3));
    QCOMPARE(resend.terminalId(), terminalId);
    QCOMPARE(onlySavedPicture(), jpeg);
    // Two more minutes bring no second request, because completion stopped the fill timer.
    f.advance(120000, 5000);
    QTRY_COMPARE(reRequested(f.relay).size(), 1);
    QVERIFY(f.failed.posts.isEmpty());
}

void TestPictureTransfer::givesUpAtFourHundredEightySeconds_data()
{
    QTest::addColumn<int>("packages");
    QTest::addColumn<int>("missing");
    // Never sent at all; otherwise lost on the way and not sent again.
    QTest::addColumn<bool>("neverSent");
    QTest::newRow("package 3 of 4, lost and not sent again") << 4 << 3 << false;
    QTest::newRow("package 1 of 3, never sent") << 3 << 1 << true;
}

void TestPictureTransfer::givesUpAtFourHundredEightySeconds()
{
    QFETCH(int, packages);
    QFETCH(int, missing);
    QFETCH(bool, neverSent);
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(64, 64), 5);
    // lostPackages makes the terminal drop package 1 even when it is asked again. Skipped
    // packages, used in the other row, would be sent on request, so that row turns off command
    // answers instead.
    if (neverSent)
        f.terminal().lostPackages = { missing };
    f.sendPicture(jpeg, packages, neverSent ? QSet<int>() : QSet<int> { missing });
    // Every package but the missing one arrives, each giving one progress post.
    QTRY_COMPARE(f.progress.posts.size(), packages - 1);
    // The terminal does not answer the re-requests.
    if (!neverSent)
        f.terminal().answersCommands = false;

    // Steps of a heartbeat: the relay's answers keep the link from going idle.
    f.advance(475000, 5000);
    // At 479 seconds the fill tick has fired seven times, at 60, 120 and so on up to 420 seconds,
    // each time asking for the same missing index.
    f.advance(4000);
    QTRY_COMPARE(reRequested(f.relay), QList<int>(7, missing));
    QVERIFY(f.failed.posts.isEmpty());
    // At 480 seconds the single-shot timeout fails the transfer; no eighth request follows, as the
    // later count of 7 shows.
    f.advance(1000);
    QCOMPARE(f.failed.posts.size(), 1);
    QVERIFY(f.done.posts.isEmpty());
    const AlertPresenter::Record alert = AlertPresenter::shared().history().last();
    QCOMPARE(alert.title, u"温馨提示");
    QCOMPARE(alert.message, u"接收超时");
    QCOMPARE(alert.buttons, QStringList { QStringLiteral("确定") });
    QVERIFY(f.log.calls.contains(QStringLiteral("remote.setCurrentImageCount:%1").arg(packages)));
    QVERIFY(!f.screen->beginPicture());
    QVERIFY(!f.screen->isReceiveImageData());
    QVERIFY(!AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(!f.screen->fillPackageTimer());
    QVERIFY(!f.screen->timeOutTimer());

    // With both timers gone, two more minutes bring no request and no second failure, and no file
    // was written.
    f.advance(120000, 5000);
    QTRY_COMPARE(reRequested(f.relay).size(), 7);
    QCOMPARE(f.failed.posts.size(), 1);
    QVERIFY(QDir(AppPaths::picturesDir()).entryList(QDir::Files).isEmpty());
}

void TestPictureTransfer::atMostSixtyFourReRequestsATick()
{
    PictureFixture f;
    f.open();
    f.takePicture();
    // Package 1 of 200 with a package size of 500: 199 packages are missing, far more than one
    // tick asks for.
    f.relay.sendRaw(package(makeJpeg(QSize(8, 8)), 500, 200, 1));
    QTRY_COMPARE(progressOf(f.progress), (QList<QList<int>> { { 1, 200 } }));
    QList<int> firstSixtyFour;
    for (int index = 2; index <= 65; ++index)
        firstSixtyFour << index;
    // The first tick asks for exactly the 64 lowest missing indices, 2 to 65, in ascending order.
    f.advance(60000, 5000);
    QTRY_COMPARE(reRequested(f.relay).size(), 64);
    QTRY_COMPARE(reRequested(f.relay), firstSixtyFour);
    // No package came in between, so the second tick asks for the same 64 again rather than moving
    // on to 66.
    f.advance(60000, 5000);
    QTRY_COMPARE(reRequested(f.relay).size(), 128);
    QTRY_COMPARE(reRequested(f.relay).mid(64), firstSixtyFour);
}

void TestPictureTransfer::packagesThatCannotBelong_data()
{
    QTest::addColumn<bool>("subPackaged");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Outcome>("outcome");
    // A package 1 body: the 36-byte header followed by a few picture bytes.
    const QByteArray first = mediaHeader(1) + "picture";
    // Ignored leaves no trace; Missing belongs to the picture and starts the timers but adds no
    // progress; Refused fails the transfer at once; Taken counts as one package of the total.
    QTest::newRow("index 0") << true << 3 << 0 << QByteArray("data") << Outcome::Ignored;
    QTest::newRow("index above the total") << true << 3 << 4 << QByteArray("data") << Outcome::Ignored;
    // 1024 is the largest total taken and 1025 the smallest refused; a total of 5000 is refused on
    // package 7 even though package 1 never came.
    QTest::newRow("total of 1025") << true << 1025 << 1 << first << Outcome::Refused;
    QTest::newRow("package 7 of 5000") << true << 5000 << 7 << QByteArray("data") << Outcome::Refused;
    QTest::newRow("total of 1024") << true << 1024 << 1 << first << Outcome::Taken;
    // A total of 0 cannot hold index 1, so the package is ignored like an out-of-range index.
    QTest::newRow("total of 0") << true << 0 << 1 << first << Outcome::Ignored;
    QTest::newRow("empty package") << true << 3 << 2 << QByteArray() << Outcome::Missing;
    // 35 bytes is one short of the 36-byte header, so package 1 counts as missing; the header
    // alone, with no picture bytes, is taken.
    QTest::newRow("package 1 shorter than its header") << true << 3 << 1 << QByteArray(35, 'h') << Outcome::Missing;
    QTest::newRow("package 1 of its header alone") << true << 3 << 1 << mediaHeader(1) << Outcome::Taken;
    QTest::newRow("package 2 of one byte") << true << 3 << 2 << QByteArray(1, 'b') << Outcome::Taken;
    // Without the sub-package bit the frame holds a whole picture; 20 bytes cannot hold its
    // header, so the picture is refused.
    QTest::newRow("whole picture shorter than its header")
        << false << 0 << 0 << QByteArray(20, 'h') << Outcome::Refused;
}

void TestPictureTransfer::packagesThatCannotBelong()
{
    QFETCH(bool, subPackaged);
    QFETCH(int, total);
    QFETCH(int, index);
    QFETCH(QByteArray, body);
    QFETCH(Outcome, outcome);
    PictureFixture f;
    f.open();
    f.takePicture();
    // Flow number 1; the body goes out exactly as given, with no header added.
    f.relay.sendRaw(subPackaged ? FakeRelay::buildPackage(FakeRelay::MultimediaData, terminalNumber, 1, quint16(total),
                                                          quint16(index), body)
                                : FakeRelay::buildFrame(FakeRelay::MultimediaData, terminalNumber, 1, body));
    // A mark behind the package: the relay never sends "offline" by itself.
    f.relay.sendOnlineState(terminalId, 0);
    // Frames are dispatched in the order they are read, so once the offline state is logged, the
    // package before it has been handled.
    QTRY_VERIFY(f.log.calls.contains(QStringLiteral("status.setIsOnLine:0")));
    QCOMPARE(f.progress.posts.size(), outcome == Outcome::Taken ? 1 : 0);
    // A taken package shows as one package received out of the row's total.
    if (outcome == Outcome::Taken)
        QCOMPARE(progressOf(f.progress).first(), (QList<int> { 1, total }));
    QVERIFY(f.done.posts.isEmpty());
    // Whatever belongs to the picture bounds the transfer in time; only that
    // counts as data for the picture tab's watchdog.
    const bool belongs = outcome == Outcome::Taken || outcome == Outcome::Missing;
    QCOMPARE(bool(f.screen->fillPackageTimer()), belongs);
    QCOMPARE(bool(f.screen->timeOutTimer()), belongs);
    QCOMPARE(f.screen->isReceiveImageData(), belongs);
    // A refused picture ends at once, as a failed one.
    const bool refused = outcome == Outcome::Refused;
    QCOMPARE(f.failed.posts.size(), refused ? 1 : 0);
    QCOMPARE(f.screen->beginPicture(), !refused);
    QCOMPARE(AppMemoryData::sharedInstance().isPictureProgress(), !refused);
    if (refused) {
        const AlertPresenter::Record alert = AlertPresenter::shared().history().last();
        QCOMPARE(alert.title, u"温馨提示");
        QCOMPARE(alert.message, u"拍照失败,请稍后重试");
    }
}

void TestPictureTransfer::shortFirstPackageIsAskedForAgain()
{
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(64, 48), 6);
    const int size = packageSizeFor(jpeg, 3);
    // The terminal holds the real picture so it can answer re-requests with real packages.
    f.terminal().picture = jpeg;
    f.terminal().packageSize = size;
    // The terminal sends nothing of its own; asked again, it sends the package.
    f.terminal().skipPackages = { 1, 2, 3 };
    f.open();
    f.takePicture();
    // A 10-byte package 1 is shorter than the header, so it stays missing while packages 2 and 3
    // are counted.
    f.relay.sendRaw(FakeRelay::buildPackage(FakeRelay::MultimediaData, terminalNumber, 1, 3, 1, QByteArray(10, 'h')));
    f.relay.sendRaw(package(jpeg, size, 3, 2));
    f.relay.sendRaw(package(jpeg, size, 3, 3));
    // Packages before package 1 are counted but cannot complete the picture.
    QTRY_COMPARE(progressOf(f.progress), (QList<QList<int>> { { 1, 3 }, { 2, 3 } }));
    QVERIFY(f.screen->fillPackageTimer());

    // Package 1 was left missing and is asked for on the next tick; once it
    // has come the others are asked for again.
    f.advance(60000, 5000);
    QTRY_COMPARE(f.progress.posts.size(), 3);
    QTRY_COMPARE(reRequested(f.relay), QList<int> { 1 });
    // The new package 1 restarts the count at {1, 3}. Packages 2 and 3, taken before it, are
    // dropped, which is why the second tick asks for them.
    QCOMPARE(progressOf(f.progress).last(), (QList<int> { 1, 3 }));
    f.advance(60000, 5000);
    QTRY_COMPARE(f.done.posts.size(), 1);
    // The list holds every request so far: 1 from the first tick, then 2 and 3 from the second.
    QTRY_COMPARE(reRequested(f.relay), (QList<int> { 1, 2, 3 }));
    QCOMPARE(onlySavedPicture(), jpeg);
}

void TestPictureTransfer::firstPackageLostOnceIsAskedForAgain()
{
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(64, 48), 13);
    // Package 1 is held back, so packages 2 and 3 arrive first and are counted.
    f.sendPicture(jpeg, 3, { 1 });
    QTRY_COMPARE(progressOf(f.progress), (QList<QList<int>> { { 1, 3 }, { 2, 3 } }));
    QVERIFY(f.screen->isReceiveImageData());
    QVERIFY(f.screen->fillPackageTimer());
    QCOMPARE(f.screen->fillPackageTimer()->interval(), 60000);

    // The first tick asks for package 1 alone; its coming starts the picture
    // afresh, and the next tick asks for the rest.
    f.advance(60000, 5000);
    QTRY_COMPARE(reRequested(f.relay), QList<int> { 1 });
    QTRY_COMPARE(progressOf(f.progress).last(), (QList<int> { 1, 3 }));
    QVERIFY(f.done.posts.isEmpty());
    f.advance(60000, 5000);
    QTRY_COMPARE(f.done.posts.size(), 1);
    QCOMPARE(reRequested(f.relay), (QList<int> { 1, 2, 3 }));
    QCOMPARE(onlySavedPicture(), jpeg);
    QVERIFY(f.failed.posts.isEmpty());
    QVERIFY(!f.screen->fillPackageTimer());
    QVERIFY(!f.screen->timeOutTimer());
}

void TestPictureTransfer::pictureTooLargeFailsAtOnce()
{
    PictureFixture f;
    // A terminal whose packages claim more than a transfer takes in.
    f.terminal().claimedTotal = 1500;
    f.sendPicture(makeJpeg(QSize(64, 48), 15), 3);
    QTRY_COMPARE(f.failed.posts.size(), 1);
    // settle() lets the remaining packages arrive; the transfer has already ended, so they bring
    // no second failure and no progress.
    f.settle();
    QCOMPARE(f.failed.posts.size(), 1);
    QVERIFY(f.progress.posts.isEmpty());
    QVERIFY(f.done.posts.isEmpty());
    // Exactly one alert, the failure one.
    QCOMPARE(AlertPresenter::shared().history().size(), 1);
    QCOMPARE(AlertPresenter::shared().history().last().message, u"拍照失败,请稍后重试");
    QVERIFY(!f.screen->beginPicture());
    QVERIFY(!AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(!f.screen->fillPackageTimer());
    // Nothing of it is asked for again.
    f.advance(120000, 5000);
    QVERIFY(reRequested(f.relay).isEmpty());
}

void TestPictureTransfer::undecodablePictureIsNotReportedAsTaken()
{
    PictureFixture f;
    // 1500 bytes with no JPEG structure, sent as three 500-byte packages: the transfer completes
    // but the bytes do not decode.
    QByteArray noise(1500, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 31 + 7);
    f.terminal().picture = noise;
    f.terminal().packageSize = 500;
    f.open();
    f.takePicture();
    // Completion is still announced. A picture that fails to decode shows nothing, saves nothing
    // and raises no alert, yet the screen is disarmed and the progress flag is cleared.
    QTRY_COMPARE(f.done.posts.size(), 1);
    QCOMPARE(f.progress.posts.size(), 3);
    QVERIFY(f.failed.posts.isEmpty());
    QVERIFY(!VEMImageView::shownPicture());
    QVERIFY(!f.screen->imageView());
    QVERIFY(PictureImageManage::sharedInstance().pictureImage().isNull());
    QVERIFY(QDir(AppPaths::picturesDir()).entryList(QDir::Files).isEmpty());
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QVERIFY(!AppMemoryData::sharedInstance().isPictureProgress());
    QVERIFY(!f.screen->beginPicture());
    QVERIFY(!f.screen->fillPackageTimer());
}

void TestPictureTransfer::pictureInOneFrame()
{
    PictureFixture f;
    QImage small(12, 12, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 50 on a flat 12 by 12 picture keeps the file small enough to fit in one frame with
    // its header.
    small.save(&buffer, "JPEG", 50);
    QVERIFY(jpeg.size() + PictureTransfer::mediaHeaderSize <= 1023);
    f.open();
    f.takePicture();
    // Without the sub-package bit: the whole picture behind its header.
    f.relay.sendRaw(FakeRelay::buildFrame(FakeRelay::MultimediaData, terminalNumber, 1, mediaHeader(9) + jpeg));
    QTRY_COMPARE(f.done.posts.size(), 1);
    // A whole picture counts as one package out of one.
    QCOMPARE(progressOf(f.progress), (QList<QList<int>> { { 1, 1 } }));
    QCOMPARE(onlySavedPicture(), jpeg);
    QCOMPARE(PictureImageManage::sharedInstance().multimediaId(), quint64(9));
    QVERIFY(!f.screen->fillPackageTimer());
    QVERIFY(!f.screen->timeOutTimer());
}

void TestPictureTransfer::failedSaveIsNotReportedAsSuccess()
{
    PictureFixture f;
    // The recorder is set to fail, so saving into the album fails for this test.
    PhotoAlbum::Recorder album;
    album.setFailing(true);
    const QByteArray jpeg = makeJpeg(QSize(32, 32), 8);
    f.terminal().picture = jpeg;
    // 900-byte packages for a small 32 by 32 picture.
    f.terminal().packageSize = 900;
    f.open();
    f.takePicture();
    QTRY_COMPARE(f.done.posts.size(), 1);
    // The picture is still shown; the failed save is told as such.
    QCOMPARE(shownPicture().size(), QSize(32, 32));
    const AlertPresenter::Record alert = AlertPresenter::shared().history().last();
    QCOMPARE(alert.title, u"温馨提示");
    QCOMPARE(alert.message, u"照片存储失败");
}

void TestPictureTransfer::storeKeptWhileReceiving()
{
    PictureFixture f;
    const QByteArray jpeg = makeJpeg(QSize(64, 48), 10);
    // Package 3 is held back, so the transfer is still under way when the view reappears.
    f.sendPicture(jpeg, 3, { 3 });
    QTRY_COMPARE(f.progress.posts.size(), 2);
    // Back from the background with the transfer under way: the link is
    // rebuilt, the packages so far are kept.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::viewWillAppear));
    // The fill tick asks for package 3, and the picture completes from the kept packages 1 and 2
    // plus the new one.
    f.advance(60000, 5000);
    QTRY_COMPARE(f.done.posts.size(), 1);
    QCOMPARE(onlySavedPicture(), jpeg);

    // With no transfer under way the store is renewed.
    PictureTransfer::shared().take({ true, 3, 2, "stale", {}, {}, {}, {}, {}, {} });
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::viewWillAppear));
    // finish() yields nothing after the reappearance, so the package stored while no transfer ran
    // was cleared.
    QCOMPARE(PictureTransfer::shared().finish(), QByteArray());
}

void TestPictureTransfer::abandonedTransferDoesNotCompleteTheNext()
{
    PictureFixture f;
    const QByteArray first = makeJpeg(QSize(64, 64), 11);
    const QByteArray second = makeJpeg(QSize(64, 64), 12);
    // One package size serves both pictures; both are 64 by 64, though their byte counts differ.
    const int size = packageSizeFor(first, 4);
    f.open();
    f.takePicture();
    for (int index : { 1, 2, 3 })
        f.relay.sendRaw(package(first, size, 4, index));
    QTRY_COMPARE(f.progress.posts.size(), 3);
    // Abandoned as the remote-control tab abandons it.
    f.screen->setBeginPicture(false);
    f.screen->setIsReceiveImageData(false);
    f.screen->stopPictureTimers();

    f.takePicture();
    // The first picture's posts are dropped, so only the second's are counted.
    f.progress.posts.clear();
    for (int index : { 2, 3, 4 })
        f.relay.sendRaw(package(second, size, 4, index));
    QTRY_COMPARE(f.progress.posts.size(), 3);
    // A count of 3 out of 4 shows that the first picture's packages were not carried over; its old
    // package 1 would otherwise have completed the second picture.
    QCOMPARE(progressOf(f.progress).last(), (QList<int> { 3, 4 }));
    f.settle();
    // No done post, because the second picture's package 1 has not come.
    QVERIFY(f.done.posts.isEmpty());
    for (int index : { 1, 2, 3, 4 })
        f.relay.sendRaw(package(second, size, 4, index));
    QTRY_COMPARE(f.done.posts.size(), 1);
    // Four packages of this size cover only that much of the second picture; left() returns the
    // whole array when it is shorter.
    QCOMPARE(onlySavedPicture(), second.left(qsizetype(size) * 4));
}

QUONDA_TEST(TestPictureTransfer)
#include "tst_PictureTransfer.moc"

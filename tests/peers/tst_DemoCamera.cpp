/*
 * Tests the pictures sent by the demo's relay. FakeRelay::pictureSize maps each resolution code to
 * a size. A logged-in RelayPhone that asks for a picture must receive all of its multimedia
 * packages, and those packages, joined in index order, hold the camera number and a JPEG of the
 * size asked for.
 */
#include "core/terminal/DataBuilder.h"
#include "peers/DemoPeers.h"
#include "peers/FakeRelay.h"
#include "platform/VirtualClock.h"

#include "RelayPhone.h"
#include "TestRegistry.h"

#include <QImage>
#include <QTest>
#include <QtEndian>

#include <map>

namespace {
// The picture packages a link received, by index: the data after the
// package's total and index. (RelayPhone reads bodies as unsplit ones.)
std::map<int, QByteArray> picturePackages(RelayPhone &link, int *total)
{
    // Reads are appended to link.read, so each call parses everything received so far. Only the
    // bytes up to the last 0x7E flag are split, which leaves a frame still arriving for a later
    // call.
    link.read += link.socket.readAll();
    std::map<int, QByteArray> packages;
    const qsizetype lastFlag = link.read.lastIndexOf(char(0x7E));
    for (QByteArray piece : link.read.left(lastFlag + 1).split(0x7E)) {
        // Undoes the escaping: each 7D 02 becomes 7E again and each 7D 01 becomes 7D.
        piece.replace("\x7d\x02", "\x7e").replace("\x7d\x01", "\x7d");
        if (piece.size() < 17 || qFromBigEndian<quint16>(piece.constData()) != FakeRelay::MultimediaData)
            continue;
        // The body length is the low ten bits of the second field, e.g. 0x2200 & 0x03FF gives 512.
        // The package total and index follow, and the data starts at offset 16.
        const int length = qFromBigEndian<quint16>(piece.constData() + 2) & 0x03FF;
        *total = qFromBigEndian<quint16>(piece.constData() + 12);
        packages[qFromBigEndian<quint16>(piece.constData() + 14)] = piece.mid(16, length);
    }
    return packages;
}
} // namespace

class TestDemoCamera : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizeOfEachResolutionCode_data();
    void sizeOfEachResolutionCode();
    void pictureOfTheCameraAndResolutionAsked_data();
    void pictureOfTheCameraAndResolutionAsked();
};

void TestDemoCamera::sizeOfEachResolutionCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1") << 1 << QSize(320, 240);
    QTest::newRow("2") << 2 << QSize(640, 480);
    QTest::newRow("3") << 3 << QSize(800, 600);
    QTest::newRow("4") << 4 << QSize(1024, 768);
    // The builder writes 1 for a code it does not know.
    QTest::newRow("0") << 0 << QSize(320, 240);
    QTest::newRow("9") << 9 << QSize(320, 240);
}

void TestDemoCamera::sizeOfEachResolutionCode()
{
    QFETCH(int, code);
    QFETCH(QSize, size);
    QCOMPARE(FakeRelay::pictureSize(code), size);
}

void TestDemoCamera::pictureOfTheCameraAndResolutionAsked_data()
{
    QTest::addColumn<int>("camera");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("size");
    QTest::newRow("camera 1, 320*240") << 1 << 1 << QSize(320, 240);
    QTest::newRow("camera 3, 800*600") << 3 << 3 << QSize(800, 600);
    QTest::newRow("camera 4, 1024*768") << 4 << 4 << QSize(1024, 768);
}

void TestDemoCamera::pictureOfTheCameraAndResolutionAsked()
{
    QFETCH(int, camera);
    QFETCH(int, resolution);
    QFETCH(QSize, size);
    VirtualClock clock;
    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.singleVehicles = 1;
    settings.world.fleetVehicles = 1;
    settings.world.alarmIntervalMs = 0;
    DemoPeers peers(settings);
    QVERIFY(peers.start());
    const QString terminalId = peers.world()->vehicles().at(0).terminalId;

    RelayPhone link;
    QVERIFY(link.connectTo(peers.relay().port()));
    QVERIFY(link.send(DataBuilder::buildSingleUserLoginWithTerminalID(terminalId)));
    // One frame must arrive after the login before the picture request is sent.
    QTRY_COMPARE(link.frames().size(), 1);
    QVERIFY(link.send(DataBuilder::buildImmediatelyTakePicturesWithTerminalID(terminalId, camera, 1, 1, resolution)));

    int total = 0;
    const auto complete = [&link, &total] {
        const auto received = picturePackages(link, &total);
        // total stays 0 until a package has been parsed, and checking it keeps an empty map from
        // counting as complete.
        return total > 0 && int(received.size()) == total;
    };
    QTRY_VERIFY_WITH_TIMEOUT(complete(), 20000);
    const std::map<int, QByteArray> packages = picturePackages(link, &total);
    QByteArray joined;
    // std::map keeps the packages sorted by index, so the data is joined in order whatever order
    // it arrived in.
    for (const auto &[index, data] : packages)
        joined += data;
    // The multimedia header names the camera that took it.
    QVERIFY(joined.size() > 36);
    QCOMPARE(int(quint8(joined.at(7))), camera);
    // The bytes after the first 36 must decode as a JPEG of the size that the resolution code
    // gives.
    const QImage picture = QImage::fromData(joined.mid(36), "JPEG");
    QCOMPARE(picture.size(), size);
}

QUONDA_TEST(TestDemoCamera)
#include "tst_DemoCamera.moc"

/*
 * Checks the base screen for a vehicle: the caption label that names the current vehicle and its
 * online state, the caption strip behind it, and the content view below. Each test builds a
 * VEMBaseViewController and pushes it without animation onto a PhoneWindow's navigation controller
 * so its view is loaded, then reads text, fonts, colours and geometry from its widgets. cleanup
 * resets the shared AppMemoryData, so the online flag set by one data row does not carry into the
 * next test.
 */
#include "common/ColorExtension.h"
#include "core/manager/AppMemoryData.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/SystemFont.h"
#include "session/vehicle/VEMBaseViewController.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

class TestVEMBaseViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void captionNamesTheVehicle_data();
    void captionNamesTheVehicle();
    void contentFollowsTheScreen();
};

void TestVEMBaseViewController::cleanup()
{
    AppMemoryData::sharedInstance().resetForTest();
}

// The rows show that the plate is upper-cased in the caption ("皖a12345" becomes "皖A12345",
// "皖B6789x" becomes "皖B6789X"), and that with no vehicle the plate part stays empty and the state
// reads offline.
void TestVEMBaseViewController::captionNamesTheVehicle_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("caption");
    QTest::newRow("online") << QStringLiteral("皖a12345") << true << QStringLiteral("当前车辆:皖A12345 (在线)");
    QTest::newRow("offline") << QStringLiteral("皖B6789x") << false << QStringLiteral("当前车辆:皖B6789X (不在线)");
    QTest::newRow("no vehicle") << QString() << false << QStringLiteral("当前车辆: (不在线)");
}

void TestVEMBaseViewController::captionNamesTheVehicle()
{
    QFETCH(QString, plate);
    QFETCH(bool, online);
    QFETCH(QString, caption);
    // The online flag is read from the shared session memory, not from the vehicle record, so it
    // is set before the screen is built.
    AppMemoryData::sharedInstance().setIsOnLine(online);
    auto *screen = new VEMBaseViewController;
    // A null plate stands for no vehicle at all, so setCarMsg is then never called.
    if (!plate.isNull()) {
        CarMsgEntity car;
        car.VehicleNO = plate;
        screen->setCarMsg(car);
    }
    PhoneWindow window(new Screen);
    window.show();
    // Pushing without animation loads the view at once, so the label can be checked in the same
    // pass.
    window.navigationController()->pushViewController(screen, false);
    QVERIFY(screen->isViewLoaded());
    QLabel *label = screen->curCarInfoLabel();
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->font(), SystemFont::ofSize(16));
    QCOMPARE(label->palette().color(QPalette::WindowText), ColorExtension::colorWithRGBHex(0x0E74C1));
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // The label is placed 13 pixels in from the left but keeps the full screen width, while the
    // strip starts at 0; both are 40 pixels high.
    QCOMPARE(label->geometry(), QRect(13, 0, screen->width(), 40));
    QCOMPARE(screen->captionStrip()->geometry(), QRect(0, 0, screen->width(), 40));
    QCOMPARE(screen->captionStrip()->palette().color(QPalette::Window), ColorExtension::colorWithRGBHex(0xCCFFFF));
}

void TestVEMBaseViewController::contentFollowsTheScreen()
{
    CarMsgEntity car;
    car.VehicleNO = QStringLiteral("皖a12345");
    auto *screen = new VEMBaseViewController;
    screen->setCarMsg(car);
    screen->setParentView(nullptr);
    PhoneWindow window(new Screen);
    window.show();
    window.navigationController()->pushViewController(screen, false);
    // The content starts right under the 40-pixel strip and takes the rest of the screen's height.
    QCOMPARE(screen->contentView()->geometry(), QRect(0, 40, screen->width(), screen->height() - 40));
    // The content background is painted with a texture brush, not a plain colour.
    QVERIFY(!screen->contentView()->palette().brush(QPalette::Window).texture().isNull());

    // The whole window is rendered and saved, so the drawing can also be inspected by eye.
    const QImage shot = window.grab().toImage();
    QVERIFY(RenderShot::save(shot, QStringLiteral("base-view.png")));
    // The strip is a pale cyan over the white window; the pattern below is paler blue.
    const QColor strip = shot.pixelColor(300, 44 + 20);
    QVERIFY(strip.green() > strip.red());

    // Making the screen 100 pixels shorter must change only the content's height; the strip keeps
    // its 40 pixels.
    screen->resize(screen->width(), screen->height() - 100);
    QCOMPARE(screen->contentView()->geometry(), QRect(0, 40, screen->width(), screen->height() - 40));
    QCOMPARE(screen->captionStrip()->height(), 40);
}

QUONDA_TEST(TestVEMBaseViewController)
#include "tst_VEMBaseViewController.moc"

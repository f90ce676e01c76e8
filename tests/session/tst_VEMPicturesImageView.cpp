/*
 * Checks the vehicle picture screen against the picture held by the shared PictureImageManage.
 * Each test puts an image into that store, pushes a VEMPicturesImageView onto a PhoneWindow's
 * navigation controller without animation, and inspects the ImageView the screen exposes. Loading
 * the screen takes the picture out of the store, so a screen opened later finds none. The drawn
 * picture spans the view's full width, keeps the source's proportions and is centred vertically.
 */
#include "common/NavigaTitleView.h"
#include "core/manager/PictureImageManage.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/SystemFont.h"
#include "session/vehicle/VEMPicturesImageView.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

class TestVEMPicturesImageView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheLastPictureOnce();
    void pictureKeepsItsProportions();
};

void TestVEMPicturesImageView::showsTheLastPictureOnce()
{
    // Clears any picture an earlier test left in the shared store, so the screen can only show
    // this one.
    PictureImageManage::sharedInstance().resetForTest();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    PictureImageManage::sharedInstance().setPictureImage(picture);

    PhoneWindow window(new Screen);
    window.show();
    // QPointer turns null once the popped screen is destroyed, which the back-button check below
    // waits for.
    QPointer<VEMPicturesImageView> first = new VEMPicturesImageView;
    auto *title = qobject_cast<QLabel *>(first->navigationItem()->titleView());
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Quonda北斗"));
    // Pushing without animation loads the view at once, as the next check requires.
    window.navigationController()->pushViewController(first, false);
    QVERIFY(first->isViewLoaded());
    QCOMPARE(first->picturesImage()->image().toImage(), picture.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(first->picturesImage()->geometry(), first->rect());
    // Loading empties the store, which is why the second screen below gets a null image.
    QVERIFY(PictureImageManage::sharedInstance().pictureImage().isNull());

    auto *back = qobject_cast<ImageButton *>(first->navigationItem()->leftBarButton());
    QVERIFY(back);
    QCOMPARE(back->title(), QStringLiteral("返回   "));
    QCOMPARE(back->size(), QSize(88, 40));
    QCOMPARE(back->backgroundImageName(), QStringLiteral("new_back.png"));
    QCOMPARE(back->titleColor(), QColor(Qt::white));
    QCOMPARE(back->font(), SystemFont::ofSize(14));
    QTest::mouseClick(back, Qt::LeftButton);
    // QTRY keeps the event loop running until the popped screen is gone.
    QTRY_VERIFY(!first);

    // Opened again, it finds no picture.
    auto *second = new VEMPicturesImageView;
    window.navigationController()->pushViewController(second, false);
    QVERIFY(second->picturesImage()->image().isNull());
}

void TestVEMPicturesImageView::pictureKeepsItsProportions()
{
    PictureImageManage::sharedInstance().resetForTest();
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::red);
    PictureImageManage::sharedInstance().setPictureImage(picture);
    PhoneWindow window(new Screen);
    window.show();
    auto *screen = new VEMPicturesImageView;
    window.navigationController()->pushViewController(screen, false);
    ImageView *shown = screen->picturesImage();
    const QRect drawn = shown->imageRect();
    QCOMPARE(drawn.width(), shown->width());
    // Height follows the 320 by 240 source: a view 300 wide draws 300 * 240 / 320 = 225 rows.
    QCOMPARE(drawn.height(), qRound(shown->width() * 240.0 / 320.0));
    // One pixel of slack covers rounding when the view and the picture differ in height by an odd
    // number of rows.
    QVERIFY(qAbs(drawn.center().y() - shown->rect().center().y()) <= 1);
    const QImage grabbed = shown->grab().toImage();
    QCOMPARE(grabbed.pixelColor(drawn.center()), QColor(Qt::red));
    // Five pixels above the drawn top lie outside the picture, so that pixel must not be red.
    QVERIFY(grabbed.pixelColor(QPoint(drawn.center().x(), drawn.top() - 5)) != QColor(Qt::red));
}

QUONDA_TEST(TestVEMPicturesImageView)
#include "tst_VEMPicturesImageView.moc"

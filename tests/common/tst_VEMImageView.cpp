/*
 * Drives VEMImageView, the full-screen picture viewer, inside a fresh phone window per test: init
 * builds and shows the window, cleanup deletes it and flushes deferred deletions so no view
 * outlives its test. A shown view lives inside a DismissControl covering the window, with its
 * close button on the control beside it. The tests pin the layout numbers, the zoom limits of 0.4
 * and 3, the double-tap cycle, dragging and pinching, the one-picture rule, and how closing,
 * removal and destruction take the control down and post the remote-control notification. Refused
 * and closed views delete themselves later, so tests call destroyDeferred before expecting a
 * QPointer to be null.
 */
#include "common/DismissControl.h"
#include "common/VEMImageView.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenMetrics.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {
// A picture a terminal might send: 640 x 480 with a grid and a caption, so
// that a rendering shows where it sits and how far it is zoomed.
QImage terminalPicture()
{
    // Grid lines every 80 pixels and a centred caption make position and zoom visible in saved
    // shots.
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    sky.setColorAt(1, QColor(0xF2, 0xC1, 0x4E));
    painter.fillRect(image.rect(), sky);
    painter.setPen(QPen(Qt::white, 2));
    for (int x = 0; x <= 640; x += 80)
        painter.drawLine(x, 0, x, 480);
    for (int y = 0; y <= 480; y += 80)
        painter.drawLine(0, y, 640, y);
    painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 40));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("皖A12345"));
    return image;
}

int controlsOn(const QWidget *window)
{
    // Only direct children count, that is, controls attached to the window itself.
    return int(window->findChildren<DismissControl *>(Qt::FindDirectChildrenOnly).size());
}

void destroyDeferred()
{
    // Runs pending deleteLater deletions at once, so self-deleting views are gone before the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestVEMImageView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void laidOutOverTheWholeScreen();
    void zoomStaysWithinLimits_data();
    void zoomStaysWithinLimits();
    void doubleTapsZoomToOneThenThreeThenOne();
    void dragScrollsTheZoomedPicture();
    void pinchHandlerScalesStrictlyInsideTheLimits_data();
    void pinchHandlerScalesStrictlyInsideTheLimits();
    void onePictureAtATime();
    void closingPostsOnceAndDestroysTheView();
    void removingOrDestroyingTakesTheControlAlong();
    void rendersDimmedPictureAndCloseButton();
    void escapeClosesThePicture();
    void pictureKeepsItsProportions_data();
    void pictureKeepsItsProportions();

private:
    // Rebuilt for every test by init and deleted by cleanup; a test that deletes it itself must
    // set it to null.
    PhoneWindow *m_window = nullptr;
};

void TestVEMImageView::init()
{
    m_window = new PhoneWindow(new Screen);
    m_window->show();
}

void TestVEMImageView::cleanup()
{
    delete m_window;
    m_window = nullptr;
    // Views scheduled for deletion would otherwise survive into the next test.
    destroyDeferred();
}

void TestVEMImageView::laidOutOverTheWholeScreen()
{
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    // show returns whether the picture went up; a refused view deletes itself.
    QVERIFY(view->show());
    QWidget *control = view->controlForDismiss();
    QCOMPARE(control->parentWidget(), m_window);
    // The control covers the whole 320 x 568 window.
    QCOMPARE(control->geometry(), QRect(0, 0, 320, 568));
    QCOMPARE(view->parentWidget(), control);
    // The view is inset 8 pixels on each side: 320 - 2 x 8 = 304.
    QCOMPARE(view->geometry(), QRect(8, 0, 304, 568));
    // The picture frame is 304 x 454, centred vertically: (568 - 454) / 2 = 57.
    QCOMPARE(view->imageView()->geometry(), QRect(0, 57, 304, 454));
    QCOMPARE(view->btnDel()->parentWidget(), control);
    // The 40 x 40 close button sits at x 270, y 0 on the control, not inside the view.
    QCOMPARE(view->btnDel()->geometry(), QRect(270, 0, 40, 40));
    QCOMPARE(view->btnDel()->backgroundImageName(), QStringLiteral("del.png"));
    // The button was added after the picture, so it lies above it.
    QVERIFY(control->children().indexOf(view->btnDel()) > control->children().indexOf(view.data()));
    // Before any zoom the content size is the picture's own 640 x 480, and curScale starts at 0
    // although zoomScale reads 1.
    QCOMPARE(view->contentSize(), QSize(640, 480));
    QCOMPARE(view->zoomScale(), 1.0);
    QCOMPARE(view->curScale(), 0.0f);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The dimming colour is a dark blue-grey at 40 percent opacity.
    QCOMPARE(DismissControl::backgroundColor(), QColor::fromRgbF(0.16f, 0.17f, 0.21f, 0.4f));
}

void TestVEMImageView::zoomStaysWithinLimits_data()
{
    QTest::addColumn<qreal>("asked");
    QTest::addColumn<qreal>("shown");
    // Requests are clamped to the range 0.4 to 3, zero included.
    QTest::newRow("far above") << 10.0 << 3.0;
    QTest::newRow("top") << 3.0 << 3.0;
    QTest::newRow("inside") << 2.0 << 2.0;
    QTest::newRow("bottom") << 0.4 << 0.4;
    QTest::newRow("below") << 0.1 << 0.4;
    QTest::newRow("zero") << 0.0 << 0.4;
}

void TestVEMImageView::zoomStaysWithinLimits()
{
    QFETCH(qreal, asked);
    QFETCH(qreal, shown);
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    QVERIFY(view->show());
    view->setZoomScale(asked, false);
    QCOMPARE(view->zoomScale(), shown);
    // The frame scales from 304 x 454: at 3 it is 912 x 1362, at 0.4 it rounds to 122 x 182.
    const QSize size(qRound(304 * shown), qRound(454 * shown));
    QCOMPARE(view->imageView()->size(), size);
    QCOMPARE(view->contentSize(), size);

    // Pinching (Ctrl and the wheel on a desktop) meets the same limits.
    for (const int delta : { 120 * 20, -120 * 40 }) {
        QWheelEvent wheel(QPointF(150, 280), view->mapToGlobal(QPointF(150, 280)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // Sent to the viewport, where the scroll area receives wheel input.
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        QCOMPARE(view->zoomScale(), delta > 0 ? 3.0 : 0.4);
    }
}

void TestVEMImageView::doubleTapsZoomToOneThenThreeThenOne()
{
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    QVERIFY(view->show());
    ImageView *picture = view->imageView();
    const QPoint middle = picture->rect().center();

    // The first double tap zooms to 1: at the starting scale nothing moves.
    QTest::mouseDClick(picture, Qt::LeftButton, {}, middle);
    QCOMPARE(view->curScale(), 1.0f);
    QCOMPARE(view->zoomScale(), 1.0);
    // The frame stays 304 x 454 at y 57, and the content size stays the picture's 640 x 480.
    QCOMPARE(picture->geometry(), QRect(0, 57, 304, 454));
    QCOMPARE(view->contentSize(), QSize(640, 480));

    QTest::mouseDClick(picture, Qt::LeftButton, {}, middle);
    QCOMPARE(view->curScale(), 3.0f);
    QCOMPARE(view->zoomScale(), 3.0);
    // At 3 the frame is 912 x 1362 and moves to the content origin.
    QCOMPARE(picture->geometry(), QRect(0, 0, 912, 1362));
    QCOMPARE(view->contentSize(), QSize(912, 1362));
    // The middle of the picture stays in the middle of the view.
    QCOMPARE(view->contentOffset(), QPoint(456 - 152, 681 - 284));

    // A double tap anywhere, not only in the middle, goes from 3 back to 1.
    QTest::mouseDClick(view->imageView(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(view->curScale(), 1.0f);
    QCOMPARE(view->zoomScale(), 1.0);
    QCOMPARE(picture->size(), QSize(304, 454));
    // Back at 1 the content size is now the frame's 304 x 454 rather than the picture's 640 x 480,
    // and the offset returns to the origin.
    QCOMPARE(view->contentSize(), QSize(304, 454));
    QCOMPARE(view->contentOffset(), QPoint(0, 0));

    QTest::mouseDClick(picture, Qt::LeftButton, {}, middle);
    // From 1 the next double tap goes to 3 again, so after the first tap the scale alternates
    // between 1 and 3.
    QCOMPARE(view->zoomScale(), 3.0);
}

void TestVEMImageView::dragScrollsTheZoomedPicture()
{
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    QVERIFY(view->show());
    view->setZoomScale(3, false);
    // At scale 3 the offset starts centred at (304, 397).
    const QPoint before = view->contentOffset();
    QWidget *viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseMove(viewport, QPoint(150, 220));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 220));
    // The offset moves against the finger: dragging by (-50, -80) adds (50, 80), giving (354,
    // 477).
    QCOMPARE(view->contentOffset(), before + QPoint(50, 80));
    // The picture's position in the viewport mirrors the offset.
    QCOMPARE(view->imageView()->mapTo(viewport, QPoint(0, 0)), -view->contentOffset());

    // Dragging stops at the edges of the content: x moves on by 290, y stops at the top.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(viewport, QPoint(300, 560));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(300, 560));
    // A drag of (290, 550) takes x from 354 to 64, while y would fall from 477 below zero and
    // stops at 0.
    QCOMPARE(view->contentOffset(), QPoint(354 - 290, 0));
}

void TestVEMImageView::pinchHandlerScalesStrictlyInsideTheLimits_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QSize>("size");
    // At exactly either limit pinAction changes nothing.
    QTest::newRow("at the bottom: unchanged") << 0.4 << QSize(304, 454);
    QTest::newRow("at the top: unchanged") << 3.0 << QSize(304, 454);
    // Inside the limits the factor scales the 304 x 454 frame: 2 gives 608 x 908, 0.5 gives 152 x
    // 227.
    QTest::newRow("inside") << 2.0 << QSize(608, 908);
    QTest::newRow("just above the bottom") << 0.5 << QSize(152, 227);
}

void TestVEMImageView::pinchHandlerScalesStrictlyInsideTheLimits()
{
    QFETCH(qreal, scale);
    QFETCH(QSize, size);
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    QVERIFY(view->show());
    const QPoint centre = view->imageView()->geometry().center();
    const bool changes = size != QSize(304, 454);
    view->pinAction(scale);
    QCOMPARE(view->imageView()->size(), size);
    // The frame grows or shrinks about its centre, within a pixel of rounding.
    QVERIFY(qAbs(view->imageView()->geometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(view->imageView()->geometry().center().y() - centre.y()) <= 1);
    // The content size follows the frame only when a scale was applied; otherwise it keeps the
    // picture's 640 x 480.
    QCOMPARE(view->contentSize(), changes ? size : QSize(640, 480));
}

void TestVEMImageView::onePictureAtATime()
{
    QPointer<VEMImageView> first = new VEMImageView(terminalPicture());
    QVERIFY(first->show());
    // The shown picture is tracked globally, and it is now the first view.
    QCOMPARE(VEMImageView::shownPicture(), first.data());
    QVERIFY(first->show()); // showing it again changes nothing

    QPointer<VEMImageView> second = new VEMImageView(terminalPicture());
    // A second picture is refused while one is shown, and schedules its own deletion.
    QVERIFY(!second->show());
    destroyDeferred();
    QVERIFY(!second);
    // The refused picture never added a control to the window.
    QCOMPARE(controlsOn(m_window), 1);
    QCOMPARE(VEMImageView::shownPicture(), first.data());

    // Once the first is closed the next one shows.
    first->delAciton();
    destroyDeferred();
    QVERIFY(!first);
    QCOMPARE(controlsOn(m_window), 0);
    QPointer<VEMImageView> third = new VEMImageView(terminalPicture());
    QVERIFY(third->show());
    QCOMPARE(VEMImageView::shownPicture(), third.data());

    // Without a key window nothing is shown.
    KeyWindow::set(nullptr);
    QPointer<VEMImageView> unseen = new VEMImageView(terminalPicture());
    QVERIFY(!unseen->show());
    destroyDeferred();
    QVERIFY(!unseen);
}

void TestVEMImageView::closingPostsOnceAndDestroysTheView()
{
    int posted = 0;
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NotificationNames::remoteControlTableView), [&](const Notification &) { ++posted; });
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    QVERIFY(view->show());
    QPointer<ImageButton> close = view->btnDel();

    // Touch-down closes: the control leaves the window before the notice goes out.
    bool shownWhenPosted = true;
    // A second observer records whether any control was still on the window when the notification
    // arrived.
    NotificationObserver order = NotificationCenter::defaultCenter().addObserver(
        &shownWhenPosted, QString::fromLatin1(NotificationNames::remoteControlTableView),
        [&](const Notification &) { shownWhenPosted = controlsOn(m_window) > 0; });
    // The press alone closes the picture; no release is needed.
    QTest::mousePress(close, Qt::LeftButton);
    QCOMPARE(posted, 1);
    QVERIFY(!shownWhenPosted);
    QCOMPARE(controlsOn(m_window), 0);
    QVERIFY(!VEMImageView::shownPicture());

    // A second touch, or a call, before the view is gone posts nothing more.
    QTest::mouseRelease(close, Qt::LeftButton);
    // Calling delAciton after closing posts nothing more either.
    view->delAciton();
    QCOMPARE(posted, 1);
    destroyDeferred();
    QVERIFY(!view);
    // The close button goes with the view, since it is a child of the control the view takes down.
    QVERIFY(!close);
    QCOMPARE(posted, 1);
}

void TestVEMImageView::removingOrDestroyingTakesTheControlAlong()
{
    int posted = 0;
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NotificationNames::remoteControlTableView), [&](const Notification &) { ++posted; });

    QPointer<VEMImageView> replaced = new VEMImageView(terminalPicture());
    QVERIFY(replaced->show());
    // removeFromWindow takes the control off the window without posting the notification.
    replaced->removeFromWindow();
    QCOMPARE(controlsOn(m_window), 0);
    QPointer<VEMImageView> next = new VEMImageView(terminalPicture());
    QVERIFY(next->show());
    destroyDeferred();
    // The removed view is still deleted later, even though another view has been shown since.
    QVERIFY(!replaced);

    QPointer<QWidget> control = next->controlForDismiss();
    delete next.data();
    // Deleting a shown view deletes its control as well.
    QVERIFY(!control);
    QCOMPARE(controlsOn(m_window), 0);

    QPointer<VEMImageView> neverShown = new VEMImageView(terminalPicture());
    control = neverShown->controlForDismiss();
    delete neverShown.data();
    // The same holds for a view that was never shown: its control exists from construction and
    // dies with the view.
    QVERIFY(!control);

    // The window going first takes the picture with it.
    QPointer<VEMImageView> last = new VEMImageView(terminalPicture());
    QVERIFY(last->show());
    // Deleting the window deletes the control and with it the view; m_window is cleared so cleanup
    // does not delete it again.
    delete m_window;
    m_window = nullptr;
    QVERIFY(!last);
    // Neither removal, deletion nor window teardown posts the notification.
    QCOMPARE(posted, 0);
}

void TestVEMImageView::rendersDimmedPictureAndCloseButton()
{
    // The window's Screen is found among its children so a title can be drawn under the picture.
    auto *screen = qobject_cast<Screen *>(m_window->findChild<Screen *>());
    QVERIFY(screen);
    screen->setTitle(QStringLiteral("远程控制"));
    const QImage before = m_window->grab().toImage();
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    QVERIFY(view->show());

    const QImage shot = m_window->grab().toImage();
    QVERIFY(RenderShot::save(shot, QStringLiteral("picture-view.png")));
    // Above and below the picture the window shows through, darkened.
    const QColor under = before.pixelColor(160, 30);
    const QColor dimmed = shot.pixelColor(160, 30);
    // Sampled above the picture frame, where the dimming control lies over the window.
    QVERIFY(dimmed.lightness() < under.lightness());
    QVERIFY(dimmed != under);
    // The picture fills the middle: the gradient's blue at its top.
    const QColor top = shot.pixelColor(100, 60);
    QVERIFY(top.blue() > top.red());
    // The close button's red disc in the top right corner.
    const QColor button = shot.pixelColor(290, 12);
    QVERIFY(button.red() > 150 && button.green() < 100);

    // Two taps go from the starting scale to 1 and then to 3, as the double clicks do.
    view->tapAction();
    view->tapAction();
    QCOMPARE(view->zoomScale(), 3.0);
    QVERIFY(RenderShot::save(m_window->grab().toImage(), QStringLiteral("picture-view-zoomed.png")));
}

void TestVEMImageView::escapeClosesThePicture()
{
    int posted = 0;
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NotificationNames::remoteControlTableView), [&](const Notification &) { ++posted; });
    QPointer<VEMImageView> view = new VEMImageView(terminalPicture());
    QVERIFY(view->show());
    // Return asks nothing of a picture.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
    QVERIFY(view && view->isShown());
    // Escape closes the picture as the close button does, posting once and leaving the view for
    // deferred deletion.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    QVERIFY(!VEMImageView::shownPicture());
    QCOMPARE(controlsOn(m_window), 0);
    QCOMPARE(posted, 1);
    destroyDeferred();
    QVERIFY(!view);
}

void TestVEMImageView::pictureKeepsItsProportions_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::newRow("320 x 240") << QSize(320, 240);
    QTest::newRow("1024 x 768") << QSize(1024, 768);
    QTest::newRow("portrait 240 x 320") << QSize(240, 320);
}

// The picture is drawn as large as its frame allows, with its own
// proportions, centred; the rest of the frame shows the dimmed window.
void TestVEMImageView::pictureKeepsItsProportions()
{
    QFETCH(QSize, picture);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPointer<VEMImageView> view = new VEMImageView(image);
    QVERIFY(view->show());
    ImageView *shown = view->imageView();
    // imageRect is where the picture is actually drawn within its frame.
    const QRect drawn = shown->imageRect();
    QVERIFY(shown->rect().contains(drawn));
    // The drawn rect meets the frame on at least one axis, so it is as large as the frame allows.
    QVERIFY(drawn.width() == shown->width() || drawn.height() == shown->height());
    // Aspect ratios agree within 0.02, which absorbs rounding of the drawn size.
    QVERIFY(qAbs(qreal(drawn.width()) / drawn.height() - qreal(picture.width()) / picture.height()) < 0.02);
    QVERIFY(qAbs(drawn.center().x() - shown->rect().center().x()) <= 1);
    QVERIFY(qAbs(drawn.center().y() - shown->rect().center().y()) <= 1);

    const QImage screen = m_window->grab().toImage();
    const QPoint origin = shown->mapTo(m_window, QPoint(0, 0));
    // The centre of the drawn area, mapped into window coordinates, shows the picture's red.
    const QColor inside = screen.pixelColor(origin + drawn.center());
    QCOMPARE(inside, QColor(Qt::red));
    // Beside a landscape picture, above it; beside a portrait one, left of it.
    const QPoint outside = picture.width() > picture.height() ? QPoint(drawn.center().x(), drawn.top() - 5)
                                                              : QPoint(drawn.left() - 5, drawn.center().y());
    // Five pixels beyond the drawn edge lies outside the picture and shows no red.
    QVERIFY(screen.pixelColor(origin + outside) != QColor(Qt::red));
    // Closing here leaves the view for cleanup's deferred deletion.
    view->delAciton();
}

QUONDA_TEST(TestVEMImageView)
#include "tst_VEMImageView.moc"

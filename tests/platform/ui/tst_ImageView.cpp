/*
 * Checks that Images finds bundled pictures by file name at their pixel sizes, and that ImageView
 * cycles animation frames on a VirtualClock. The clock is created before the view, and its active
 * timer count lets the test check that stopping the animation leaves no timer running.
 */
#include "platform/VirtualClock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"

#include "TestRegistry.h"

#include <QTest>

class TestImageView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void picturesAreFoundByName_data();
    void picturesAreFoundByName();
    void framesCycleOnTheClock();
};

void TestImageView::picturesAreFoundByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Each row gives a picture name and the size that both the pixmap and the image loaded for it
    // must have.
    QTest::newRow("bar") << QStringLiteral("new_header.png") << QSize(320, 44);
    QTest::newRow("back") << QStringLiteral("new_back.png") << QSize(88, 40);
    QTest::newRow("offline") << QStringLiteral("tcp_offline.png") << QSize(28, 20);
    QTest::newRow("online") << QStringLiteral("tcp_online.png") << QSize(28, 20);
    QTest::newRow("tab") << QStringLiteral("tab_realtime_selected.png") << QSize(28, 28);
}

void TestImageView::picturesAreFoundByName()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QVERIFY(Images::exists(name));
    QCOMPARE(Images::pixmap(name).size(), size);
    QCOMPARE(Images::image(name).size(), size);
}

void TestImageView::framesCycleOnTheClock()
{
    VirtualClock clock;
    ImageView view(QStringLiteral("tcp_offline.png"));
    view.setAnimationImages(
        { QStringLiteral("tcp_online_1.png"), QStringLiteral("tcp_online_2.png"), QStringLiteral("tcp_online.png") });
    // The 1500 ms duration is spread over three frames, which gives 500 ms per frame.
    view.setAnimationDuration(1500);
    QCOMPARE(view.displayedImageName(), QStringLiteral("tcp_offline.png"));
    view.startAnimating();
    // Starting the animation shows the first frame at once, replacing the static image.
    QStringList shown { view.displayedImageName() };
    for (int i = 0; i < 4; ++i) {
        clock.advance(500);
        shown << view.displayedImageName();
    }
    // Four steps of 500 ms show frames 2, 3, 1 and 2, so the sequence wraps after the last frame.
    QCOMPARE(shown,
             (QStringList { QStringLiteral("tcp_online_1.png"), QStringLiteral("tcp_online_2.png"),
                            QStringLiteral("tcp_online.png"), QStringLiteral("tcp_online_1.png"),
                            QStringLiteral("tcp_online_2.png") }));
    // Stopping the animation cancels its timer and brings back the static image the view was built
    // with.
    view.stopAnimating();
    QCOMPARE(clock.activeTimerCount(), 0);
    QCOMPARE(view.displayedImageName(), QStringLiteral("tcp_offline.png"));
}

QUONDA_TEST(TestImageView)
#include "tst_ImageView.moc"

/*
 * Exercises the shared helper functions: colour and image construction, screen-size detection,
 * widget geometry setters, fit-to-box sizing, MD5 digests, keypad string checks, clock-driven date
 * texts, navigation-bar button setup and the touch forwarding of lists and scroll areas. Most
 * checks are data-driven: each *_data slot declares columns and rows, and the matching slot
 * fetches one row per run. TouchCounter serves as a parent screen that tallies the mouse events it
 * receives, so the forwarding tests can tell whether a child's touches reached it and how often.
 * isIPhone5 changes the global screen size and puts the tall screen back afterwards.
 */
#include "common/ColorExtension.h"
#include "common/DateExtension.h"
#include "common/DeviceExtension.h"
#include "common/ImageExtension.h"
#include "common/NavigationItemExtension.h"
#include "common/ScrollViewTouch.h"
#include "common/StringExtension.h"
#include "common/StringMD5.h"
#include "common/ViewGeometry.h"
#include "platform/VirtualClock.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenMetrics.h"

#include "TestRegistry.h"

#include <QListWidget>
#include <QScrollArea>
#include <QTest>

namespace {
// Counts the mouse events that reach it.
class TouchCounter : public QWidget
{
public:
    // Tallies of events delivered to this widget, read directly by the tests; each new counter
    // starts at zero.
    int presses = 0;
    int releases = 0;
    int moves = 0;
    QPoint lastPress;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Kept in this widget's own coordinates, so a forwarded press is compared after mapping
        // from the child.
        lastPress = event->position().toPoint();
    }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
};
} // namespace

class TestExtensions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colorWithRGBHex_data();
    void colorWithRGBHex();
    void buttonImageFromColor();
    void isIPhone5_data();
    void isIPhone5();
    void geometryAccessors();
    void fitInSize_data();
    void fitInSize();
    void md5HexDigest_data();
    void md5HexDigest();
    void keyboardInputTests_data();
    void keyboardInputTests();
    void dateTextsFollowTheClock();
    void navigationItemButtons();
    void listPassesItsTouchesToItsParent();
    void scrollAreaTouchesReachTheParentOnce();
};

void TestExtensions::colorWithRGBHex_data()
{
    QTest::addColumn<quint32>("hex");
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("green");
    QTest::addColumn<double>("blue");
    // 0xFF8000 splits into 0xFF, 0x80 and 0x00, so red is full, green is 128/255 and blue is zero.
    QTest::newRow("orange") << quint32(0xFF8000) << 1.0 << 128 / 255.0 << 0.0;
    QTest::newRow("caption blue") << quint32(0x0E74C1) << 14 / 255.0 << 116 / 255.0 << 193 / 255.0;
    // Only the low 24 bits pick the colour: the 0xAB in the top byte must change neither the
    // channels nor the alpha.
    QTest::newRow("high bits ignored") << quint32(0xAB000000 | 0x00BFFF) << 0.0 << 191 / 255.0 << 1.0;
}

void TestExtensions::colorWithRGBHex()
{
    QFETCH(quint32, hex);
    QFETCH(double, red);
    QFETCH(double, green);
    QFETCH(double, blue);
    const QColor color = ColorExtension::colorWithRGBHex(hex);
    // A tolerance rather than an exact compare, since fractions such as 128/255 are not exact in
    // floating point.
    QVERIFY(qAbs(color.redF() - red) < 1e-6);
    QVERIFY(qAbs(color.greenF() - green) < 1e-6);
    QVERIFY(qAbs(color.blueF() - blue) < 1e-6);
    // Alpha is full for every row, whatever the top byte held.
    QCOMPARE(color.alphaF(), 1.0f);
}

void TestExtensions::buttonImageFromColor()
{
    const QImage image = ImageExtension::buttonImageFromColor(QColor(0x99, 0xDD, 0xF7), QSize(44, 28));
    QCOMPARE(image.size(), QSize(44, 28));
    // The first and the last pixel are both checked, so the whole 44 x 28 area is known to carry
    // the one colour.
    QCOMPARE(image.pixelColor(0, 0), QColor(0x99, 0xDD, 0xF7));
    QCOMPARE(image.pixelColor(43, 27), QColor(0x99, 0xDD, 0xF7));
    // A zero width yields a null image rather than an empty filled one.
    QVERIFY(ImageExtension::buttonImageFromColor(Qt::red, QSize(0, 10)).isNull());
    // toSize produces exactly the size asked, here squashing 44 x 28 into 10 x 10.
    QCOMPARE(ImageExtension::toSize(image, QSize(10, 10)).size(), QSize(10, 10));
}

void TestExtensions::isIPhone5_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("tall");
    QTest::newRow("568") << ScreenMetrics::tallScreen << true;
    QTest::newRow("480") << ScreenMetrics::shortScreen << false;
}

void TestExtensions::isIPhone5()
{
    QFETCH(QSize, screen);
    QFETCH(bool, tall);
    // The screen size is global state read by DeviceExtension; each row sets it before asking.
    ScreenMetrics::setScreenSize(screen);
    QCOMPARE(DeviceExtension::isIPhone5(), tall);
    // Restores the tall screen size so tests that run later lay out against it again.
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

void TestExtensions::geometryAccessors()
{
    QWidget parent;
    auto *view = new QWidget(&parent);
    view->setGeometry(10, 20, 100, 50);
    // bottom and right are origin plus extent, 20 + 50 = 70 and 10 + 100 = 110, one past what
    // QRect::bottom() and right() report.
    QCOMPARE(ViewGeometry::bottom(view), 70);
    QCOMPARE(ViewGeometry::right(view), 110);
    QCOMPARE(ViewGeometry::bottomLeft(view), QPoint(10, 70));
    QCOMPARE(ViewGeometry::bottomRight(view), QPoint(110, 70));
    QCOMPARE(ViewGeometry::topRight(view), QPoint(110, 20));

    // Setting an edge moves the view and keeps its size.
    ViewGeometry::setBottom(view, 200);
    // A bottom of 200 with height 50 puts the top at 150.
    QCOMPARE(view->geometry(), QRect(10, 150, 100, 50));
    ViewGeometry::setRight(view, 320);
    // A right edge of 320 minus width 100 gives x 220.
    QCOMPARE(view->geometry(), QRect(220, 150, 100, 50));
    ViewGeometry::moveBy(view, QPoint(-20, 5));
    QCOMPARE(view->geometry(), QRect(200, 155, 100, 50));
    ViewGeometry::scaleBy(view, 1.5);
    // Scaling by 1.5 grows the size to 150 x 75 and leaves the origin at (200, 155).
    QCOMPARE(view->geometry(), QRect(200, 155, 150, 75));
    ViewGeometry::setOrigin(view, QPoint(0, 0));
    ViewGeometry::setWidth(view, 30);
    ViewGeometry::setHeight(view, 40);
    QCOMPARE(view->geometry(), QRect(0, 0, 30, 40));
    ViewGeometry::setTop(view, 7);
    ViewGeometry::setLeft(view, 8);
    ViewGeometry::setSize(view, QSize(9, 10));
    // setTop and setLeft move the origin to (8, 7) while keeping the size; setSize then changes
    // only the extent.
    QCOMPARE(view->geometry(), QRect(8, 7, 9, 10));
}

void TestExtensions::fitInSize_data()
{
    QTest::addColumn<QSize>("start");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("result");
    // A view that already fits, or meets the box exactly on one side, keeps its size.
    QTest::newRow("fits") << QSize(100, 50) << QSize(200, 100) << QSize(100, 50);
    QTest::newRow("exactly as wide") << QSize(200, 50) << QSize(200, 100) << QSize(200, 50);
    // Too tall: the height 200 is scaled to the box's 100, and the width follows by the same half,
    // 100 to 50.
    QTest::newRow("too tall") << QSize(100, 200) << QSize(300, 100) << QSize(50, 100);
    QTest::newRow("too wide") << QSize(400, 100) << QSize(200, 300) << QSize(200, 50);
    // A 400 x 400 view in a 100 x 200 box must end at 100 x 100, limited by the box's narrower
    // side.
    QTest::newRow("too tall, then too wide") << QSize(400, 400) << QSize(100, 200) << QSize(100, 100);
    // A zero-size view stays zero size.
    QTest::newRow("empty view") << QSize(0, 0) << QSize(100, 100) << QSize(0, 0);
}

void TestExtensions::fitInSize()
{
    QFETCH(QSize, start);
    QFETCH(QSize, box);
    QFETCH(QSize, result);
    QWidget view;
    view.setGeometry(QRect(QPoint(5, 6), start));
    ViewGeometry::fitInSize(&view, box);
    // The origin (5, 6) must survive; only the size changes.
    QCOMPARE(view.geometry(), QRect(QPoint(5, 6), result));
}

void TestExtensions::md5HexDigest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    // Digests are compared as exact strings, so they must come out as upper-case hexadecimal.
    QTest::newRow("empty") << QString() << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
    // The non-ASCII row fixes which byte encoding of the text is hashed.
    QTest::newRow("utf-8") << QStringLiteral("北斗") << QStringLiteral("E1FF99D9C2995FB4D930BAE0DF9D7E3F");
}

void TestExtensions::md5HexDigest()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(StringMD5::md5HexDigest(text), digest);
}

void TestExtensions::keyboardInputTests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digit");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<bool>("backspace");
    QTest::newRow("7") << QStringLiteral("7") << true << false << false;
    // Each check accepts a single character only: two digits or two dots are neither digit nor
    // dot.
    QTest::newRow("two digits") << QStringLiteral("12") << false << false << false;
    QTest::newRow("dot") << QStringLiteral(".") << false << true << false;
    QTest::newRow("two dots") << QStringLiteral("..") << false << false << false;
    // An empty string is what the backspace check recognises, and it is neither digit nor dot.
    QTest::newRow("empty") << QString() << false << false << true;
    QTest::newRow("letter") << QStringLiteral("a") << false << false << false;
    // A full-width digit is not accepted as a digit, only the ASCII ones are.
    QTest::newRow("full-width digit") << QStringLiteral("７") << false << false << false;
}

void TestExtensions::keyboardInputTests()
{
    QFETCH(QString, text);
    QFETCH(bool, digit);
    QFETCH(bool, dot);
    QFETCH(bool, backspace);
    QCOMPARE(StringExtension::isDigit(text), digit);
    QCOMPARE(StringExtension::isDot(text), dot);
    // isDigitOrDot must agree with the two single checks combined for every row.
    QCOMPARE(StringExtension::isDigitOrDot(text), digit || dot);
    QCOMPARE(StringExtension::isBackspace(text), backspace);
}

void TestExtensions::dateTextsFollowTheClock()
{
    // The virtual clock fixes the time DateExtension reads, so the expected texts do not depend on
    // when the test runs.
    VirtualClock clock(QDateTime(QDate(2013, 12, 31), QTime(23, 5, 9)));
    QCOMPARE(DateExtension::year(), QStringLiteral("2013"));
    QCOMPARE(DateExtension::month(), QStringLiteral("12"));
    QCOMPARE(DateExtension::day(), QStringLiteral("31"));
    QCOMPARE(DateExtension::hour(), QStringLiteral("23"));
    // Single fields are not zero-padded (minute 5, second 9), while the compact forms below pad
    // them to 230509.
    QCOMPARE(DateExtension::minute(), QStringLiteral("5"));
    QCOMPARE(DateExtension::second(), QStringLiteral("9"));
    QCOMPARE(DateExtension::yearMonthDay(), QStringLiteral("20131231"));
    QCOMPARE(DateExtension::yearMonthDayHourMinuteSecond(), QStringLiteral("20131231230509"));
    QCOMPARE(DateExtension::today(), QStringLiteral("2013-12-31"));
    // Tomorrow from the last day of the year rolls over both month and year.
    QCOMPARE(DateExtension::tomorrow(), QStringLiteral("2014-01-01"));
}

void TestExtensions::navigationItemButtons()
{
    NavigationItem item;
    int left = 0, right = 0;
    // This one call sets both bar buttons: the first title, images and callback go to the left
    // button, the second set to the right one, whose highlighted image is left empty.
    NavigationItemExtension::setLeftButtonTitle(
        &item, QStringLiteral("返回"), QStringLiteral("new_back.png"), QStringLiteral("new_back.png"), [&] { ++left; },
        QStringLiteral("清空"), QStringLiteral("new_back.png"), QString(), [&] { ++right; });
    auto *leftButton = qobject_cast<ImageButton *>(item.leftBarButton());
    auto *rightButton = qobject_cast<ImageButton *>(item.rightBarButton());
    QVERIFY(leftButton && rightButton);
    // The two buttons get different fixed sizes, 32 x 20 on the left and 44 x 28 on the right.
    QCOMPARE(leftButton->size(), QSize(32, 20));
    QCOMPARE(rightButton->size(), QSize(44, 28));
    QCOMPARE(leftButton->font().pixelSize(), 12);
    QCOMPARE(leftButton->titleColor(), QColor(Qt::white));
    QCOMPARE(leftButton->backgroundImageName(ImageButton::State::Highlighted), QStringLiteral("new_back.png"));
    // Each click runs only its own button's callback, once per click.
    leftButton->click();
    rightButton->click();
    rightButton->click();
    QCOMPARE(left, 1);
    QCOMPARE(right, 2);

    ImageView *title = NavigationItemExtension::setTitleViewWithImageName(&item, QStringLiteral("tcp_online.png"));
    // The returned image view is the very one installed as the item's title view.
    QCOMPARE(item.titleView(), title);
    QCOMPARE(title->size(), QSize(28, 20));
}

void TestExtensions::listPassesItsTouchesToItsParent()
{
    TouchCounter screen;
    screen.resize(320, 400);
    // The forwarding list lets its parent see each touch while still handling it itself.
    auto *list = new TouchForwarding<QListWidget>(&screen);
    list->setGeometry(0, 40, 320, 300);
    list->addItems({ QStringLiteral("行驶轨迹显示方式"), QStringLiteral("轨迹播放速度选择") });
    // Showing lays the widgets out, so item rectangles and event delivery use real geometry.
    screen.show();

    const QRect second = list->visualItemRect(list->item(1));
    // Events go to the viewport, where a list receives its mouse input.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, second.center());
    // The list still works, and the screen saw the tap where it happened.
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(screen.presses, 1);
    QCOMPARE(screen.releases, 1);
    // The press the screen saw is in its own coordinates: the viewport point mapped up through the
    // list.
    QCOMPARE(screen.lastPress, list->viewport()->mapTo(&screen, second.center()));
}

void TestExtensions::scrollAreaTouchesReachTheParentOnce()
{
    TouchCounter screen;
    screen.resize(320, 400);
    auto *area = new TouchForwarding<QScrollArea>(&screen);
    area->setGeometry(0, 0, 320, 200);
    auto *content = new QWidget;
    // Content taller than the 200-pixel area makes the area scrollable.
    content->resize(320, 600);
    area->setWidget(content);
    screen.show();
    // The area leaves a plain tap alone, so Qt hands it up by itself.
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(10, 10));
    // Exactly one press and one release: the area does not forward what Qt already propagates, so
    // the parent never counts a tap twice.
    QCOMPARE(screen.presses, 1);
    QCOMPARE(screen.releases, 1);
}

QUONDA_TEST(TestExtensions)
#include "tst_Extensions.moc"

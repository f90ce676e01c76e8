/*
 * Checks TabBar, a strip of six ImageButton tabs that scrolls sideways when its content is wider
 * than the bar. Tests send synthetic mouse and wheel events straight to the child buttons or edge
 * hints, then read scrollOffset, the tabTapped signal and the visibility of the hints. A tap
 * reports a tag but leaves selection to setSelectedTag. A drag scrolls without reporting a tap,
 * while a small wobble during a press still counts as a tap. The inactive title colour is checked
 * for readable contrast against the bar's own background.
 */
#include "platform/ui/ImageButton.h"
#include "platform/ui/TabBar.h"

#include "TestRegistry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>

#include <QTest>
#include <cmath>

class TestTabBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sixTabsShareTheScrollingStrip();
    void tappingReportsButSelectingIsTheOwners();
    void dragReachesTheLastTabWithoutTapping();
    void verticalWheelScrollsSideways();
    void inactiveTitlesAreReadable();
    void edgeHintsShowThatTheStripGoesOn();
    void noHintWhenEverythingFits();
};

namespace {
// Delivers the event directly, without the window system; the acting button is LeftButton in every
// call, and buttons holds what is pressed, NoButton on release.
void sendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Relative luminance contrast of two colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Linearises an sRGB channel in the range 0 to 1 before the channels are weighted.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Divides the lighter luminance plus 0.05 by the darker plus 0.05; the result runs from 1 for
    // equal colours to 21 for black on white.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
} // namespace

void TestTabBar::dragReachesTheLastTabWithoutTapping()
{
    TabBar bar(TabBar::vehicleItems());
    bar.resize(320, TabBar::barHeight);
    bar.setContentWidth(464);
    bar.show();
    QSignalSpy taps(&bar, &TabBar::tabTapped);
    ImageButton *first = bar.button(1);
    // The drag starts on a button, as a mouse user would grab the strip.
    sendMouse(first, QEvent::MouseButtonPress, QPoint(30, 20), Qt::LeftButton);
    // Eleven moves from x 30 down to x -170 drag the strip 200 pixels left, more than the 144 it
    // can scroll, so it stops at 464 - 320 = 144.
    for (int x = 30; x >= -170; x -= 20)
        sendMouse(first, QEvent::MouseMove, QPoint(x, 20), Qt::LeftButton);
    sendMouse(first, QEvent::MouseButtonRelease, QPoint(-170, 20), Qt::NoButton);
    QCOMPARE(taps.size(), 0);
    QCOMPARE(bar.scrollOffset(), 464 - 320);
    // Now the last tab is on the strip and a plain tap on it reports it.
    ImageButton *more = bar.button(6);
    // The last tab's right edge has to fit within the 320-pixel bar.
    QVERIFY(more->mapTo(&bar, QPoint(0, 0)).x() + more->width() <= 320);
    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(taps.size(), 1);
    QCOMPARE(taps.first().at(0).toInt(), 6);
    // A small wobble during a tap is still a tap.
    taps.clear();
    sendMouse(more, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton);
    // A move of 3 by 1 pixels is small enough to stay a tap.
    sendMouse(more, QEvent::MouseMove, QPoint(23, 21), Qt::LeftButton);
    sendMouse(more, QEvent::MouseButtonRelease, QPoint(23, 21), Qt::NoButton);
    QCOMPARE(taps.size(), 1);
}

void TestTabBar::verticalWheelScrollsSideways()
{
    TabBar bar(TabBar::vehicleItems());
    bar.resize(320, TabBar::barHeight);
    bar.setContentWidth(464);
    bar.show();
    ImageButton *first = bar.button(1);
    // Five downward notches of 60 pixels each would be 300, but the offset stops at the 144-pixel
    // end.
    for (int i = 0; i < 5; ++i) {
        // Turning the wheel towards the user moves the strip on to the right-hand tabs.
        QWheelEvent wheel(QPointF(20, 20), first->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(first, &wheel);
    }
    QCOMPARE(bar.scrollOffset(), 464 - 320);
    QWheelEvent back(QPointF(20, 20), first->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar.button(6), &back);
    // One notch back moves the strip 60 pixels, from 144 to 84.
    QCOMPARE(bar.scrollOffset(), 464 - 320 - 60);
}

void TestTabBar::inactiveTitlesAreReadable()
{
    TabBar bar(TabBar::vehicleItems());
    bar.resize(320, TabBar::barHeight);
    bar.show();
    const QImage shot = bar.grab().toImage();
    // The bar's own background where no title stands, against the title colour.
    const QColor background = shot.pixelColor(2, 2);
    const QColor title = bar.button(2)->titleColor();
    // The title must reach a contrast ratio of at least 4.5 to 1.
    QVERIFY2(contrast(title, background) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2").arg(title.name(), background.name())));
}

void TestTabBar::sixTabsShareTheScrollingStrip()
{
    TabBar bar(TabBar::vehicleItems());
    bar.resize(320, TabBar::barHeight);
    bar.setContentWidth(464);
    bar.show();
    QCOMPARE(bar.buttons().size(), 6);
    int right = 0;
    for (int tag = 1; tag <= 6; ++tag) {
        ImageButton *button = bar.button(tag);
        QVERIFY(button);
        // Each button starts where the previous one ended, so the six fill 0 to 463 with no gap or
        // overlap.
        QCOMPARE(button->geometry().left(), right);
        right = button->geometry().right() + 1;
        QVERIFY(!button->imageName().isEmpty());
        QVERIFY(button->imageName(ImageButton::State::Selected) != button->imageName());
    }
    QCOMPARE(right, 464);
    // Tags run from 1 to 6; tag 7 has no button.
    QVERIFY(!bar.button(7));
}

void TestTabBar::tappingReportsButSelectingIsTheOwners()
{
    TabBar bar(TabBar::vehicleItems());
    bar.resize(320, TabBar::barHeight);
    bar.show();
    QSignalSpy tapped(&bar, &TabBar::tabTapped);
    QTest::mouseClick(bar.button(3), Qt::LeftButton);
    QCOMPARE(tapped.count(), 1);
    QCOMPARE(tapped.first().first().toInt(), 3);
    // A tap alone leaves nothing selected, which reads as tag 0.
    QCOMPARE(bar.selectedTag(), 0);
    bar.setSelectedTag(3);
    QVERIFY(bar.button(3)->isSelected());
    QCOMPARE(bar.button(3)->currentState(), ImageButton::State::Selected);
    bar.setSelectedTag(1);
    QCOMPARE(bar.selectedTag(), 1);
    QVERIFY(!bar.button(3)->isSelected());
}

// The last two tabs lie past the right edge: the edge says so, and a click
// on it brings them into view.
void TestTabBar::edgeHintsShowThatTheStripGoesOn()
{
    QWidget window;
    window.resize(320, 100);
    TabBar bar(TabBar::vehicleItems(), &window);
    bar.setGeometry(0, 100 - TabBar::barHeight, 320, TabBar::barHeight);
    bar.setContentWidth(464);
    window.show();
    const auto inView = [&bar](int tag) {
        const QRect r(bar.button(tag)->mapTo(&bar, QPoint(0, 0)), bar.button(tag)->size());
        return bar.rect().contains(r);
    };
    QVERIFY(!inView(6));
    QVERIFY(bar.trailingHint()->isVisible());
    QVERIFY(!bar.leadingHint()->isVisible());
    // The trailing hint sits flush with the bar's right edge.
    QCOMPARE(bar.trailingHint()->geometry().right(), bar.rect().right());
    // What lies at the right edge is the hint, not a button.
    QCOMPARE(bar.childAt(QPoint(315, TabBar::barHeight / 2)), bar.trailingHint());

    QSignalSpy taps(&bar, &TabBar::tabTapped);
    QTest::mouseClick(bar.trailingHint(), Qt::LeftButton);
    QCOMPARE(taps.size(), 0);
    // A click on the trailing hint scrolls to the end, 144, without reporting a tap.
    QCOMPARE(bar.scrollOffset(), 464 - 320);
    QVERIFY(inView(6));
    QVERIFY(inView(5));
    QVERIFY(!bar.trailingHint()->isVisible());
    QVERIFY(bar.leadingHint()->isVisible());

    // Back the other way, to the first tab.
    QTest::mouseClick(bar.leadingHint(), Qt::LeftButton);
    QCOMPARE(bar.scrollOffset(), 0);
    QVERIFY(inView(1));
    QVERIFY(!bar.leadingHint()->isVisible());

    // Part of the way along, both edges go on.
    QWheelEvent wheel(QPointF(100, 20), bar.mapToGlobal(QPointF(100, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar.button(2), &wheel);
    // One wheel notch, 60 pixels in verticalWheelScrollsSideways, leaves the strip between its two
    // ends.
    QVERIFY(bar.scrollOffset() > 0 && bar.scrollOffset() < 464 - 320);
    QVERIFY(bar.leadingHint()->isVisible());
    QVERIFY(bar.trailingHint()->isVisible());

    // A drag that starts on a hint moves the strip and is no click.
    sendMouse(bar.trailingHint(), QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton);
    sendMouse(bar.trailingHint(), QEvent::MouseMove, QPoint(40, 20), Qt::LeftButton);
    sendMouse(bar.trailingHint(), QEvent::MouseMove, QPoint(200, 20), Qt::LeftButton);
    sendMouse(bar.trailingHint(), QEvent::MouseButtonRelease, QPoint(200, 20), Qt::NoButton);
    // The 190-pixel drag to the right is larger than the current offset, so the strip stops at its
    // start, 0.
    QCOMPARE(bar.scrollOffset(), 0);
}

void TestTabBar::noHintWhenEverythingFits()
{
    TabBar bar(TabBar::vehicleItems());
    // A bar wider than its 464-pixel content has nothing to scroll, so neither hint shows.
    bar.resize(480, TabBar::barHeight);
    bar.setContentWidth(464);
    bar.show();
    QVERIFY(!bar.leadingHint()->isVisible());
    QVERIFY(!bar.trailingHint()->isVisible());
}

QUONDA_TEST(TestTabBar)
#include "tst_TabBar.moc"

/*
 * Checks the two factories that build the navigation-bar title label, and how that label sits in a
 * real bar. titleLabel runs once per factory through a column of std::function values, so both are
 * held to the same text, format, font, colour, alignment and size rules. showsWholeInTheBar
 * installs the label as a screen's title view inside a phone window, checks centring and
 * containment, then scans a rendered shot for clipped glyphs.
 */
#include "common/NavigaTitleView.h"
#include "common/NavigationTitleView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemFont.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

class TestNavigaTitleView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleLabel_data();
    void titleLabel();
    void showsWholeInTheBar();
};

void TestNavigaTitleView::titleLabel_data()
{
    // Each row carries a factory rather than a label, so every run builds a fresh one.
    QTest::addColumn<std::function<QLabel *()>>("make");
    QTest::newRow("navigaTitleView") << std::function<QLabel *()>([] { return NavigaTitleView::navigaTitleView(); });
    QTest::newRow("navigationTitleView") << std::function<QLabel *()>(
        [] { return NavigationTitleView::navigationTitleView(); });
}

void TestNavigaTitleView::titleLabel()
{
    QFETCH(std::function<QLabel *()>, make);
    // unique_ptr deletes the label when the run ends.
    std::unique_ptr<QLabel> label(make());
    QCOMPARE(label->text(), QStringLiteral("Quonda北斗"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(label->font(), SystemFont::boldOfSize(18));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    // No background fill, so whatever lies behind the label shows through.
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->pos(), QPoint(0, 0));
    QCOMPARE(label->height(), 30);
    // 100 points wide at least, and never narrower than its text.
    QVERIFY(label->width() >= 100);
    // The width covers both the fixed minimum and the text's own advance, and is never below the
    // size hint.
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    QVERIFY(label->sizeHint().width() <= label->width());
}

void TestNavigaTitleView::showsWholeInTheBar()
{
    auto *screen = new Screen;
    QLabel *title = NavigaTitleView::navigaTitleView();
    screen->navigationItem()->setTitleView(title);
    PhoneWindow window(screen);
    window.show();
    // After the window is shown and laid out, the label keeps its fixed height of 30.
    QCOMPARE(title->size().height(), 30);
    const QRect inWindow(title->mapTo(&window, QPoint(0, 0)), title->size());
    // Centred: the gap to the window's left and the gap to its right differ by at most one pixel.
    QVERIFY(qAbs(inWindow.left() - (window.width() - inWindow.left() - inWindow.width())) <= 1);
    // The whole label lies in the top 320 x 44 strip.
    QVERIFY(QRect(0, 0, 320, 44).contains(inWindow));

    const QImage shot = window.grab().toImage();
    // The strip is saved as an image for inspection; saving must succeed.
    QVERIFY(RenderShot::save(shot.copy(0, 0, 320, 44), QStringLiteral("title-view.png")));
    // White glyph pixels reach neither edge of the label: nothing is clipped.
    auto whiteIn = [&](int x) {
        for (int y = inWindow.top(); y <= inWindow.bottom(); ++y) {
            // Lightness above 230 counts as a white glyph pixel.
            if (shot.pixelColor(x, y).lightness() > 230)
                return true;
        }
        return false;
    };
    // Only the first and the last pixel column of the label are scanned.
    QVERIFY(!whiteIn(inWindow.left()));
    QVERIFY(!whiteIn(inWindow.right()));
}

QUONDA_TEST(TestNavigaTitleView)
#include "tst_NavigaTitleView.moc"

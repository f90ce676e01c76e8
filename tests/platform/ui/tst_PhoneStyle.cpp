/*
 * Checks that the phone style's vertical scroll bar draws its thumb where the list actually is,
 * for both a long action sheet and a plain list widget on a screen. Each data row puts a fresh
 * Screen in a PhoneWindow, fills a scrollable area until it overflows, and measures the track and
 * the painted thumb through ScrollBarProbe. The thumb is checked at the top, after being dragged
 * down and back up, and after a wheel turn to the end, each time with a three-pixel tolerance
 * against the track ends.
 */
#include "platform/ui/ActionSheet.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"

#include "ScrollBarProbe.h"
#include "TestRegistry.h"

#include <QListWidget>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace {
// A list long enough to scroll, of the kind the row names, in a phone window.
QAbstractScrollArea *showLongList(const QString &kind, QWidget *root)
{
    // Only the "action sheet" row takes this branch; any other kind gets a plain list.
    if (kind == QStringLiteral("action sheet")) {
        QStringList choices;
        for (int n = 1; n <= 20; ++n)
            choices << QStringLiteral("选项%1").arg(n);
        ActionSheet *sheet
            = ActionSheet::showIn(nullptr, QStringLiteral("请选择"), QStringLiteral("取消"), QString(), choices, {});
        // A null sheet, or a sheet without a QScrollArea child, yields null, and the caller's
        // QVERIFY reports it.
        return sheet ? sheet->findChild<QScrollArea *>() : nullptr;
    }
    auto *list = new QListWidget(root);
    // Sixty rows in a list sized to the whole screen give the bar a positive maximum.
    for (int n = 1; n <= 60; ++n)
        list->addItem(QStringLiteral("行%1").arg(n));
    list->setGeometry(root->rect());
    list->show();
    return list;
}
} // namespace

class TestPhoneStyle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void thumbShowsWhereTheListIs_data();
    void thumbShowsWhereTheListIs();
};

void TestPhoneStyle::cleanup()
{
    // Cancels the current sheet until none remains, so no sheet from one row is left for the next.
    while (ActionSheet *sheet = ActionSheet::current())
        sheet->press(sheet->cancelButtonIndex());
}

void TestPhoneStyle::thumbShowsWhereTheListIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("action sheet") << QStringLiteral("action sheet");
    QTest::newRow("list in a screen") << QStringLiteral("list");
}

void TestPhoneStyle::thumbShowsWhereTheListIs()
{
    QFETCH(QString, kind);
    auto *root = new Screen;
    PhoneWindow window(root);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAbstractScrollArea *list = showLongList(kind, root);
    QVERIFY(list);
    // The sheet lays itself out once shown.
    QCoreApplication::processEvents();
    QScrollBar *bar = list->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    const auto [trackTop, trackBottom] = ScrollBarProbe::track(bar);

    const auto atTop = ScrollBarProbe::drawnThumb(bar);
    QVERIFY(atTop);
    // With a tolerance of 3, a thumb starting at trackTop + 3 passes and one at trackTop + 4
    // fails.
    QVERIFY2(atTop->first - trackTop <= 3, qPrintable(QStringLiteral("thumb from %1").arg(atTop->first)));
    QVERIFY(atTop->second < trackBottom - 3);

    // The thumb dragged down takes the list down with it.
    ScrollBarProbe::dragThumb(bar, *atTop, 30);
    const int down = bar->value();
    QVERIFY(down > 0);
    const auto lower = ScrollBarProbe::drawnThumb(bar);
    QVERIFY(lower);
    QVERIFY(lower->first > atTop->first);
    ScrollBarProbe::dragThumb(bar, *lower, -10);
    QVERIFY(bar->value() < down);

    // A wheel turn of -60 must bring the value all the way to maximum.
    ScrollBarProbe::turnWheel(list->viewport(), -60);
    QCOMPARE(bar->value(), bar->maximum());
    const auto atEnd = ScrollBarProbe::drawnThumb(bar);
    QVERIFY(atEnd);
    QVERIFY2(trackBottom - atEnd->second <= 3, qPrintable(QStringLiteral("thumb to %1").arg(atEnd->second)));
    QVERIFY(atEnd->first > trackTop + 3);
}

QUONDA_TEST(TestPhoneStyle)
#include "tst_PhoneStyle.moc"

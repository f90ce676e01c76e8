/*
 * Tests the alarm summary screen, which counts query rows into fourteen type tags. Each tag maps
 * to a code that depends on the standard or the other group, chosen with useGroup. Each label
 * shows the type name, six blanks and the count, coloured through ColorRun lists from
 * changeStrColor or changeSelectedStrColor and rendered by toRichText. Tapping a label records the
 * type on MoreManager and marks the label selected. It then either pushes VEMAlarmInfoListView
 * with the matching rows or, when none match, shows one notice alert and stays on this screen.
 */
#include "stats/alarms/VEMAlarmInfoView.h"

#include "AlarmScreensFixture.h"
#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/entities/AlarmTypes.h"
#include "stats/alarms/AlarmInfoListModel.h"
#include "stats/alarms/VEMAlarmInfoListView.h"

#include <QLabel>
#include <QTest>

namespace {
using Runs = QList<VEMAlarmInfoView::ColorRun>;

VEMAlarmInfoView *openWith(AlarmScreensFixture &f, const QList<AlarmInfoEntity> &rows)
{
    auto *screen = new VEMAlarmInfoView;
    screen->setAlarmInfoData(rows);
    f.push(screen);
    return screen;
}

// One row per code, in order, so a repeated code gives repeated rows.
QList<AlarmInfoEntity> rowsOf(const QList<int> &codes)
{
    QList<AlarmInfoEntity> rows;
    for (int code : codes)
        rows.append(alarmRow(code));
    return rows;
}
} // namespace

class TestVEMAlarmInfoView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countsByGroup_data();
    void countsByGroup();
    void labelsAndHeader();
    void colourRuns_data();
    void colourRuns();
    void tapOpensTheTypesList_data();
    void tapOpensTheTypesList();
    void selectionStaysUntilTheNextTap();
};

// The counts list starts at tag 1, so its fourteenth entry is the door type. In the standard
// group, code 31 counts under tag 14 and 22 under none. In the other group, 22 counts under tag 14
// while 31 and 0 count nowhere, and several tags have no code at all.
void TestVEMAlarmInfoView::countsByGroup_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QList<int>>("codes");
    // Counts of tags 1 to 14.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("total");
    QTest::newRow("standard: every code once")
        << true << QList<int> { 0, 1, 2, 7, 8, 16, 17, 20, 21, 23, 26, 27, 28, 31 }
        << QList<int> { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } << 14;
    QTest::newRow("standard: 31 is the door, 22 counts nowhere")
        << true << QList<int> { 31, 31, 22, 1 } << QList<int> { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 } << 3;
    QTest::newRow("other group: every code once") << false << QList<int> { 2, 1, 4, 3, 23, 24, 5, 21, 22 }
                                                  << QList<int> { 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1 } << 9;
    QTest::newRow("other group: 22 is the door, 31 and 0 count nowhere")
        << false << QList<int> { 22, 31, 0 } << QList<int> { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } << 1;
    QTest::newRow("no rows") << true << QList<int> {} << QList<int>(14, 0) << 0;
}

void TestVEMAlarmInfoView::countsByGroup()
{
    QFETCH(bool, standard);
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, counts);
    QFETCH(int, total);
    AlarmScreensFixture f;
    AlarmScreensFixture::useGroup(standard);
    VEMAlarmInfoView *screen = openWith(f, rowsOf(codes));
    QCOMPARE(screen->isBubiao(), standard);
    QList<int> seen;
    for (int tag = 1; tag <= VEMAlarmInfoView::typeCount; ++tag)
        seen << screen->count(tag);
    QCOMPARE(seen, counts);
    // getTotal sums only rows that counted under some tag: 3 of the 4 rows in the second standard
    // case.
    QCOMPARE(screen->getTotal(), total);
    // The total label is built with the same colour runs and rich-text step as the type labels.
    QCOMPARE(screen->totalLabel()->text(),
             VEMAlarmInfoView::toRichText(
                 QStringLiteral("合 计:          %1").arg(total),
                 VEMAlarmInfoView::changeStrColor(QStringLiteral("合 计:          %1").arg(total))));
}

void TestVEMAlarmInfoView::labelsAndHeader()
{
    AlarmScreensFixture f;
    VEMAlarmInfoView *screen = openWith(f, rowsOf({ 0, 0, 0, 1, 1, 16, 17, 26, 31, 31, 31, 27 }));
    QCOMPARE(screen->title(), QStringLiteral("Quonda北斗"));
    // Six blanks between the name and the number.
    QCOMPARE(screen->labelText(1), QStringLiteral("紧急报警      3"));
    QCOMPARE(screen->labelText(14), QStringLiteral("非法开门      3"));
    QCOMPARE(screen->labelText(13), QStringLiteral("非法位移      0"));
    // Labels sit in two columns at x 25 and x 170, each 120 wide, in rows 40 high. Tag 14 is the
    // seventh row of the right column, at y 240 = 6 × 40.
    QCOMPARE(screen->typeLabel(1)->geometry(), QRect(25, 0, 120, 40));
    QCOMPARE(screen->typeLabel(2)->geometry(), QRect(170, 0, 120, 40));
    QCOMPARE(screen->typeLabel(14)->geometry(), QRect(170, 240, 120, 40));
    QCOMPARE(screen->typeLabel(1)->font().pixelSize(), 15);
    QCOMPARE(screen->currentVehicle()->text(), QStringLiteral("当前车辆:皖A12345"));
    QCOMPARE(screen->chooseDate()->text(), QStringLiteral("查询日期: 2026-01-01"));
    QCOMPARE(screen->chooseTimeLable()->text(), QStringLiteral("查询时间: 08:00:00 --  18:30:59"));
    // Every type's text comes from the one table.
    for (int tag = 1; tag <= VEMAlarmInfoView::typeCount; ++tag)
        QVERIFY(screen->labelText(tag).startsWith(AlarmTypes::textOf(tag) + QStringLiteral("      ")));
    // Tag 2 has a matching row, so the tap pushes the list. Popping it and letting go brings this
    // screen back for the render shot.
    screen->lableTap(2);
    f.navigation()->popViewControllerAnimated(false);
    AlarmScreensFixture::letGo();
    QCoreApplication::processEvents();
    // Saves an image of the window for visual checks; the test only requires the save to succeed.
    QVERIFY(RenderShot::save(f.window->grab().toImage(), QStringLiteral("alarm_info.png")));
}

// Runs are a start and a length. The first four characters take the name colour, black or blue
// when selected, and the rest take red: 4 + 8 covers the 12 characters of a type text, and 4 + 11
// covers the 15 of the total. A text of four characters or fewer gives one run, and an empty text
// gives none.
void TestVEMAlarmInfoView::colourRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<Runs>("runs");
    const QColor black(Qt::black), red(Qt::red), blue(Qt::blue);
    QTest::newRow("type, normal") << QStringLiteral("超速报警      12") << false
                                  << Runs { { 0, 4, black }, { 4, 8, red } };
    QTest::newRow("type, selected") << QStringLiteral("超速报警      12") << true
                                    << Runs { { 0, 4, blue }, { 4, 8, red } };
    QTest::newRow("total") << QStringLiteral("合 计:          5") << false << Runs { { 0, 4, black }, { 4, 11, red } };
    QTest::newRow("name only") << QStringLiteral("超速报警") << false << Runs { { 0, 4, black } };
    QTest::newRow("shorter than a name") << QStringLiteral("超速") << true << Runs { { 0, 2, blue } };
    QTest::newRow("empty") << QString() << false << Runs {};
}

void TestVEMAlarmInfoView::colourRuns()
{
    QFETCH(QString, text);
    QFETCH(bool, selected);
    QFETCH(Runs, runs);
    const Runs seen
        = selected ? VEMAlarmInfoView::changeSelectedStrColor(text) : VEMAlarmInfoView::changeStrColor(text);
    QCOMPARE(seen, runs);
}

// Rows hold codes 0 twice, then 31, 22, 2 and 1. The listed count is how many rows carry the
// tapped tag's code in the chosen group. It is zero when the group has no code for the tag or when
// no row carries that code.
void TestVEMAlarmInfoView::tapOpensTheTypesList_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("listed");
    const QList<int> codes { 0, 0, 31, 22, 2, 1 };
    QTest::newRow("standard: 紧急报警") << true << 1 << 2;
    QTest::newRow("standard: 非法开门 is code 31") << true << 14 << 1;
    QTest::newRow("standard: 疲劳驾驶 is code 2") << true << 3 << 1;
    QTest::newRow("standard: no 非法位移") << true << 13 << 0;
    QTest::newRow("other group: 紧急报警 is code 2") << false << 1 << 1;
    QTest::newRow("other group: 非法开门 is code 22") << false << 14 << 1;
    QTest::newRow("other group: 疲劳驾驶 does not exist") << false << 3 << 0;
    QTest::newRow("other group: 进出区域 does not exist") << false << 8 << 0;
}

void TestVEMAlarmInfoView::tapOpensTheTypesList()
{
    QFETCH(bool, standard);
    QFETCH(int, tag);
    QFETCH(int, listed);
    AlarmScreensFixture f;
    AlarmScreensFixture::useGroup(standard);
    VEMAlarmInfoView *screen = openWith(f, rowsOf({ 0, 0, 31, 22, 2, 1 }));
    QLabel *label = screen->typeLabel(tag);
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 20));
    QCoreApplication::processEvents();
    // The tapped type and the selection are recorded even when nothing gets listed.
    QCOMPARE(MoreManager::sharedInstance().chooseAlarmType(), AlarmTypes::textOf(tag));
    QCOMPARE(screen->selectedTag(), tag);
    if (listed == 0) {
        QCOMPARE(f.top(), screen);
        QCOMPARE(AlertPresenter::shared().history().size(), 1);
        QCOMPARE(AlertPresenter::shared().history().first().title, QStringLiteral("温馨提示"));
        QCOMPARE(AlertPresenter::shared().history().first().message, QStringLiteral("没有报警信息"));
        return;
    }
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    auto *list = qobject_cast<VEMAlarmInfoListView *>(f.top());
    QVERIFY(list);
    QCOMPARE(list->alarmInfoList().size(), listed);
    // codeOf is dereferenced only here, where rows were listed, so the group has a code for this
    // tag.
    const std::optional<int> code = AlarmTypes::codeOf(tag, standard);
    for (const AlarmInfoEntity &row : list->alarmInfoList())
        QCOMPARE(row.wanType.toInt(), *code);
    QCOMPARE(list->alarmType()->text(), QStringLiteral("报警类型:") + AlarmTypes::textOf(tag));
}

// Tag 13 has no rows, so its tap only selects the label and raises an alert, which is dismissed
// here. The blue of the name run marks the selected label, and the blue moves with the next tap.
void TestVEMAlarmInfoView::selectionStaysUntilTheNextTap()
{
    AlarmScreensFixture f;
    VEMAlarmInfoView *screen = openWith(f, rowsOf({ 0 }));
    screen->lableTap(13);
    AlertPresenter::shared().dismissAll();
    const QString blueName = QStringLiteral("color:#0000ff");
    QVERIFY(screen->typeLabel(13)->text().contains(blueName));
    screen->lableTap(1);
    QVERIFY(!screen->typeLabel(13)->text().contains(blueName));
    QVERIFY(screen->typeLabel(1)->text().contains(blueName));
    // Back from the list, the tapped type is still the selected one.
    QVERIFY(f.navigation()->popViewControllerAnimated(false));
    AlarmScreensFixture::letGo();
    QCOMPARE(f.top(), screen);
    QVERIFY(screen->typeLabel(1)->text().contains(blueName));
    QCOMPARE(screen->selectedTag(), 1);
}

QUONDA_TEST(TestVEMAlarmInfoView)
#include "tst_VEMAlarmInfoView.moc"

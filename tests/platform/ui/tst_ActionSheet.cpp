/*
 * Drives ActionSheet without a user. Each test shows a sheet over a 320x568 window registered as
 * the KeyWindow, then checks its titles, indexes and layout, and answers it by press() or by a
 * simulated click. ActionSheet::current() returns the sheet being shown, and the handler given to
 * showIn receives the chosen index once. cleanup presses any sheet still shown so that it does not
 * carry into the next test.
 */
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/KeyWindow.h"

#include "TestRegistry.h"

#include <QTest>

class TestActionSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void indexesFollowThePhonesOrder_data();
    void indexesFollowThePhonesOrder();
    void pressedByTouchAndClosed();
    void manyChoicesStayOnTheWindow();

private:
    std::unique_ptr<QWidget> m_window;
};

// showIn with a null parent uses this KeyWindow, as indexesFollowThePhonesOrder checks.
void TestActionSheet::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(320, 568);
    m_window->show();
    KeyWindow::set(m_window.get());
}

void TestActionSheet::cleanup()
{
    // Presses cancel, or index 0 when there is no cancel button, until no sheet is current; the
    // loop ends only because each press closes the current sheet.
    while (ActionSheet *sheet = ActionSheet::current())
        sheet->press(sheet->cancelButtonIndex() >= 0 ? sheet->cancelButtonIndex() : 0);
    m_window.reset();
}

// Each row gives the expected buttonTitles order: the destructive title first, then the others,
// then cancel last; both indexes refer to that list, and -1 means no destructive button.
void TestActionSheet::indexesFollowThePhonesOrder_data()
{
    QTest::addColumn<QString>("destructive");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("cancelIndex");
    QTest::addColumn<int>("destructiveIndex");
    QTest::newRow("choices and cancel") << QString()
                                        << QStringList { QStringLiteral("非常快"), QStringLiteral("快"),
                                                         QStringLiteral("正常") }
                                        << QStringList { QStringLiteral("非常快"), QStringLiteral("快"),
                                                         QStringLiteral("正常"), QStringLiteral("取消") }
                                        << 3 << -1;
    QTest::newRow("destructive first") << QStringLiteral("清空全部报警") << QStringList()
                                       << QStringList { QStringLiteral("清空全部报警"), QStringLiteral("取消") } << 1
                                       << 0;
}

void TestActionSheet::indexesFollowThePhonesOrder()
{
    QFETCH(QString, destructive);
    QFETCH(QStringList, others);
    QFETCH(QStringList, titles);
    QFETCH(int, cancelIndex);
    QFETCH(int, destructiveIndex);
    QList<int> answers;
    ActionSheet::showIn(nullptr, QStringLiteral("轨迹播放速度"), QStringLiteral("取消"), destructive, others,
                        [&](int index) { answers << index; });
    ActionSheet *sheet = ActionSheet::current();
    QVERIFY(sheet);
    QCOMPARE(sheet->parentWidget(), m_window.get());
    QCOMPARE(sheet->title(), QStringLiteral("轨迹播放速度"));
    QCOMPARE(sheet->buttonTitles(), titles);
    QCOMPARE(sheet->cancelButtonIndex(), cancelIndex);
    QCOMPARE(sheet->destructiveButtonIndex(), destructiveIndex);
    // Pressing by title answers with that title's index, which is 0 in both rows.
    QVERIFY(sheet->press(titles.first()));
    QCOMPARE(answers, QList<int> { 0 });
    QVERIFY(!ActionSheet::current());
}

void TestActionSheet::pressedByTouchAndClosed()
{
    QList<int> answers;
    ActionSheet *sheet
        = ActionSheet::showIn(m_window.get(), QStringLiteral("实时定位显示方式"), QStringLiteral("取消"), QString(),
                              { QStringLiteral("轨迹"), QStringLiteral("追踪") }, [&](int index) { answers << index; });
    // The sheet sits at the bottom, the cancel button lowest.
    QCOMPARE(sheet->card()->geometry().bottom(), m_window->height() - 1);
    // Button 2 is cancel, coming after the two choices, and it lies below button 1.
    QVERIFY(sheet->button(2)->mapTo(sheet, QPoint(0, 0)).y() > sheet->button(1)->mapTo(sheet, QPoint(0, 0)).y());
    QTest::mouseClick(sheet->button(1), Qt::LeftButton);
    QCOMPARE(answers, QList<int> { 1 });
    QVERIFY(!sheet->isVisible());
    // A second press on a closed sheet must not call the handler again.
    sheet->press(2);
    QCOMPARE(answers, QList<int> { 1 });
}

// Eleven choices plus cancel make 12 buttons; both the card and the cancel button must fit inside
// the 568-pixel-high window.
void TestActionSheet::manyChoicesStayOnTheWindow()
{
    QStringList speeds;
    for (int i = 0; i <= 10; ++i)
        speeds << QString::number(i);
    ActionSheet *sheet = ActionSheet::showIn(m_window.get(), QStringLiteral("轨迹下载最小速度"), QStringLiteral("取消"),
                                             QString(), speeds, {});
    QCOMPARE(sheet->buttonTitles().size(), 12);
    QVERIFY(m_window->rect().contains(sheet->card()->geometry()));
    const QRect cancel(sheet->button(11)->mapTo(m_window.get(), QPoint(0, 0)), sheet->button(11)->size());
    QVERIFY(m_window->rect().contains(cancel));
}

QUONDA_TEST(TestActionSheet)
#include "tst_ActionSheet.moc"

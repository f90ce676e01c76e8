#include "platform/ui/ImageButton.h"
#include "platform/ui/TabBar.h"

#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

class TestTabBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sixTabsShareTheScrollingStrip();
    void tappingReportsButSelectingIsTheOwners();
};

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
        QCOMPARE(button->geometry().left(), right);
        right = button->geometry().right() + 1;
        QVERIFY(!button->imageName().isEmpty());
        QVERIFY(button->imageName(ImageButton::State::Selected) != button->imageName());
    }
    QCOMPARE(right, 464);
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
    QCOMPARE(bar.selectedTag(), 0);
    bar.setSelectedTag(3);
    QVERIFY(bar.button(3)->isSelected());
    QCOMPARE(bar.button(3)->currentState(), ImageButton::State::Selected);
    bar.setSelectedTag(1);
    QCOMPARE(bar.selectedTag(), 1);
    QVERIFY(!bar.button(3)->isSelected());
}

QUONDA_TEST(TestTabBar)
#include "tst_TabBar.moc"

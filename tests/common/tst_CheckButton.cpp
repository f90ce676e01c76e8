/*
 * Checks that CheckButton swaps its two background pictures between the normal and highlighted
 * states as its selected flag changes. A click only emits clicked and leaves the flag as it was,
 * so the owner must call setIsSelected itself.
 */
#include "common/CheckButton.h"

#include "TestRegistry.h"

#include <QTest>

class TestCheckButton : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void picturesFollowTheFlag();
};

void TestCheckButton::picturesFollowTheFlag()
{
    CheckButton button;
    button.resize(24, 24);
    QVERIFY(!button.isSelected());
    QCOMPARE(button.backgroundImageName(ImageButton::State::Normal), QStringLiteral("weixuanzhong.png"));
    QCOMPARE(button.backgroundImageName(ImageButton::State::Highlighted), QStringLiteral("xuanzhong.png"));

    button.setIsSelected(true);
    QVERIFY(button.isSelected());
    QCOMPARE(button.backgroundImageName(ImageButton::State::Normal), QStringLiteral("xuanzhong.png"));
    QCOMPARE(button.backgroundImageName(ImageButton::State::Highlighted), QStringLiteral("weixuanzhong.png"));

    // A tap is the owner's to answer; the flag stays.
    int taps = 0;
    connect(&button, &CheckButton::clicked, this, [&] { ++taps; });
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(taps, 1);
    QVERIFY(button.isSelected());

    // Clearing the flag restores the pictures of the starting state, so the swap works in both
    // directions.
    button.setIsSelected(false);
    QCOMPARE(button.backgroundImageName(ImageButton::State::Normal), QStringLiteral("weixuanzhong.png"));
    QCOMPARE(button.backgroundImageName(ImageButton::State::Highlighted), QStringLiteral("xuanzhong.png"));
}

QUONDA_TEST(TestCheckButton)
#include "tst_CheckButton.moc"

/*
 * Checks that the server address typed into VEMSettingView reaches SettingManager once the screen
 * is popped. init seeds a stored address and registers MoreNibs before each test builds the
 * screen. Each data row types a value, pops the screen and reads the setting back after a reset.
 * An emptied field leaves the address seeded in init stored.
 */
#include "session/more/MoreNibs.h"
#include "session/more/VEMSettingView.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "session/more/SettingCell.h"

#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

class TestVEMSettingView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void addressIsStoredWhenTheScreenHasGone_data();
    void addressIsStoredWhenTheScreenHasGone();

private:
    std::unique_ptr<SessionTestState> m_state;
};

void TestVEMSettingView::init()
{
    m_state = std::make_unique<SessionTestState>();
    // Registered in init, so it comes before every VEMSettingView built in the test.
    MoreNibs::registerAll();
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey),
                                                     QStringLiteral("http://127.0.0.1:18667"));
}

void TestVEMSettingView::cleanup()
{
    m_state.reset();
}

void TestVEMSettingView::addressIsStoredWhenTheScreenHasGone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new address") << QStringLiteral("http://127.0.0.1:9000") << QStringLiteral("http://127.0.0.1:9000");
    // An empty text is not stored: the address seeded in init survives.
    QTest::newRow("emptied") << QString() << QStringLiteral("http://127.0.0.1:18667");
}

void TestVEMSettingView::addressIsStoredWhenTheScreenHasGone()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    auto *root = new Screen;
    PhoneWindow window(root);
    window.show();
    auto *screen = new VEMSettingView;
    // Hidden before the push; the check after it shows that the screen turns the bar back on.
    window.navigationController()->setNavigationBarHidden(true);
    window.navigationController()->pushViewController(screen, false);
    QVERIFY(!window.navigationController()->isNavigationBarHidden());
    QCOMPARE(screen->cell()->hintLabel()->text(), QStringLiteral("服务器IP地址"));
    QCOMPARE(screen->cell()->valueTextView()->toPlainText(), QStringLiteral("http://127.0.0.1:18667"));
    QCOMPARE(screen->cell()->height(), 97);

    screen->cell()->valueTextView()->setPlainText(typed);
    // The screen is popped without animation right after the edit; QTRY then waits until the root
    // is on top again.
    window.navigationController()->popViewControllerAnimated(false);
    QTRY_COMPARE(window.navigationController()->topViewController(), root);
    // Read back from the file.
    SettingManager::sharedInstance().resetForTest();
    QCOMPARE(SettingManager::sharedInstance().getUpdateServerAddress(), stored);
}

QUONDA_TEST(TestVEMSettingView)
#include "tst_VEMSettingView.moc"

/*
 * Checks the screen that picks the server group for the update server address. init seeds both
 * groups' addresses in Deployment, a stored address and text in SettingManager, and auto-login
 * switched on. It then pushes a fresh screen with the navigation bar hidden. choose() opens the
 * group ActionSheet from the select button and presses one title. The screen holds the choice in
 * its label and heldAddress until 确定 writes both setting values, turns auto-login off and pops
 * back to the root; 取消 and Escape also turn auto-login off and pop, but write nothing.
 */
#include "session/more/VEMSettingSystemConfigView.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"

#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

namespace {
// standardAddress equals storedAddress, so choosing 部标 and choosing nothing store the same value;
// otherAddress differs, which makes a C 组 choice visible.
const QString standardAddress = QStringLiteral("http://127.0.0.1:18667");
const QString otherAddress = QStringLiteral("http://127.0.0.1:18085/WebService.asmx");
const QString storedAddress = QStringLiteral("http://127.0.0.1:18667");
} // namespace

class TestVEMSettingSystemConfigView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void showsTheStoredGroup();
    void choicesAreHeldUntilOk_data();
    void choicesAreHeldUntilOk();
    void cancelWritesNothing();
    void escapeIsCancel_data();
    void escapeIsCancel();
    void noWorkingBackButton();

private:
    // Picks a sheet button by its title.
    void choose(const QString &title);
    QString storedText() const;
    QString storedAddress() const;

    // Session state for one test function, rebuilt by init and dropped by cleanup.
    std::unique_ptr<SessionTestState> m_state;
    std::unique_ptr<PhoneWindow> m_window;
    // Not deleted by the test; once 确定, 取消 or Escape pops the screen, no test reaches it through
    // this pointer again.
    VEMSettingSystemConfigView *m_screen = nullptr;
};

void TestVEMSettingSystemConfigView::init()
{
    m_state = std::make_unique<SessionTestState>();
    // A failed setup stops the test function before any setting is written.
    QVERIFY(m_state->isValid());
    Deployment::setValue(Deployment::StandardGroupAddress, standardAddress);
    Deployment::setValue(Deployment::CGroupAddress, otherAddress);
    SettingManager &settings = SettingManager::sharedInstance();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), ::storedAddress);
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), QStringLiteral("部标"));
    // Auto-login starts on so that each way of leaving the screen can show it switches it off.
    settings.setShouldAutoLogin(true);

    m_window = std::make_unique<PhoneWindow>(new Screen);
    m_window->show();
    m_screen = new VEMSettingSystemConfigView;
    // Hidden before the push; showsTheStoredGroup finds the bar shown, so the screen turns it back
    // on itself.
    m_window->navigationController()->setNavigationBarHidden(true);
    m_window->navigationController()->pushViewController(m_screen, false);
}

void TestVEMSettingSystemConfigView::cleanup()
{
    // The window, with the screen on its stack, goes before the session state it was built on.
    m_window.reset();
    m_state.reset();
}

void TestVEMSettingSystemConfigView::choose(const QString &title)
{
    m_screen->selectButton()->click();
    ActionSheet *sheet = ActionSheet::current();
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), QStringLiteral("请选择车辆所在服务器"));
    QCOMPARE(sheet->buttonTitles(),
             QStringList({ QStringLiteral("部标"), QStringLiteral("C 组"), QStringLiteral("取消") }));
    // A failing QVERIFY here returns only from choose; the calling test is marked failed but goes
    // on running.
    QVERIFY(sheet->press(title));
}

QString TestVEMSettingSystemConfigView::storedText() const
{
    return SettingManager::sharedInstance().getUpdateServerAddressText();
}

QString TestVEMSettingSystemConfigView::storedAddress() const
{
    return SettingManager::sharedInstance().getUpdateServerAddress();
}

void TestVEMSettingSystemConfigView::showsTheStoredGroup()
{
    QVERIFY(!m_window->navigationController()->isNavigationBarHidden());
    QCOMPARE(m_screen->titleLable()->text(), QStringLiteral("请选择车辆所在服务器"));
    QCOMPARE(m_screen->selectButtonLabel()->text(), QStringLiteral("部标"));
    // The global storedAddress is written with :: because the member function of the same name
    // hides it inside the class.
    QCOMPARE(m_screen->heldAddress(), ::storedAddress);
    QCOMPARE(renderWindow(m_window.get(), QStringLiteral("server_group.png")).size(), QSize(320, 568));
}

void TestVEMSettingSystemConfigView::choicesAreHeldUntilOk_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    // The last sheet choice wins, and a sheet closed with 取消 keeps the choice made before it.
    QTest::newRow("C 组") << QStringList { QStringLiteral("C 组") } << QStringLiteral("C 组") << otherAddress;
    QTest::newRow("C 组, then a cancelled sheet")
        << QStringList { QStringLiteral("C 组"), QStringLiteral("取消") } << QStringLiteral("C 组") << otherAddress;
    QTest::newRow("C 组, then 部标") << QStringList { QStringLiteral("C 组"), QStringLiteral("部标") }
                                     << QStringLiteral("部标") << standardAddress;
    // With no choice, 确定 writes back the stored text and address unchanged.
    QTest::newRow("nothing chosen") << QStringList() << QStringLiteral("部标") << ::storedAddress;
}

void TestVEMSettingSystemConfigView::choicesAreHeldUntilOk()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, text);
    QFETCH(QString, address);
    for (const QString &choice : choices)
        choose(choice);
    QCOMPARE(m_screen->selectButtonLabel()->text(), text);
    QCOMPARE(m_screen->heldAddress(), address);
    // Nothing is stored before OK.
    QCOMPARE(storedText(), QStringLiteral("部标"));
    QCOMPARE(storedAddress(), ::storedAddress);

    m_screen->okButton()->click();
    QCOMPARE(storedText(), text);
    QCOMPARE(storedAddress(), address);
    // 确定 switches auto-login off even when the group is unchanged, as the nothing-chosen row
    // shows.
    QVERIFY(!SettingManager::sharedInstance().shouldAutoLogin());
    // QTRY runs the event loop until the pop has left only the root screen on the stack.
    QTRY_COMPARE(m_window->navigationController()->viewControllers().size(), 1);

    // Saved to the file.
    SettingManager::sharedInstance().resetForTest();
    QCOMPARE(storedText(), text);
    QCOMPARE(storedAddress(), address);
}

void TestVEMSettingSystemConfigView::cancelWritesNothing()
{
    choose(QStringLiteral("C 组"));
    // The held C 组 is dropped: only 确定 copies a choice into SettingManager.
    m_screen->cancelButton()->click();
    QCOMPARE(storedText(), QStringLiteral("部标"));
    QCOMPARE(storedAddress(), ::storedAddress);
    QVERIFY(!SettingManager::sharedInstance().shouldAutoLogin());
    QTRY_COMPARE(m_window->navigationController()->viewControllers().size(), 1);
}

void TestVEMSettingSystemConfigView::escapeIsCancel_data()
{
    QTest::addColumn<bool>("sheetOpen");
    QTest::newRow("the screen") << false;
    // The sheet is the innermost thing open: it goes first, the screen stays.
    QTest::newRow("the group sheet open") << true;
}

// The screen is left only by 确定 or 取消: Escape, typed as a user types it,
// is its 取消.
void TestVEMSettingSystemConfigView::escapeIsCancel()
{
    QFETCH(bool, sheetOpen);
    // Key clicks go to the window handle, so the window must be exposed before they can reach it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    NavigationController *navigation = m_window->navigationController();
    choose(QStringLiteral("C 组"));
    if (sheetOpen) {
        m_screen->selectButton()->click();
        QVERIFY(ActionSheet::current());
        // This Escape closes only the sheet: the screen stays on top, auto-login is still on and
        // the earlier C 组 choice is kept.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QVERIFY(!ActionSheet::current());
        QCOMPARE(navigation->topViewController(), m_screen);
        QVERIFY(SettingManager::sharedInstance().shouldAutoLogin());
        QCOMPARE(m_screen->selectButtonLabel()->text(), QStringLiteral("C 组"));
    }
    // Here Escape acts as the screen's 取消, leaving the stored text and address as init set them.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    QCOMPARE(storedText(), QStringLiteral("部标"));
    QCOMPARE(storedAddress(), ::storedAddress);
    QVERIFY(!SettingManager::sharedInstance().shouldAutoLogin());
    QTRY_COMPARE(navigation->viewControllers().size(), 1);
}

void TestVEMSettingSystemConfigView::noWorkingBackButton()
{
    QWidget *left = m_screen->navigationItem()->leftBarButton();
    QVERIFY(left);
    // A zero-sized left button gives nothing to tap, and any navigation back button must also be
    // hidden.
    QCOMPARE(left->size(), QSize(0, 0));
    QVERIFY(!m_screen->navigationItem()->backButton() || !m_screen->navigationItem()->backButton()->isVisible());
}

QUONDA_TEST(TestVEMSettingSystemConfigView)
#include "tst_VEMSettingSystemConfigView.moc"

/*
 * Tests the two vehicle-password change screens against a local fake web service, driving them as
 * a user would. Each test opens a screen in a phone window over a placeholder main screen, fills
 * or types into its two fields, answers alerts, and then checks three things: which calls reached
 * the fake, what the progress overlay says, and which stores (settings, login history, session
 * memory) hold the new password. init re-seeds the fake vehicle, clears the fake's records and
 * selects the HTTP dialect; cleanup destroys the window before the session state and the clock. A
 * virtual clock drives the timed hiding of the result overlay, so tests advance it instead of
 * sleeping. openEither picks between the two screen classes, which share the CarPasswordScreen
 * base, for tests that apply to both.
 */
#include "control/password/VEMCarModifyPassViewController.h"
#include "control/password/VEMModifyCarPasswordView.h"

#include "ControlTestSupport.h"
#include "TestRegistry.h"

#include "common/NavigaTitleView.h"
#include "peers/FakeWebService.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "session/login/LoginHistory.h"
#include "session/login/LoginRoutes.h"
#include "session/login/VEMLogin.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace ControlTest;

namespace {
const QString terminal = QStringLiteral("13800000001");
// Stored in lower case; captionAndBackButton expects the screen to show it upper-cased as 皖A1234B.
const QString plate = QStringLiteral("皖a1234b");
const QString oldPassword = QStringLiteral("pw1234");
// Nine letters and digits, so it passes the at-least-six rule that the five-letter "abcde" fails
// in checksInTheirOrder_data.
const QString newPassword = QStringLiteral("Newpw2026");

using Dialect = FakeWebService::Dialect;

// Types one character as a keyboard does.
void typeChar(QWidget *field, QChar c)
{
    // The character travels only as event text with Key_unknown, so the field's filter judges the
    // text itself; this lets Chinese and full-width characters, which have no key code, be typed.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Whether any file below the folder holds the text (as UTF-8 or UTF-16).
bool anyFileHolds(const QString &folder, const QString &text)
{
    // Walks every subfolder and includes hidden files, so dot-files under the folder are searched
    // too.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is skipped rather than failing the search.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // QString::size counts UTF-16 units, so the second needle is size*2 raw bytes in native
        // order; for "pw1234" that is 12 bytes.
        if (bytes.contains(text.toUtf8())
            || bytes.contains(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)))
            return true;
    }
    return false;
}

// Returns the password argument of the latest getLoginCar call the fake received; the argument is
// named PassWord in HTTP calls and pwd in SOAP calls.
QString lastLoginPassword(const FakeWebService &service)
{
    const QList<FakeWebService::Call> calls = service.calls();
    // Walks the list backwards so the most recent login wins when several were made.
    for (auto call = calls.crbegin(); call != calls.crend(); ++call) {
        if (call->operation == QLatin1String("getLoginCar"))
            return call->dialect == Dialect::Http ? call->argument(QStringLiteral("PassWord"))
                                                  : call->argument(QStringLiteral("pwd"));
    }
    // This marker matches neither test password, so a run with no login fails the comparison and
    // shows why.
    return QStringLiteral("<no login>");
}
} // namespace

// Each test slot starts from init's fresh state; the helpers below share m_screen, m_old and
// m_new, which openScreen sets.
class TestVEMCarModifyPassViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void captionAndBackButton();
    void typingTakesLettersAndDigitsOnly_data();
    void typingTakesLettersAndDigitsOnly();
    void checksInTheirOrder_data();
    void checksInTheirOrder();
    void cancelSendsNothing();
    void changeSucceeds_data();
    void changeSucceeds();
    void changeFails_data();
    void changeFails();
    void closedDuringTheChangeStillRemembers();
    void secondScreenConfirmsFirst_data();
    void secondScreenConfirmsFirst();
    void freshStartLogsInWithTheNewPassword_data();
    void freshStartLogsInWithTheNewPassword();
    void returnConfirmsAndTheAlertAnswersTheKeys();
    void escapeLeavesAsBackDoes_data();
    void escapeLeavesAsBackDoes();
    void escapeDuringTheChangeLeavesWhereBackCanBeTapped_data();
    void escapeDuringTheChangeLeavesWhereBackCanBeTapped();

private:
    // Points the app's update-server settings at the fake, choosing whether the screens speak HTTP
    // or SOAP.
    void useDialect(Dialect dialect);
    // A session logged in as the vehicle, with the password screen pushed.
    template<typename T> T *openScreen();
    // The screen the More tab opens, or else the second one.
    CarPasswordScreen *openEither(bool second);
    // Sets the text directly, bypassing the keystroke filter, so tests can leave a field empty or
    // put any text in it.
    void fill(const QString &oldText, const QString &newText);
    // Presses a button on the screen's confirmation alert: 0 is 取消 and 1 is 确定, in the order
    // checksInTheirOrder_data lists them.
    void confirmWith(int button);
    // Only the UpdateCarPwd calls, of either dialect, in the order received.
    QList<FakeWebService::Call> changeCalls() const;

    // Lives for the whole test case and is never recreated, so init must reset what the previous
    // test changed in it.
    FakeWebService m_service;
    std::unique_ptr<SessionTestState> m_state;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<PhoneWindow> m_window;
    // Owned by the window; valid only until cleanup resets m_window.
    CarPasswordScreen *m_screen = nullptr;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
};

void TestVEMCarModifyPassViewController::initTestCase()
{
    // A failure here aborts the whole test case, since no test can run without the fake listening.
    QVERIFY(m_service.listenLocal());
}

void TestVEMCarModifyPassViewController::init()
{
    FakeVehicle vehicle;
    vehicle.plate = plate;
    vehicle.password = oldPassword;
    vehicle.terminalId = terminal;
    // The fake keeps vehicles between tests, so an existing record is overwritten; this restores
    // the old password after a test that changed it. addVehicle is used only the first time.
    if (FakeVehicle *known = m_service.vehicle(terminal))
        *known = vehicle;
    else
        m_service.addVehicle(vehicle);
    // Drops recorded calls, forced results and scripted delays or statuses left by the previous
    // test.
    m_service.clearCalls();
    m_service.clearResults();
    m_service.clearScripts();
    m_state = std::make_unique<SessionTestState>();
    QVERIFY(m_state->isValid());
    m_clock = std::make_unique<VirtualClock>();
    // The login screen's advertisements and defaults come from the fake too.
    Deployment::setValue(Deployment::AdvertServer, m_service.httpBaseUrl());
    Deployment::setValue(Deployment::StandardGroupAddress, m_service.httpBaseUrl());
    // HTTP is the default; tests that need SOAP call useDialect again after init.
    useDialect(Dialect::Http);
}

void TestVEMCarModifyPassViewController::cleanup()
{
    // The window goes first, and posted deferred deletes are then flushed, so every widget is gone
    // before the session state and the clock are reset.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The screen was owned by the destroyed window, so the pointer is cleared rather than left
    // dangling.
    m_screen = nullptr;
    m_state.reset();
    m_clock.reset();
}

void TestVEMCarModifyPassViewController::useDialect(Dialect dialect)
{
    SettingManager &settings = SettingManager::sharedInstance();
    // changeSucceeds_data pairs HTTP with the standard group and SOAP with another group. The
    // group text written here goes with the URL, and a test asserts that the resulting call's
    // dialect matches.
    const bool http = dialect == Dialect::Http;
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey),
                             http ? m_service.httpBaseUrl() : m_service.soapUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                             http ? SettingManager::standardGroupText() : QStringLiteral("C 组"));
    // Written out so that anything reading the stored settings sees the chosen server.
    settings.save();
}

template<typename T> T *TestVEMCarModifyPassViewController::openScreen()
{
    // What a remembered single-vehicle login leaves behind.
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // Each store gets the old password, so tests can check separately which of them learns the new
    // one, and when.
    memory.setIsSingleUser(true);
    memory.setUserName(plate);
    memory.setPassword(oldPassword);
    SettingManager::sharedInstance().storeUserName(plate, oldPassword);
    LoginHistory::saveLoginInfo(plate, oldPassword, QStringLiteral("0"));

    // A placeholder main screen is the navigation root, so the pushed screen makes the stack two
    // deep and leaving it returns to one.
    auto *main = LoginRoutes::placeholder(QStringLiteral("VEMSingleUserMain"), QStringLiteral("Quonda北斗"));
    m_window = std::make_unique<PhoneWindow>(main);
    m_window->show();
    auto *screen = new T;
    // The car record comes from the fake's own login record, so the terminal ID and plate the
    // screen sends match the fake vehicle.
    screen->setCarMsg(CarMsgEntity::initWithDictionary(m_service.vehicle(terminal)->loginRecord().toVariantMap()));
    // Pushed without animation so the stack is two deep at once.
    m_window->navigationController()->pushViewController(screen, false);
    m_screen = screen;
    // The fields are taken by child order: the first QLineEdit is the old password and the second
    // the new one. secondScreenConfirmsFirst checks this against the named accessors; value()
    // gives null if a field is missing.
    m_old = m_screen->findChildren<QLineEdit *>().value(0);
    m_new = m_screen->findChildren<QLineEdit *>().value(1);
    return screen;
}

CarPasswordScreen *TestVEMCarModifyPassViewController::openEither(bool second)
{
    if (second)
        return openScreen<VEMModifyCarPasswordView>();
    return openScreen<VEMCarModifyPassViewController>();
}

void TestVEMCarModifyPassViewController::fill(const QString &oldText, const QString &newText)
{
    m_old->setText(oldText);
    m_new->setText(newText);
}

void TestVEMCarModifyPassViewController::confirmWith(int button)
{
    // The presented alert must be the screen's own confirmation; a missing or different alert
    // fails the test before any press.
    AlertView *alert = AlertPresenter::shared().current();
    QVERIFY(alert);
    QCOMPARE(alert, m_screen->modifyPassAlert());
    alert->press(button);
}

QList<FakeWebService::Call> TestVEMCarModifyPassViewController::changeCalls() const
{
    QList<FakeWebService::Call> found;
    // The call list is copied from the fake on each use, so the result reflects calls received up
    // to now.
    for (const FakeWebService::Call &call : m_service.calls()) {
        if (call.operation == QLatin1String("UpdateCarPwd"))
            found.append(call);
    }
    return found;
}

void TestVEMCarModifyPassViewController::captionAndBackButton()
{
    auto *screen = openScreen<VEMCarModifyPassViewController>();
    // The lower-case plate in the record appears upper-cased in both the caption and
    // vehicleNumberStr.
    QCOMPARE(screen->vehicleNumLbl()->text(), QStringLiteral("当前车辆: 皖A1234B"));
    QCOMPARE(screen->vehicleNumberStr(), QStringLiteral("皖A1234B"));
    QCOMPARE(screen->oldPassText()->echoMode(), QLineEdit::Password);
    ImageButton *back = screen->backButton();
    QCOMPARE(screen->navigationItem()->leftBarButton(), back);
    QCOMPARE(back->title(), QStringLiteral("返回   "));
    QCOMPARE(back->size(), QSize(88, 40));
    QCOMPARE(back->backgroundImageName(), QStringLiteral("new_back.png"));

    // A tap on the background ends editing.
    m_window->activateWindow();
    // Focus changes take effect only in an active window, so the test waits for activation before
    // setting focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    screen->oldPassText()->setFocus();
    QVERIFY(screen->oldPassText()->hasFocus());
    // A click on the screen widget itself, at a point away from the password field, must take
    // focus from that field.
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(160, 400));
    QVERIFY(!screen->oldPassText()->hasFocus());

    QTest::mouseClick(back, Qt::LeftButton);
    // QTRY_COMPARE polls, because the pop after the back tap may complete after mouseClick
    // returns.
    QTRY_COMPARE(m_window->navigationController()->viewControllers().size(), 1);
}

void TestVEMCarModifyPassViewController::typingTakesLettersAndDigitsOnly_data()
{
    // Each row gives the characters typed one by one and the text the field must end up with; only
    // ASCII letters and digits survive.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("letters and digits") << "abC123"
                                        << "abC123";
    QTest::newRow("a blank") << "ab c"
                             << "abc";
    QTest::newRow("punctuation") << "a,b.c!-_"
                                 << "abc";
    QTest::newRow("Chinese and full-width digits") << "a中１b"
                                                   << "ab";
}

void TestVEMCarModifyPassViewController::typingTakesLettersAndDigitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    openScreen<VEMCarModifyPassViewController>();
    // Both fields must filter the same way.
    for (QLineEdit *field : { m_old, m_new }) {
        field->setFocus();
        for (const QChar c : typed)
            typeChar(field, c);
        QCOMPARE(field->text(), kept);
        // Deleting is always taken.
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), kept.chopped(1));
    }
    // The static check accepts an empty replacement (a deletion) and a newline, and rejects a
    // blank.
    QVERIFY(CarPasswordScreen::acceptsReplacement(QString()));
    QVERIFY(CarPasswordScreen::acceptsReplacement(QStringLiteral("\n")));
    QVERIFY(!CarPasswordScreen::acceptsReplacement(QStringLiteral(" ")));
}

void TestVEMCarModifyPassViewController::checksInTheirOrder_data()
{
    // The rows fix the order of the checks: emptiness first, then the old password, then the new
    // password's length. "old wrong and new weak" shows the wrong old password being reported
    // ahead of the weak new one.
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QStringList>("buttons");
    const QStringList ok { QStringLiteral("确定") };
    // Empty fields give a one-button 好 notice; the other failures use 确定; only a passing form gets
    // the two-button confirmation.
    QTest::newRow("old empty") << QString() << newPassword << "温馨提示/输入密码不能为空" << QStringList { "好" };
    QTest::newRow("new empty") << oldPassword << QString() << "温馨提示/输入密码不能为空" << QStringList { "好" };
    QTest::newRow("old wrong") << "pw9999" << newPassword << "温馨提示/原密码不正确" << ok;
    QTest::newRow("old wrong and new weak") << "pw9999"
                                            << "abcde"
                                            << "温馨提示/原密码不正确" << ok;
    QTest::newRow("new of five letters") << oldPassword << "abcde"
                                         << "温馨提示/新密码要求至少6位字母或数字！" << ok;
    QTest::newRow("good") << oldPassword << newPassword << "温馨提示/确定要修改车辆 '皖A1234B' 的资料吗？"
                          << QStringList { "取消", "确定" };
}

void TestVEMCarModifyPassViewController::checksInTheirOrder()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, alert);
    QFETCH(QStringList, buttons);
    auto *screen = openScreen<VEMCarModifyPassViewController>();
    fill(oldText, newText);
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    // Exactly one alert, written as title/message, must appear for each row.
    QCOMPARE(alertTitles(), QStringList { alert });
    QCOMPARE(AlertPresenter::shared().history().last().buttons, buttons);
    QVERIFY(!screen->modifyPassIsSucc());
    // The screen keeps a handle only to the two-button confirmation, never to the one-button
    // notices.
    QCOMPARE(bool(screen->modifyPassAlert()), buttons.size() == 2);
    // A short wait lets any stray request reach the fake before asserting that none was sent.
    QTest::qWait(20);
    QVERIFY(changeCalls().isEmpty());
}

void TestVEMCarModifyPassViewController::cancelSendsNothing()
{
    auto *screen = openScreen<VEMCarModifyPassViewController>();
    fill(oldPassword, newPassword);
    // Called directly, with the same effect as the confirm button's click.
    screen->onModifyCarPass();
    confirmWith(0);
    // After 取消 no overlay appears, no call reaches the fake, and the screen stays on top.
    QVERIFY(!ProgressOverlay::find(screen));
    QTest::qWait(20);
    QVERIFY(changeCalls().isEmpty());
    QCOMPARE(m_window->navigationController()->topViewController(), screen);
}

void TestVEMCarModifyPassViewController::changeSucceeds_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::newRow("standard group (HTTP)") << Dialect::Http;
    QTest::newRow("other group (SOAP)") << Dialect::Soap;
}

void TestVEMCarModifyPassViewController::changeSucceeds()
{
    QFETCH(Dialect, dialect);
    useDialect(dialect);
    auto *screen = openScreen<VEMCarModifyPassViewController>();
    fill(oldPassword, newPassword);
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    // Pressing 确定 starts the request; the overlay appears straight away with its in-progress text.
    confirmWith(1);

    ProgressOverlay *overlay = ProgressOverlay::find(screen);
    QVERIFY(overlay);
    QCOMPARE(overlay->labelText(), QStringLiteral("修改密码..."));
    // Polls until the reply turns the label into the success text.
    QTRY_COMPARE(overlay->labelText(), QStringLiteral("修改密码成功"));
    QCOMPARE(changeCalls().size(), 1);
    const FakeWebService::Call call = changeCalls().first();
    QCOMPARE(call.dialect, dialect);
    // HTTP sends only the terminal ID and the new password; SOAP also sends the old password, and
    // its argument names differ.
    if (dialect == Dialect::Http) {
        QCOMPARE(call.argument(QStringLiteral("TerminalID")), terminal);
        QCOMPARE(call.argument(QStringLiteral("NewPwd")), newPassword);
    } else {
        QCOMPARE(call.argument(QStringLiteral("carID")), terminal);
        QCOMPARE(call.argument(QStringLiteral("oldPwd")), oldPassword);
        QCOMPARE(call.argument(QStringLiteral("newPwd")), newPassword);
    }
    QCOMPARE(m_service.vehicle(terminal)->password, newPassword);
    QVERIFY(screen->modifyPassIsSucc());
    QCOMPARE(screen->newPassword(), newPassword);
    // On success both fields are cleared.
    QVERIFY(m_old->text().isEmpty());
    QVERIFY(m_new->text().isEmpty());
    // Remembered at once for the login (and its history entry); the session
    // learns it once the result has been shown.
    QCOMPARE(SettingManager::sharedInstance().password(), newPassword);
    QCOMPARE(LoginHistory::read().password(plate), std::optional<QString>(newPassword));
    // Session memory still holds the old password until the result has been shown for
    // resultShownMs.
    QCOMPARE(AppMemoryData::sharedInstance().password(), oldPassword);

    // One millisecond short of resultShownMs the overlay and screen remain; the next millisecond,
    // making resultShownMs in total, pops the screen and updates session memory.
    m_clock->advance(CarPasswordScreen::resultShownMs - 1);
    QVERIFY(overlay->isShowing());
    QCOMPARE(m_window->navigationController()->topViewController(), screen);
    m_clock->advance(1);
    QTRY_COMPARE(m_window->navigationController()->viewControllers().size(), 1);
    QCOMPARE(AppMemoryData::sharedInstance().password(), newPassword);
    // Although the settings and history report the new password, it appears as plain UTF-8 or
    // UTF-16 text in no file under the home folder.
    QVERIFY(!anyFileHolds(AppPaths::homeDir(), newPassword));
}

void TestVEMCarModifyPassViewController::changeFails_data()
{
    QTest::addColumn<Dialect>("dialect");
    // refused means the service answers "false"; otherwise the fake is scripted to fail with HTTP
    // status 500.
    QTest::addColumn<bool>("refused");
    QTest::newRow("HTTP, refused") << Dialect::Http << true;
    QTest::newRow("HTTP, server error") << Dialect::Http << false;
    QTest::newRow("SOAP, refused") << Dialect::Soap << true;
    QTest::newRow("SOAP, server error") << Dialect::Soap << false;
}

void TestVEMCarModifyPassViewController::changeFails()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, refused);
    useDialect(dialect);
    if (refused)
        m_service.setResult(dialect, QStringLiteral("UpdateCarPwd"), QStringLiteral("false"));
    else
        m_service.script(dialect, QStringLiteral("UpdateCarPwd")).status = 500;
    auto *screen = openScreen<VEMCarModifyPassViewController>();
    fill(oldPassword, newPassword);
    screen->onModifyCarPass();
    confirmWith(1);
    ProgressOverlay *overlay = ProgressOverlay::find(screen);
    QVERIFY(overlay);
    QTRY_COMPARE(overlay->labelText(), QStringLiteral("修改密码失败"));
    QVERIFY(!screen->modifyPassIsSucc());
    // After resultShownMs the failure overlay goes away, but unlike success the screen is not
    // popped.
    m_clock->advance(CarPasswordScreen::resultShownMs);
    QTRY_VERIFY(!ProgressOverlay::find(screen));
    QTest::qWait(20);
    // The screen stays with what was typed; nothing is remembered.
    QCOMPARE(m_window->navigationController()->topViewController(), screen);
    QCOMPARE(m_old->text(), oldPassword);
    QCOMPARE(m_new->text(), newPassword);
    QCOMPARE(SettingManager::sharedInstance().password(), oldPassword);
    QCOMPARE(AppMemoryData::sharedInstance().password(), oldPassword);

    // A second try after the service recovers goes through.
    m_service.clearResults();
    m_service.clearScripts();
    screen->onModifyCarPass();
    confirmWith(1);
    QTRY_VERIFY(screen->modifyPassIsSucc());
}

void TestVEMCarModifyPassViewController::closedDuringTheChangeStillRemembers()
{
    auto *screen = openScreen<VEMCarModifyPassViewController>();
    // Delaying the reply by 300 ms keeps the request in flight while the screen is closed.
    m_service.script(Dialect::Http, QStringLiteral("UpdateCarPwd")).delayMs = 300;
    fill(oldPassword, newPassword);
    screen->onModifyCarPass();
    confirmWith(1);
    // Waits until the fake has the request, so closing happens after sending and before the reply.
    QTRY_COMPARE(changeCalls().size(), 1);
    // The back button is still there while the overlay covers the screen.
    screen->onBack();
    QTRY_COMPARE(m_window->navigationController()->viewControllers().size(), 1);
    // The screen is destroyed before the reply arrives, yet both settings and session memory still
    // receive the new password.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE(SettingManager::sharedInstance().password(), newPassword);
    QCOMPARE(AppMemoryData::sharedInstance().password(), newPassword);
}

void TestVEMCarModifyPassViewController::secondScreenConfirmsFirst_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("alertAfter");
    // The second screen confirms before validating, so even empty fields reach the confirmation;
    // afterwards they are reported as a wrong old password, not as empty.
    QTest::newRow("empty fields") << QString() << QString() << "温馨提示/原密码不正确";
    QTest::newRow("weak new") << oldPassword << "abc12"
                              << "温馨提示/新密码要求至少6位字母或数字！";
    QTest::newRow("good") << oldPassword << newPassword << QString();
}

void TestVEMCarModifyPassViewController::secondScreenConfirmsFirst()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, alertAfter);
    auto *screen = openScreen<VEMModifyCarPasswordView>();
    // This screen's title view is a plain QLabel.
    QVERIFY(qobject_cast<QLabel *>(screen->navigationItem()->titleView()));
    QCOMPARE(screen->vehicleNumberLabel()->text(), QStringLiteral("当前车辆: 皖A1234B"));
    QCOMPARE(screen->oldPasswordTextField(), m_old);
    QCOMPARE(screen->aNewPasswordTextField(), m_new);
    fill(oldText, newText);
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    // Whatever was typed, the confirmation comes first.
    QCOMPARE(alertTitles(), QStringList { QStringLiteral("温馨提示/确定要修改车辆 '皖A1234B' 的资料吗？") });
    confirmWith(1);

    NavigationController *navigation = m_window->navigationController();
    if (!alertAfter.isEmpty()) {
        QCOMPARE(alertTitles().last(), alertAfter);
        // A refused password leaves nothing covering the navigation.
        QVERIFY(!ProgressOverlay::find(navigation));
        QTest::qWait(20);
        QVERIFY(changeCalls().isEmpty());
        return;
    }
    ProgressOverlay *overlay = ProgressOverlay::find(navigation);
    QVERIFY(overlay);
    QTRY_COMPARE(overlay->labelText(), QStringLiteral("修改密码成功"));
    // After resultShownMs the screen pops, and both session memory and settings then hold the new
    // password.
    m_clock->advance(CarPasswordScreen::resultShownMs);
    QTRY_COMPARE(navigation->viewControllers().size(), 1);
    QCOMPARE(AppMemoryData::sharedInstance().password(), newPassword);
    QCOMPARE(SettingManager::sharedInstance().password(), newPassword);
}

void TestVEMCarModifyPassViewController::freshStartLogsInWithTheNewPassword_data()
{
    // Runs once per dialect, with the same rows as changeSucceeds.
    changeSucceeds_data();
}

void TestVEMCarModifyPassViewController::freshStartLogsInWithTheNewPassword()
{
    QFETCH(Dialect, dialect);
    useDialect(dialect);
    QList<CarMsgEntity> opened;
    LoginRoutes routes;
    // The route records each car the login opens the main screen with, so the test can count
    // logins.
    routes.singleUserMain = [&opened](const CarMsgEntity &car) {
        opened.append(car);
        return LoginRoutes::placeholder(QStringLiteral("VEMSingleUserMain"), QStringLiteral("Quonda北斗"));
    };
    // Each call builds a new login window; assigning m_window destroys the previous one.
    auto start = [this, &routes] {
        auto *login = new VEMLogin;
        login->setRoutes(routes);
        m_window = std::make_unique<PhoneWindow>(login);
        m_window->show();
        return login;
    };

    // A login by hand, remembered.
    AppMemoryData::sharedInstance().setIsSavePass(true);
    VEMLogin *login = start();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(login->rememberSwitch()->isChecked());
    login->usernameTextField()->setText(plate);
    login->passwordTextField()->setText(oldPassword);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    QTRY_COMPARE(opened.size(), 1);
    // The first login, typed by hand, used the old password.
    QCOMPARE(lastLoginPassword(m_service), oldPassword);

    // The password changed from the More tab's screen.
    auto *screen = new VEMCarModifyPassViewController;
    screen->setCarMsg(opened.first());
    m_window->navigationController()->pushViewController(screen, false);
    m_screen = screen;
    screen->oldPassText()->setText(oldPassword);
    screen->aNewPassText()->setText(newPassword);
    screen->onModifyCarPass();
    confirmWith(1);
    QTRY_VERIFY(screen->modifyPassIsSucc());
    m_clock->advance(CarPasswordScreen::resultShownMs);
    // After the result the password screen pops, leaving the login and the main screen.
    QTRY_COMPARE(m_window->navigationController()->viewControllers().size(), 2);
    // The screen is about to be destroyed with the window, so the pointer is cleared.
    m_screen = nullptr;

    // The application ends and starts again: the session is gone, the
    // settings, the history and the secret store stay.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Session memory and settings objects are reset as at process start, while stored settings and
    // history remain.
    AppMemoryData::sharedInstance().resetForTest();
    SettingManager::sharedInstance().resetForTest();
    // The remembered login must ask for automatic login after the restart.
    QVERIFY(SettingManager::sharedInstance().shouldAutoLogin());
    // Clearing the calls lets lastLoginPassword see only the login made after the restart.
    m_service.clearCalls();
    start();
    // The second login happens with nothing typed, through automatic login.
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(lastLoginPassword(m_service), newPassword);
    QCOMPARE(AppMemoryData::sharedInstance().password(), newPassword);
    // Neither password may appear as plain text in any file under the home folder.
    QVERIFY(!anyFileHolds(AppPaths::homeDir(), newPassword));
    QVERIFY(!anyFileHolds(AppPaths::homeDir(), oldPassword));
}

// The form is filled and answered from the keyboard alone, keys typed into
// the window as a user types them.
void TestVEMCarModifyPassViewController::returnConfirmsAndTheAlertAnswersTheKeys()
{
    auto *screen = openScreen<VEMCarModifyPassViewController>();
    QWindow *window = m_window->windowHandle();
    // Keys go to the window and reach the focused widget; toLatin1 suffices because both passwords
    // are ASCII.
    const auto typeText = [window](const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    };
    m_old->setFocus();
    typeText(oldPassword);
    // The new password is still empty: Return moves on to it.
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(!AlertPresenter::shared().current());
    QCOMPARE(m_window->focusWidget(), m_new);
    typeText(newPassword);
    QCOMPARE(m_old->text(), oldPassword);
    QCOMPARE(m_new->text(), newPassword);

    // Return is 确认修改; Escape on the confirmation is its 取消.
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(screen->modifyPassAlert());
    QCOMPARE(AlertPresenter::shared().current(), screen->modifyPassAlert());
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!AlertPresenter::shared().current());
    QVERIFY(!ProgressOverlay::find(screen));

    // From the form itself (its background tapped), Return asks again; Return
    // on the confirmation is its 确定.
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(160, 400));
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(AlertPresenter::shared().current());
    // Return on the confirmation presses 确定, so the overlay appears and the request is sent.
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(ProgressOverlay::find(screen));
    QTRY_COMPARE(changeCalls().size(), 1);
    QTRY_VERIFY(screen->modifyPassIsSucc());
}

void TestVEMCarModifyPassViewController::escapeLeavesAsBackDoes_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("where"); // "form", "field" or "opened"
    // Three places for each of the two screens give six rows.
    for (const bool second : { false, true }) {
        const char *screen = second ? "second screen" : "screen";
        QTest::addRow("%s, on the form", screen) << second << QStringLiteral("form");
        QTest::addRow("%s, in a field", screen) << second << QStringLiteral("field");
        QTest::addRow("%s, just opened", screen) << second << QStringLiteral("opened");
    }
}

// Escape is the form's 返回, as it is every dialog's cancel; Return stays
// 确认修改.
void TestVEMCarModifyPassViewController::escapeLeavesAsBackDoes()
{
    QFETCH(bool, second);
    QFETCH(QString, where);
    CarPasswordScreen *screen = openEither(second);
    NavigationController *navigation = m_window->navigationController();
    QCOMPARE(navigation->viewControllers().size(), 2);
    QWindow *window = m_window->windowHandle();
    // Escape straight after the push, with no focus given to any field, must still leave the form.
    if (where == QLatin1String("opened")) {
        // Nothing clicked or typed yet: the keys reach the form all the same.
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        fill(oldPassword, newPassword);
        if (where == QLatin1String("field")) {
            m_new->setFocus();
            // Return from the new-password field or from the form opens the confirmation; 取消 then
            // dismisses it and keeps the screen.
            QTest::keyClick(window, Qt::Key_Return);
        } else {
            QTest::keyClick(screen, Qt::Key_Return);
        }
        QVERIFY(AlertPresenter::shared().current());
        QCOMPARE(AlertPresenter::shared().current(), screen->modifyPassAlert());
        confirmWith(0);
        QVERIFY(!AlertPresenter::shared().current());
        QCOMPARE(navigation->viewControllers().size(), 2);
        if (where == QLatin1String("field")) {
            m_old->setFocus();
            // Escape from a field or from the form pops the screen as 返回 does.
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            QTest::keyClick(screen, Qt::Key_Escape);
        }
    }
    QTRY_COMPARE(navigation->viewControllers().size(), 1);
    QVERIFY(!AlertPresenter::shared().current());
    QTest::qWait(20);
    // No row may have sent a change request.
    QVERIFY(changeCalls().isEmpty());
}

void TestVEMCarModifyPassViewController::escapeDuringTheChangeLeavesWhereBackCanBeTapped_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("leaves");
    // The screen's overlay leaves the navigation bar free; the second
    // screen's covers the whole navigation, its back button included.
    QTest::newRow("screen") << false << true;
    QTest::newRow("second screen") << true << false;
}

void TestVEMCarModifyPassViewController::escapeDuringTheChangeLeavesWhereBackCanBeTapped()
{
    QFETCH(bool, second);
    QFETCH(bool, leaves);
    CarPasswordScreen *screen = openEither(second);
    NavigationController *navigation = m_window->navigationController();
    // The 300 ms delay keeps the request in flight when Escape is pressed.
    m_service.script(Dialect::Http, QStringLiteral("UpdateCarPwd")).delayMs = 300;
    fill(oldPassword, newPassword);
    QTest::keyClick(screen, Qt::Key_Return);
    confirmWith(1);
    QTRY_COMPARE(changeCalls().size(), 1);
    // Escape arrives while the overlay is up and the request is pending.
    QTest::keyClick(screen, Qt::Key_Escape);
    if (leaves) {
        QTRY_COMPARE(navigation->viewControllers().size(), 1);
    } else {
        // The second screen's overlay covers the navigation, so Escape does nothing; the screen
        // pops only once the success has been shown for resultShownMs.
        QCOMPARE(navigation->viewControllers().size(), 2);
        ProgressOverlay *overlay = ProgressOverlay::find(navigation);
        QVERIFY(overlay);
        QTRY_COMPARE(overlay->labelText(), QStringLiteral("修改密码成功"));
        m_clock->advance(CarPasswordScreen::resultShownMs);
        QTRY_COMPARE(navigation->viewControllers().size(), 1);
    }
    // Whether or not the screen left early, the new password ends up in both the settings and
    // session memory.
    QTRY_COMPARE(SettingManager::sharedInstance().password(), newPassword);
    QCOMPARE(AppMemoryData::sharedInstance().password(), newPassword);
}

QUONDA_TEST(TestVEMCarModifyPassViewController)
#include "tst_VEMCarModifyPassViewController.moc"

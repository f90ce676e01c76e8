/*
 * Tests the login screen's history drop-down, with a fresh LoginFixture shown by init() and torn
 * down by cleanup() for each test. History entries are saved through LoginHistory and reach the
 * screen only after refreshSelectUserData(). openComboBox() counts the drop-down as open only when
 * it exists, has a height and reports showComboBox(). The tests cover the empty-history notice,
 * placement under the name field, the arrow image after each way of closing, what choosing a fleet
 * row switches, deleting rows, and placement while the form is raised.
 */
#include "session/login/ComboBoxView.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/util/FileUtility.h"
#include "platform/SecretStore.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Toast.h"
#include "session/login/LoginHistory.h"
#include "session/login/SelectBoxCell.h"
#include "session/login/VEMLogin.h"

#include "LoginFixture.h"
#include "TestRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The login history's drop-down, driven through the login screen's
// pull-down button as a user would.
class TestComboBoxView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void emptyHistoryOnlyShowsTheNotice();
    void opensAndClosesUnderTheNameField();
    void arrowTurnsDownWhenTheListCloses_data();
    void arrowTurnsDownWhenTheListCloses();
    void choosingAFleetRowSwitchesModeAndServer();
    void deletingRowsRedrawsTheList();
    void openedWhileRaisedSitsHigherAndMovesWithTheForm();

private:
    // The type is "0" for a vehicle entry and "1" for a fleet entry, as the fleet-row test relies
    // on.
    void remember(const QString &name, const QString &password, const QString &type);
    void pressPulldown() { QTest::mouseClick(f->login()->pulldownButton(), Qt::LeftButton); }
    ComboBoxView *openComboBox() const;

    std::unique_ptr<LoginFixture> f;
};

void TestComboBoxView::init()
{
    // A new fixture per test gives each test its own temporary folder, settings and window.
    f = std::make_unique<LoginFixture>();
    f->show();
}

void TestComboBoxView::cleanup()
{
    // The fixture's destructor closes the window and restores the globals before the next init().
    f.reset();
}

void TestComboBoxView::remember(const QString &name, const QString &password, const QString &type)
{
    LoginHistory::saveLoginInfo(name, password, type);
}

ComboBoxView *TestComboBoxView::openComboBox() const
{
    ComboBoxView *comboBox = f->login()->comboBox();
    // A closed drop-down can stay behind as a zero-size widget, so its existence alone does not
    // mean it is open.
    return comboBox && comboBox->height() != 0 && comboBox->showComboBox() ? comboBox : nullptr;
}

void TestComboBoxView::emptyHistoryOnlyShowsTheNotice()
{
    pressPulldown();
    Toast *notice = Toast::find(f->login());
    QVERIFY(notice);
    QCOMPARE(notice->text(), QStringLiteral("没有历史数据"));
    QVERIFY(!notice->isAtBottom());
    QVERIFY(!notice->isLoading());
    // With no history, no drop-down is created and the arrow keeps its closed image.
    QVERIFY(!f->login()->comboBox());
    QCOMPARE(f->login()->pulldownButton()->imageName(), QStringLiteral("user_select_1.png"));
}

void TestComboBoxView::opensAndClosesUnderTheNameField()
{
    remember(QStringLiteral("older"), QStringLiteral("p1"), QStringLiteral("0"));
    remember(QStringLiteral("newer"), QStringLiteral("p2"), QStringLiteral("1"));
    // The list is read when the screen appears or is refreshed (a refresh
    // toggles the drop-down twice: closed, it ends closed).
    f->login()->refreshSelectUserData();
    // The refresh toggles the drop-down twice, so the list is read while the drop-down stays
    // closed.
    QVERIFY(!openComboBox());
    pressPulldown();

    ComboBoxView *comboBox = openComboBox();
    QVERIFY(comboBox);
    const QLineEdit *field = f->login()->userNameField();
    const int fieldBottom = field->mapTo(f->login(), QPoint(0, field->height())).y();
    // 25 from the left and 5 below the name field, 263 wide and one 44-high row per entry: 2 × 44
    // = 88.
    QCOMPARE(comboBox->geometry(), QRect(25, fieldBottom + 5, 263, 2 * 44));
    QCOMPARE(comboBox->comboBoxTableView()->geometry(), QRect(0, 1, 263, 88));
    QVERIFY(comboBox->comboBoxTableView()->isVisible());
    const QList<SelectBoxCell *> cells = comboBox->cells();
    QCOMPARE(cells.size(), 2);
    // The newest entry is listed first.
    QCOMPARE(cells[0]->userNameText(), QStringLiteral("newer"));
    QCOMPARE(cells[1]->userNameText(), QStringLiteral("older"));
    QCOMPARE(cells[1]->geometry(), QRect(0, 44, 263, 44));
    QCOMPARE(f->login()->pulldownButton()->imageName(), QStringLiteral("user_select_2.png"));

    pressPulldown();
    QVERIFY(!openComboBox());
    // Closing shrinks the drop-down to zero size rather than deleting it.
    QCOMPARE(f->login()->comboBox()->size(), QSize(0, 0));
    QCOMPARE(f->login()->pulldownButton()->imageName(), QStringLiteral("user_select_1.png"));
    pressPulldown();
    QVERIFY(openComboBox());
}

void TestComboBoxView::arrowTurnsDownWhenTheListCloses_data()
{
    QTest::addColumn<QString>("closedBy");
    QTest::newRow("an entry chosen") << QStringLiteral("entry");
    QTest::newRow("a click on the background") << QStringLiteral("background");
    QTest::newRow("a click into the password field") << QStringLiteral("password");
    QTest::newRow("a click on the remember switch") << QStringLiteral("switch");
}

// However the list closes, the pull-down button's arrow points down again
// (▲ is "user_select_2.png", ▼ "user_select_1.png"), and the next press
// opens the list.
void TestComboBoxView::arrowTurnsDownWhenTheListCloses()
{
    QFETCH(QString, closedBy);
    remember(QStringLiteral("older"), QStringLiteral("p1"), QStringLiteral("0"));
    remember(QStringLiteral("newer"), QStringLiteral("p2"), QStringLiteral("0"));
    VEMLogin *login = f->login();
    login->refreshSelectUserData();
    pressPulldown();
    QVERIFY(openComboBox());
    QCOMPARE(login->pulldownButton()->imageName(), QStringLiteral("user_select_2.png"));
    // Kept so the switch row can check the click also toggled the switch.
    const bool remembering = login->rememberSwitch()->isChecked();

    if (closedBy == QLatin1String("entry")) {
        // (40, 20) lies inside the second 44-high row, the older entry.
        QTest::mouseClick(openComboBox()->cells().at(1), Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(login->userNameField()->text(), QStringLiteral("older"));
    } else if (closedBy == QLatin1String("background")) {
        QTest::mouseClick(login->backgroundButton(), Qt::LeftButton, {}, QPoint(300, 450));
    } else if (closedBy == QLatin1String("password")) {
        QTest::mouseClick(login->passwordField(), Qt::LeftButton);
        // The click still does what it does.
        QCOMPARE(login->window()->focusWidget(), login->passwordField());
    } else {
        QTest::mouseClick(login->rememberSwitch(), Qt::LeftButton, {}, QPoint(8, 12));
        // Besides closing the list, the click still toggles the switch.
        QCOMPARE(login->rememberSwitch()->isChecked(), !remembering);
    }
    QVERIFY(!openComboBox());
    QCOMPARE(login->pulldownButton()->imageName(), QStringLiteral("user_select_1.png"));

    pressPulldown();
    QVERIFY(openComboBox());
    QCOMPARE(login->pulldownButton()->imageName(), QStringLiteral("user_select_2.png"));
    pressPulldown();
    QVERIFY(!openComboBox());
    QCOMPARE(login->pulldownButton()->imageName(), QStringLiteral("user_select_1.png"));
}

void TestComboBoxView::choosingAFleetRowSwitchesModeAndServer()
{
    // The fleet entry is saved while the SOAP server is set and the vehicle entry after switching
    // back. Each entry should bring back the server that was set when it was saved.
    f->useDialect(FakeWebService::Dialect::Soap);
    const QString soapServer = SettingManager::sharedInstance().getUpdateServerAddress();
    remember(QStringLiteral("fleet"), QStringLiteral("f,pw"), QStringLiteral("1"));
    f->useDialect(FakeWebService::Dialect::Http);
    remember(QStringLiteral("car"), QStringLiteral("c-pw"), QStringLiteral("0"));
    f->login()->refreshSelectUserData();
    pressPulldown();
    ComboBoxView *comboBox = openComboBox();
    QVERIFY(comboBox);

    // Index 1, because the vehicle entry, saved later, is listed first.
    SelectBoxCell *fleetRow = comboBox->cells().at(1);
    QCOMPARE(fleetRow->userNameText(), QStringLiteral("fleet"));
    QTest::mouseClick(fleetRow, Qt::LeftButton, {}, QPoint(40, 20));

    VEMLogin *login = f->login();
    QCOMPARE(login->userNameField()->text(), QStringLiteral("fleet"));
    QCOMPARE(login->passwordField()->text(), QStringLiteral("f,pw"));
    QVERIFY(!login->isSingleUser());
    QVERIFY(!AppMemoryData::sharedInstance().isSingleUser());
    QCOMPARE(login->groupUserBox()->imageName(), QStringLiteral("user_select_box_on.png"));
    // Once a row is chosen, the drop-down collapses to zero size at a fixed spot and reports
    // closed.
    QCOMPARE(comboBox->geometry(), QRect(110, 129, 0, 0));
    QVERIFY(!comboBox->showComboBox());
    // The server settings follow the entry, on disk too.
    const QVariantMap stored
        = FileUtility::dictionaryFromDocumentPath(QLatin1String(SettingManager::kSettingFile)).value_or(QVariantMap());
    QCOMPARE(stored.value(QLatin1String(SettingManager::kSettingUpdateServerAddressKey)).toString(), soapServer);
    QCOMPARE(stored.value(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText)).toString(),
             QStringLiteral("C 组"));

    // Choosing the vehicle row switches back.
    pressPulldown();
    QVERIFY(openComboBox());
    QTest::mouseClick(openComboBox()->cells().at(0), Qt::LeftButton, {}, QPoint(40, 20));
    QVERIFY(login->isSingleUser());
    QCOMPARE(login->passwordField()->text(), QStringLiteral("c-pw"));
    // The vehicle row brings its own server text back as well.
    QCOMPARE(SettingManager::sharedInstance().getUpdateServerAddressText(), QStringLiteral("部标"));
}

void TestComboBoxView::deletingRowsRedrawsTheList()
{
    remember(QStringLiteral("first"), QStringLiteral("p1"), QStringLiteral("0"));
    remember(QStringLiteral("second"), QStringLiteral("p2"), QStringLiteral("0"));
    f->login()->refreshSelectUserData();
    pressPulldown();
    QVERIFY(openComboBox());

    // Deletes row 0, the newer entry "second".
    QTest::mouseClick(openComboBox()->cells().at(0)->deleteButton(), Qt::LeftButton);
    // Flushes deferred deletes, so the removed cells are gone before the list is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(openComboBox());
    QCOMPARE(openComboBox()->cells().size(), 1);
    QCOMPARE(openComboBox()->cells().at(0)->userNameText(), QStringLiteral("first"));
    QCOMPARE(LoginHistory::read().names(), QStringList { QStringLiteral("first") });
    // The deleted name's password is also removed from the secret store, keyed by name and server
    // address.
    QVERIFY(!SettingManager::secretStore().password(QStringLiteral("second"), f->fake().httpBaseUrl()));

    // Deleting the only name closes the drop-down and shows the notice.
    QTest::mouseClick(openComboBox()->cells().at(0)->deleteButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!openComboBox());
    QVERIFY(LoginHistory::read().isEmpty());
    QVERIFY(Toast::find(f->login()));
    QCOMPARE(Toast::find(f->login())->text(), QStringLiteral("没有历史数据"));
}

void TestComboBoxView::openedWhileRaisedSitsHigherAndMovesWithTheForm()
{
    remember(QStringLiteral("one"), QStringLiteral("p1"), QStringLiteral("0"));
    f->login()->refreshSelectUserData();
    VEMLogin *login = f->login();
    const int restY = login->formPanel()->y();
    const int shift = login->keyboardShift();
    // The form moves up 62 when the keyboard shows.
    QCOMPARE(shift, 62);

    login->keyboardWillShowOrHide(true);
    QCOMPARE(login->formPanel()->y(), restY - shift);
    pressPulldown();
    QVERIFY(openComboBox());
    const QLineEdit *field = login->userNameField();
    // Opened while raised, the drop-down still sits 5 below the name field's raised position.
    QCOMPARE(openComboBox()->y(), field->mapTo(login, QPoint(0, field->height())).y() + 5);

    const int openY = openComboBox()->y();
    login->keyboardWillShowOrHide(false);
    QCOMPARE(login->formPanel()->y(), restY);
    // When the keyboard hides, the open drop-down moves down with the form by the same shift;
    // opened at y 200, it ends at 262.
    QCOMPARE(openComboBox()->y(), openY + shift);
}

QUONDA_TEST(TestComboBoxView)
#include "tst_ComboBoxView.moc"

/*
 * Drives dialog keyboard handling end to end: each test opens an alert, an action sheet, a date
 * picker sheet or a hand-built dialog with DialogKeys installed over a fresh top-level window. It
 * then sends Return, Enter or Escape to that window and checks which button answered, what else
 * got the key and where the focus ended. init makes the window the KeyWindow and clears the
 * AlertPresenter history. cleanup closes any alert, sheet and picker sheet still open before the
 * window goes, so a failing test leaves no dialog for the next one. The data-driven tests pair a
 * button list or cancel title with a key and the expected answer.
 */
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/DatePickerSheet.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/KeyWindow.h"

#include "TestRegistry.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

// Keys are typed into the window, as a user types them: they reach whatever
// widget holds the window's focus.
class TestDialogKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void alertAnswersTheKeys_data();
    void alertAnswersTheKeys();
    void alertTakesTheKeysFromTheFormBeneath();
    void sheetClosesWithEscapeOnly_data();
    void sheetClosesWithEscapeOnly();
    void pickerSheetAnswersFromTheCalendarToo();
    void stackedDialogsCloseOneKeyAtATime();
    void fieldThatUsesReturnKeepsIt();
    void disabledButtonIsNotPressed();
    void companionGoingAwayHandsTheKeysBack();
    void openPickerClosesBeforeItsDialog_data();
    void openPickerClosesBeforeItsDialog();

private:
    // Keys go to the window handle rather than to a widget, so Qt delivers them to the window's
    // focus widget, just as a real key press would be delivered.
    void type(int key) { QTest::keyClick(m_window->windowHandle(), Qt::Key(key)); }
    void typeText(const QString &text)
    {
        // toLatin1 suits only the ASCII letters the tests type; a character outside Latin-1 would
        // arrive as a zero key.
        for (const QChar c : text)
            QTest::keyClick(m_window->windowHandle(), c.toLatin1());
    }

    // Widgets the tests create are parented to this window, so resetting it in cleanup destroys
    // them all.
    std::unique_ptr<QWidget> m_window;
};

void TestDialogKeys::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(320, 568);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The sheets below are opened with a null parent, so the window has to be registered here
    // before any dialog opens.
    KeyWindow::set(m_window.get());
    AlertPresenter::shared().clearHistory();
}

void TestDialogKeys::cleanup()
{
    AlertPresenter::shared().dismissAll();
    // Repeats until no sheet is current. It presses the cancel button when the sheet has one, else
    // the first option, because a sheet without a cancel title cannot be closed by Escape.
    while (ActionSheet *sheet = ActionSheet::current())
        sheet->press(sheet->cancelButtonIndex() >= 0 ? sheet->cancelButtonIndex() : 0);
    // Only one picker sheet is closed here; the tests never leave more than one open.
    if (DatePickerSheet *sheet = DatePickerSheet::current())
        sheet->cancel();
    m_window.reset();
}

void TestDialogKeys::alertAnswersTheKeys_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    const QStringList one { QStringLiteral("确定") };
    const QStringList confirm { QStringLiteral("取消"), QStringLiteral("确定") };
    const QStringList update { QStringLiteral("以后再说"), QStringLiteral("马上更新") };
    // The expected rule: with one button every key answers 0. Escape picks the 取消 button wherever
    // it sits, so it picks index 1 in the last row, and Return picks the last button. With no 取消,
    // Escape takes the first button.
    QTest::newRow("one button, Return") << one << int(Qt::Key_Return) << 0;
    QTest::newRow("one button, Escape") << one << int(Qt::Key_Escape) << 0;
    QTest::newRow("one button, keypad Enter") << one << int(Qt::Key_Enter) << 0;
    QTest::newRow("取消 and 确定, Return") << confirm << int(Qt::Key_Return) << 1;
    QTest::newRow("取消 and 确定, Escape") << confirm << int(Qt::Key_Escape) << 0;
    QTest::newRow("no 取消, Escape takes the first") << update << int(Qt::Key_Escape) << 0;
    QTest::newRow("no 取消, Return takes the last") << update << int(Qt::Key_Return) << 1;
    QTest::newRow("取消 last") << QStringList { QStringLiteral("重试"), QStringLiteral("取消") } << int(Qt::Key_Escape)
                               << 1;
}

void TestDialogKeys::alertAnswersTheKeys()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, key);
    QFETCH(int, answer);
    QList<int> answers;
    AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("确定要退出当前应用吗？"), buttons,
                                  [&](int index) { answers << index; });
    type(key);
    QCOMPARE(answers, QList<int> { answer });
    // Answering also closes the alert, so none is current afterwards.
    QVERIFY(!AlertPresenter::shared().current());
}

void TestDialogKeys::alertTakesTheKeysFromTheFormBeneath()
{
    // A form with a focused field stands beneath the alert, so the test can check that the alert
    // takes the keys away from it and later gives them back.
    auto *field = new QLineEdit(m_window.get());
    field->setGeometry(10, 10, 200, 30);
    field->show();
    field->setFocus();
    int returns = 0;
    connect(field, &QLineEdit::returnPressed, this, [&] { ++returns; });
    typeText(QStringLiteral("ab"));
    QCOMPARE(field->text(), QStringLiteral("ab"));

    QList<int> answers;
    AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("输入密码不能为空"),
                                  { QStringLiteral("好") }, [&](int index) { answers << index; });
    // While the alert is up, typed letters must not reach the field, and Return must answer the
    // alert without emitting the field's returnPressed.
    typeText(QStringLiteral("cd"));
    QCOMPARE(field->text(), QStringLiteral("ab"));
    type(Qt::Key_Return);
    QCOMPARE(answers, QList<int> { 0 });
    QCOMPARE(returns, 0);

    // The form has its keys back where the user left it.
    QCOMPARE(m_window->focusWidget(), field);
    typeText(QStringLiteral("e"));
    QCOMPARE(field->text(), QStringLiteral("abe"));
}

void TestDialogKeys::sheetClosesWithEscapeOnly_data()
{
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("answers");
    // The sheet shows two options, so an answer of 2 means the cancel button is indexed after
    // them. Return never chooses, and without a cancel title Escape does nothing.
    QTest::newRow("Escape is 取消") << QStringLiteral("取消") << int(Qt::Key_Escape) << QList<int> { 2 };
    QTest::newRow("Return chooses nothing") << QStringLiteral("取消") << int(Qt::Key_Return) << QList<int>();
    QTest::newRow("no cancel button") << QString() << int(Qt::Key_Escape) << QList<int>();
}

void TestDialogKeys::sheetClosesWithEscapeOnly()
{
    QFETCH(QString, cancel);
    QFETCH(int, key);
    QFETCH(QList<int>, answers);
    QList<int> answered;
    QPointer<ActionSheet> sheet = ActionSheet::showIn(nullptr, QStringLiteral("请选择车辆所在服务器"), cancel,
                                                      QString(), { QStringLiteral("部标"), QStringLiteral("C 组") },
                                                      [&](int index) { answered << index; });
    type(key);
    QCOMPARE(answered, answers);
    // A sheet counts as closed whether it was deleted, which nulls the QPointer, or only
    // dismissed. It must be closed exactly when an answer came.
    QCOMPARE(!sheet || sheet->isDismissed(), !answers.isEmpty());
    // A sheet the key left open is closed with its first option, which also records an answer
    // after the checks are done.
    if (sheet && !sheet->isDismissed())
        sheet->press(0);
}

void TestDialogKeys::pickerSheetAnswersFromTheCalendarToo()
{
    // The outer optional stays empty until the callback runs; an empty inner value means the sheet
    // was cancelled.
    std::optional<std::optional<QDateTime>> answer;
    const QDateTime initial(QDate(2026, 3, 14), QTime(9, 30));
    DatePickerSheet *sheet = DatePickerSheet::showIn(nullptr, DatePicker::Mode::Date, initial,
                                                     [&](std::optional<QDateTime> value) { answer = value; });
    // A click in the calendar takes the focus there; its keys still answer the sheet.
    QCalendarWidget *calendar = sheet->picker()->calendar();
    // This is the object name of the day grid inside QCalendarWidget; focusing it puts the keys
    // inside the calendar rather than on the sheet.
    QWidget *days = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    days->setFocus();
    // Right moves the calendar's selection one day forward. The following Return must still answer
    // the sheet, with that later day and the initial time kept.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Right);
    type(Qt::Key_Return);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QDateTime>(QDateTime(QDate(2026, 3, 15), QTime(9, 30))));

    answer.reset();
    // In time mode, Escape answers with an empty inner optional, which is the cancelled case.
    DatePickerSheet::showIn(nullptr, DatePicker::Mode::Time, initial,
                            [&](std::optional<QDateTime> value) { answer = value; });
    type(Qt::Key_Escape);
    QVERIFY(answer.has_value());
    QVERIFY(!answer->has_value());
}

void TestDialogKeys::stackedDialogsCloseOneKeyAtATime()
{
    QStringList closed;
    // The sheet has only a cancel and a destructive title, with no plain options.
    ActionSheet::showIn(nullptr, QString(), QStringLiteral("取消"), QStringLiteral("清空全部报警"), {},
                        [&](int) { closed << QStringLiteral("sheet"); });
    AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("照片存储失败"),
                                  { QStringLiteral("确定") }, [&](int) { closed << QStringLiteral("alert"); });
    // The alert opened last closes first, and the sheet beneath stays current until a second
    // Escape.
    type(Qt::Key_Escape);
    QCOMPARE(closed, QStringList { QStringLiteral("alert") });
    QVERIFY(ActionSheet::current());
    type(Qt::Key_Escape);
    QCOMPARE(closed, (QStringList { QStringLiteral("alert"), QStringLiteral("sheet") }));
}

void TestDialogKeys::fieldThatUsesReturnKeepsIt()
{
    // A dialog of its own making, with a multi-line field and a one-line one.
    auto *dialog = new QWidget(m_window.get());
    dialog->setGeometry(0, 0, 320, 300);
    auto *text = new QTextEdit(dialog);
    text->setGeometry(0, 0, 300, 100);
    auto *line = new QLineEdit(dialog);
    line->setGeometry(0, 110, 300, 30);
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setGeometry(0, 150, 90, 30);
    int pressed = 0;
    connect(ok, &QPushButton::clicked, this, [&] { ++pressed; });
    // The ok button is the Return button and no Escape button is given.
    DialogKeys::install(dialog, ok, nullptr);
    dialog->show();
    // Once shown, the dialog itself holds the focus, before any field has been clicked.
    QCOMPARE(m_window->focusWidget(), dialog);

    text->setFocus();
    typeText(QStringLiteral("a"));
    // A QTextEdit uses Return for a new line, so here the key stays in the field and ok is not
    // pressed.
    type(Qt::Key_Return);
    typeText(QStringLiteral("b"));
    QCOMPARE(text->toPlainText(), QStringLiteral("a\nb"));
    QCOMPARE(pressed, 0);

    line->setFocus();
    // A QLineEdit does not keep Return, so the dialog presses ok.
    type(Qt::Key_Return);
    QCOMPARE(pressed, 1);
}

void TestDialogKeys::disabledButtonIsNotPressed()
{
    auto *dialog = new QWidget(m_window.get());
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    int pressed = 0;
    connect(cancel, &QPushButton::clicked, this, [&] { ++pressed; });
    // Cancel is the Escape button here; while it is disabled, Escape must not press it.
    DialogKeys::install(dialog, nullptr, cancel);
    dialog->show();
    cancel->setEnabled(false);
    type(Qt::Key_Escape);
    QCOMPARE(pressed, 0);
    cancel->setEnabled(true);
    type(Qt::Key_Escape);
    QCOMPARE(pressed, 1);
}

// A picker beside a dialog holds the keys after a click in it; when it is put
// away they go back to the dialog, not to the next field of the window.
void TestDialogKeys::companionGoingAwayHandsTheKeysBack()
{
    auto *dialog = new QWidget(m_window.get());
    dialog->setGeometry(0, 0, 320, 200);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    int cancelled = 0;
    connect(cancel, &QPushButton::clicked, this, [&] { ++cancelled; });
    auto *picker = new QWidget(m_window.get());
    picker->setGeometry(0, 210, 320, 100);
    auto *day = new QLineEdit(picker);
    // Next in the window's chain after the picker.
    auto *beneath = new QLineEdit(m_window.get());
    beneath->setGeometry(0, 320, 320, 30);
    DialogKeys *keys = DialogKeys::install(dialog, nullptr, cancel);
    // Registering the picker as a companion ties its focus to the dialog even though it is not a
    // child of the dialog.
    keys->addCompanion(picker);
    dialog->show();
    picker->show();
    beneath->show();
    day->setFocus();
    QCOMPARE(m_window->focusWidget(), day);

    picker->hide();
    // Hiding the picker moves the focus to the dialog rather than on along the window's chain to
    // beneath.
    QCOMPARE(m_window->focusWidget(), dialog);
    type(Qt::Key_Escape);
    QCOMPARE(cancelled, 1);
    // The Escape pressed cancel, and none of the keys reached the field beneath.
    QVERIFY(beneath->text().isEmpty());
}

void TestDialogKeys::openPickerClosesBeforeItsDialog_data()
{
    QTest::addColumn<bool>("beside"); // a companion, not inside the dialog
    QTest::addColumn<bool>("keysInPicker"); // the user's last click was in the calendar
    QTest::addColumn<bool>("underAlert");
    QTest::newRow("a picker in the dialog") << false << false << false;
    QTest::newRow("a picker in the dialog, the keys in its calendar") << false << true << false;
    QTest::newRow("a picker beside the dialog") << true << false << false;
    QTest::newRow("a picker beside the dialog, the keys in its calendar") << true << true << false;
    QTest::newRow("an alert over the dialog and its picker") << true << true << true;
}

// The innermost thing open answers Escape first: an alert, then the open
// picker (put away by its own dismissal), then the dialog's 取消.
void TestDialogKeys::openPickerClosesBeforeItsDialog()
{
    QFETCH(bool, beside);
    QFETCH(bool, keysInPicker);
    QFETCH(bool, underAlert);
    auto *dialog = new QWidget(m_window.get());
    // A picker inside the dialog sits at y 40 and needs the taller 400 height; a picker beside the
    // dialog goes below it at y 210.
    dialog->setGeometry(0, 0, 320, beside ? 200 : 400);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    int cancelled = 0;
    connect(cancel, &QPushButton::clicked, this, [&] { ++cancelled; });
    DialogKeys *keys = DialogKeys::install(dialog, nullptr, cancel);
    auto *picker = new DatePicker(beside ? m_window.get() : dialog);
    picker->setMode(DatePicker::Mode::Date);
    picker->setGeometry(0, beside ? 210 : 40, 320, 260);
    int dismissed = 0;
    // The dismiss action is how the picker is put away, and the count shows how often Escape
    // reached it.
    picker->setDismissAction([&dismissed, picker] {
        ++dismissed;
        picker->hide();
    });
    if (beside)
        keys->addCompanion(picker);
    dialog->show();
    picker->show();
    QCOMPARE(m_window->focusWidget(), dialog);
    if (keysInPicker) {
        QWidget *days = picker->calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        // A click in the day grid moves the focus into the calendar, which is the case where the
        // user's last click was there.
        QTest::mouseClick(days, Qt::LeftButton, {}, days->rect().center());
        QCOMPARE(m_window->focusWidget(), days);
    }
    if (underAlert) {
        AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("开始时间不能大于结束时间"),
                                      { QStringLiteral("确定") });
        // The first Escape only closes the alert; the picker stays visible and is not dismissed.
        type(Qt::Key_Escape);
        QVERIFY(!AlertPresenter::shared().current());
        QVERIFY(picker->isVisible());
        QCOMPARE(dismissed, 0);
    }

    // With the picker open, Escape dismisses it and leaves the dialog's cancel unpressed.
    type(Qt::Key_Escape);
    QCOMPARE(dismissed, 1);
    QVERIFY(picker->isHidden());
    QCOMPARE(cancelled, 0);
    // The keys are the dialog's again.
    QWidget *focus = m_window->focusWidget();
    // The focus may land on the dialog itself or on any widget inside it.
    QVERIFY(focus == dialog || dialog->isAncestorOf(focus));
    // The picker is hidden now, so this Escape reaches cancel and the dismiss count stays at 1.
    type(Qt::Key_Escape);
    QCOMPARE(cancelled, 1);
    QCOMPARE(dismissed, 1);
}

QUONDA_TEST(TestDialogKeys)
#include "tst_DialogKeys.moc"

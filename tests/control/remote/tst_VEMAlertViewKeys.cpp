/*
 * Drives the remote-command dialog with keys sent to the window, as a user types them, through
 * RemoteFixture, whose host records every frame the tab writes. Escape closes the dialog without
 * writing anything. Return acts as OK and runs the same input checks. Return inside a multi-line
 * field only breaks the line. While the picture dialog is receiving, Return does nothing and only
 * Escape closes it.
 */
#include "RemoteTestSupport.h"
#include "TestRegistry.h"

#include <QPointer>

using namespace RemoteTest;

// The command dialog answers the keys of every desktop dialog: typed into
// the window, they reach the field the user is in, then the dialog.
class TestVEMAlertViewKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escapeCancelsAndSendsNothing();
    void returnIsOkWithItsChecks();
    void returnInAMultiLineFieldIsALineBreak();
    void receivingPictureDialogIsClosedOnlyByEscape();

private:
    // Keys go to the window handle rather than to a widget, so Qt's own focus handling decides
    // which field, and then which dialog, receives them.
    static void type(RemoteFixture &f, int key) { QTest::keyClick(f.window->windowHandle(), Qt::Key(key)); }
    static void typeText(RemoteFixture &f, const QString &text)
    {
        // toLatin1 limits typed text to Latin-1 characters, which is enough for the digits and
        // letters these tests type.
        for (const QChar c : text)
            QTest::keyClick(f.window->windowHandle(), c.toLatin1());
    }
};

void TestVEMAlertViewKeys::escapeCancelsAndSendsNothing()
{
    RemoteFixture f;
    f.tap(1, 0);
    // QPointer turns null once the dialog is destroyed, which is how these tests check that it
    // closed.
    QPointer<VEMAlertView> dialog = f.dialog();
    QVERIFY(dialog);
    f.form()->textField(1071)->setFocus();
    typeText(f, QStringLiteral("139"));
    type(f, Qt::Key_Escape);
    RemoteFixture::settle();
    QVERIFY(!dialog);
    QVERIFY(f.host->writes.isEmpty());
}

// Return counts as OK, so the phone check refuses ten digits exactly as a click on OK would.
void TestVEMAlertViewKeys::returnIsOkWithItsChecks()
{
    RemoteFixture f;
    f.tap(1, 0);
    QPointer<VEMAlertView> dialog = f.dialog();
    QLineEdit *phone = f.form()->textField(1071);
    phone->setFocus();
    typeText(f, QStringLiteral("1390000000"));
    AlertPresenter::shared().clearHistory();
    type(f, Qt::Key_Return);
    RemoteFixture::settle();
    // Ten digits: the dialog's own refusal, which Return closes in turn.
    QCOMPARE(alertsShown(), QStringList { QStringLiteral("错误/手机号格式不正确") });
    type(f, Qt::Key_Return);
    QVERIFY(!AlertPresenter::shared().current());
    QVERIFY(dialog);
    QCOMPARE(f.window->focusWidget(), phone);

    // One more digit makes the eleven-digit number 13900000000, which passes the check, so this
    // Return sends the frame and closes the dialog.
    typeText(f, QStringLiteral("0"));
    type(f, Qt::Key_Return);
    RemoteFixture::settle();
    QVERIFY(!dialog);
    QCOMPARE(int(f.lastWritten().messageId), 0x8400);
    // mid(1) skips the body's first byte, so the comparison covers only the number.
    QCOMPARE(f.lastWritten().body.mid(1), QByteArray("13900000000"));
}

void TestVEMAlertViewKeys::returnInAMultiLineFieldIsALineBreak()
{
    RemoteFixture f;
    f.tap(0, 4);
    QPlainTextEdit *text = f.form()->textView(1051);
    QVERIFY(text);
    text->setFocus();
    typeText(f, QStringLiteral("a"));
    type(f, Qt::Key_Return);
    typeText(f, QStringLiteral("b"));
    QCOMPARE(text->toPlainText(), QStringLiteral("a\nb"));
    QVERIFY(f.host->writes.isEmpty());
    QVERIFY(f.dialog());
}

void TestVEMAlertViewKeys::receivingPictureDialogIsClosedOnlyByEscape()
{
    RemoteFixture f;
    f.tap(0, 0);
    type(f, Qt::Key_Return);
    RemoteFixture::settle();
    QPointer<VEMAlertView> dialog = f.dialog();
    QVERIFY(dialog);
    // The first Return pressed OK on the picture form: it wrote the one picture frame and left the
    // dialog receiving, with OK disabled.
    QVERIFY(!dialog->okButton()->isEnabled());
    const qsizetype written = f.host->writes.size();
    QCOMPARE(written, 1);
    // OK is greyed out while the picture comes: Return asks for nothing more.
    type(f, Qt::Key_Return);
    QCOMPARE(f.host->writes.size(), written);
    type(f, Qt::Key_Escape);
    RemoteFixture::settle();
    QVERIFY(!dialog);
}

QUONDA_TEST(TestVEMAlertViewKeys)
#include "tst_VEMAlertViewKeys.moc"

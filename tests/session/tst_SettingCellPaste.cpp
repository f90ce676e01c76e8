/*
 * Checks that Ctrl+V pastes into a SettingCell's text view in two cases. In the first, clipboard
 * text is set in-process and must appear in the field. In the second, a child process runs on its
 * own X server where no program owns the clipboard, and the field must stay empty. That second
 * case runs only through pastesWhereNoProgramOwnsTheClipboard, which launches the child.
 */
#include "session/more/SettingCell.h"

#include "TestRegistry.h"
#include "X11Child.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

// The address editor's free-text field, pasted into as a desktop user does.
class TestSettingCellPaste : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pasteKeyInsertsTheClipboardText();
    void pastesWhereNoProgramOwnsTheClipboard();
    void pasteOnAnX11Desktop();
};

void TestSettingCellPaste::pasteKeyInsertsTheClipboardText()
{
    SettingCell cell;
    cell.resize(300, SettingCell::rowHeight);
    cell.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("http://10.0.0.1:8667"));
    QTest::keyClick(cell.valueTextView(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(cell.valueTextView()->toPlainText(), QStringLiteral("http://10.0.0.1:8667"));
    // Cleared so the text does not carry over into later tests.
    QGuiApplication::clipboard()->clear();
}

void TestSettingCellPaste::pastesWhereNoProgramOwnsTheClipboard()
{
    // Runs this class's pasteOnAnX11Desktop slot in a child process; a machine without an X server
    // skips, and any failure text fails the test.
    const X11Child::Outcome outcome
        = X11Child::run(QStringLiteral("TestSettingCellPaste"), QStringLiteral("pasteOnAnX11Desktop"));
    if (outcome.skipped)
        QSKIP("no Xvfb on this machine");
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
}

void TestSettingCellPaste::pasteOnAnX11Desktop()
{
    if (!X11Child::isChild())
        QSKIP("run by pastesWhereNoProgramOwnsTheClipboard in a child on its own X server");
    SettingCell cell;
    cell.resize(300, SettingCell::rowHeight);
    cell.show();
    // Waits for the window to be exposed so the key click reaches a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    cell.valueTextView()->setFocus();
    QTest::keyClick(cell.valueTextView(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(cell.valueTextView()->toPlainText().isEmpty());
}

QUONDA_TEST(TestSettingCellPaste)
#include "tst_SettingCellPaste.moc"

/*
 * Checks that PlainTextView pastes only plain text from keys, from its context menu and from its
 * own pastePlainText, takes nothing when read-only, and does nothing when the clipboard is empty.
 * Each test gets a fresh 300x100 view holding two characters with the cursor between them, so
 * inserted text shows up in the middle of the result. The empty-clipboard case needs a desktop
 * where no program owns the clipboard. For that, the parent test runs one test function in a child
 * process on its own X server through X11Child, and that function skips itself everywhere else.
 */
#include "platform/ui/PlainTextView.h"

#include "TestRegistry.h"
#include "X11Child.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace {
// Finds the paste entry by its object name and returns null when the menu has none, a case
// readOnlyFieldTakesNothing accepts.
QAction *pasteAction(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste"))
            return action;
    }
    return nullptr;
}

// Rich content on the clipboard, with a plain form that differs from it.
void putRichText()
{
    // The clipboard takes ownership of the mime data through setMimeData.
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>粗体</b><img src=\"x.png\">"));
    mime->setText(QStringLiteral("粗体"));
    QGuiApplication::clipboard()->setMimeData(mime);
}
} // namespace

class TestPlainTextView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pasteKeysInsertTheClipboardText_data();
    void pasteKeysInsertTheClipboardText();
    void contextMenuPastesTheClipboardText();
    void readOnlyFieldTakesNothing();
    void pastesWhereNoProgramOwnsTheClipboard();
    void pasteOnAnX11DesktopWithAnEmptyClipboard();

private:
    std::unique_ptr<PlainTextView> m_view;
};

void TestPlainTextView::init()
{
    // The X11 child leaves the clipboard to nobody, as a desktop may.
    if (!X11Child::isChild())
        QGuiApplication::clipboard()->clear();
    // The view is rebuilt for every test, so read-only state and pasted text do not carry over
    // from one test to the next.
    m_view = std::make_unique<PlainTextView>();
    m_view->resize(300, 100);
    m_view->show();
    m_view->setPlainText(QStringLiteral("前后"));
    QTextCursor cursor = m_view->textCursor();
    // Position 1 lies between the two characters, so pasted text lands between them.
    cursor.setPosition(1);
    m_view->setTextCursor(cursor);
}

void TestPlainTextView::cleanup()
{
    m_view.reset();
    if (!X11Child::isChild())
        QGuiApplication::clipboard()->clear();
}

void TestPlainTextView::pasteKeysInsertTheClipboardText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void TestPlainTextView::pasteKeysInsertTheClipboardText()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    putRichText();
    QTest::keyClick(m_view.get(), Qt::Key(key), modifiers);
    // The plain-text form set in putRichText comes in, not the HTML with its bold markup and
    // image.
    QCOMPARE(m_view->toPlainText(), QStringLiteral("前粗体后"));
    // Nothing but text came in.
    QCOMPARE(m_view->document()->toPlainText(), m_view->toPlainText());
    QVERIFY(!m_view->document()->toHtml().contains(QLatin1String("<img")));
}

void TestPlainTextView::contextMenuPastesTheClipboardText()
{
    // init cleared the clipboard, so the paste entry has to exist but be disabled.
    std::unique_ptr<QMenu> empty(m_view->createContextMenu());
    QVERIFY(pasteAction(empty.get()));
    QVERIFY(!pasteAction(empty.get())->isEnabled());

    QGuiApplication::clipboard()->setText(QStringLiteral("中间"));
    std::unique_ptr<QMenu> menu(m_view->createContextMenu());
    QAction *paste = pasteAction(menu.get());
    QVERIFY(paste->isEnabled());
    paste->trigger();
    QCOMPARE(m_view->toPlainText(), QStringLiteral("前中间后"));
}

void TestPlainTextView::readOnlyFieldTakesNothing()
{
    m_view->setReadOnly(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("中间"));
    // The key, the direct call and the menu are all tried on the read-only view, and the text must
    // stay unchanged.
    QTest::keyClick(m_view.get(), Qt::Key_V, Qt::ControlModifier);
    m_view->pastePlainText();
    std::unique_ptr<QMenu> menu(m_view->createContextMenu());
    // The menu passes if it has no paste entry or only a disabled one.
    QVERIFY(!pasteAction(menu.get()) || !pasteAction(menu.get())->isEnabled());
    QCOMPARE(m_view->toPlainText(), QStringLiteral("前后"));
}

void TestPlainTextView::pastesWhereNoProgramOwnsTheClipboard()
{
    // Reruns this class's child-only test in a separate process; the test is skipped when no Xvfb
    // is available, and the child's failure text becomes this test's message.
    const X11Child::Outcome outcome
        = X11Child::run(QStringLiteral("TestPlainTextView"), QStringLiteral("pasteOnAnX11DesktopWithAnEmptyClipboard"));
    if (outcome.skipped)
        QSKIP("no Xvfb on this machine");
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
}

void TestPlainTextView::pasteOnAnX11DesktopWithAnEmptyClipboard()
{
    if (!X11Child::isChild())
        QSKIP("run by pastesWhereNoProgramOwnsTheClipboard in a child on its own X server");
    // Waits for the window to be exposed and focused so the key and mouse events reach the view as
    // they would on a desktop.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->activateWindow();
    m_view->setFocus();
    // Every way a desktop user pastes, with nothing on the clipboard.
    QTest::keyClick(m_view.get(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(m_view.get(), Qt::Key_Insert, Qt::ShiftModifier);
    // On X11, a middle click pastes the primary selection.
    QTest::mouseClick(m_view->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    std::unique_ptr<QMenu> menu(m_view->createContextMenu());
    // The menu may have no paste entry here, so it is triggered only if found.
    if (QAction *paste = pasteAction(menu.get()))
        paste->trigger();
    m_view->pastePlainText();
    // After every attempt on the empty clipboard, the text must still be the original two
    // characters.
    QCOMPARE(m_view->toPlainText(), QStringLiteral("前后"));
}

QUONDA_TEST(TestPlainTextView)
#include "tst_PlainTextView.moc"

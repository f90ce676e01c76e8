/*
 * Sends every paste path of a QPlainTextEdit through pastePlainText(), which reads only the
 * clipboard's text. Drops insert only a text payload.
 */
#include "platform/ui/PlainTextView.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {
// The name Qt gives the paste action of a text field's standard menu.
const QString pasteActionName = QStringLiteral("edit-paste");
} // namespace

PlainTextView::PlainTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{ }

void PlainTextView::pastePlainText(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty())
        insertPlainText(text);
}

QMenu *PlainTextView::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    // The standard paste action's own connection is cut and replaced. The action is enabled only
    // for a writable field while the clipboard holds text.
    for (QAction *action : menu->actions()) {
        if (action->objectName() != pasteActionName)
            continue;
        action->disconnect();
        action->setEnabled(!isReadOnly() && !QGuiApplication::clipboard()->text().isEmpty());
        connect(action, &QAction::triggered, this, [this] { pastePlainText(); });
    }
    return menu;
}

void PlainTextView::keyPressEvent(QKeyEvent *event)
{
    // This matches whatever keys the platform binds to paste, not one fixed combination.
    if (event == QKeySequence::Paste) {
        pastePlainText();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PlainTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    // The menu deletes itself once closed, since each right click builds a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool PlainTextView::pastesSelection(const QMouseEvent *event) const
{
    return event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection();
}

void PlainTextView::mousePressEvent(QMouseEvent *event)
{
    // The middle press is swallowed so the base class does nothing with it; the paste happens on
    // release.
    if (pastesSelection(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void PlainTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (pastesSelection(event)) {
        // The cursor moves to the release point first, so the selection lands where the button was
        // let go.
        setTextCursor(cursorForPosition(event->position().toPoint()));
        pastePlainText(QClipboard::Selection);
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

bool PlainTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void PlainTextView::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        insertPlainText(source->text());
}

#pragma once

#include <QClipboard>
#include <QPlainTextEdit>

class QMenu;

// A multi-line text field that pastes plain text, read with
// QClipboard::text(). Qt's own paste asks the clipboard for its MIME data
// first, and under X11 with a clipboard that no program owns that reads an
// object that is not there and takes the application down; the clipboard's
// text is safe to read there. Every way of pasting comes through here: the
// paste keys, the context menu's paste and the middle button's paste of the
// selection; a drop inserts the dragged text, plain.
class PlainTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PlainTextView(QWidget *parent = nullptr);

    // Inserts the text of the clipboard (or of the selection) at the cursor,
    // unless the field is read-only.
    void pastePlainText(QClipboard::Mode mode = QClipboard::Clipboard);
    // The standard context menu with its paste action taken over.
    QMenu *createContextMenu();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool pastesSelection(const QMouseEvent *event) const;
};

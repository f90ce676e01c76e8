/*
 * Builds the search bar from a line edit and a cancel button placed by hand. layoutChildren
 * centres both vertically at a fixed height, and the field gives up room for the button only while
 * m_showsCancel is set. The field's textEdited signal is forwarded as textDidChange, so setText
 * reports nothing, and an event filter turns the field's focus-in into textDidBeginEditing.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/SystemFont.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace {
constexpr int margin = 8;
constexpr int fieldHeight = 28;
constexpr int cancelWidth = 50;
const QColor barColor(0xC9, 0xC9, 0xCE);
} // namespace

SearchBar::SearchBar(QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_cancel(new ImageButton(QStringLiteral("Cancel"), this))
{
    m_field->setFont(SystemFont::ofSize(14));
    m_field->setClearButtonEnabled(true);
    // Editing starts with a touch, never because the window came up.
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; border-radius: 5px; "
                                          "padding: 0 6px; }"));
    m_field->installEventFilter(this);
    // textEdited fires for user typing only, unlike textChanged, which also fires on setText.
    connect(m_field, &QLineEdit::textEdited, this, &SearchBar::textDidChange);

    m_cancel->setFont(SystemFont::ofSize(15));
    m_cancel->setTitleColor(QColor(0x00, 0x7A, 0xFF));
    m_cancel->setTitleColor(QColor(0x00, 0x7A, 0xFF, 0x60), ImageButton::State::Highlighted);
    m_cancel->hide();
    connect(m_cancel, &ImageButton::clicked, this, &SearchBar::cancelButtonClicked);
}

QString SearchBar::text() const
{
    return m_field->text();
}

void SearchBar::setText(const QString &text)
{
    m_field->setText(text);
}

void SearchBar::setPlaceholder(const QString &text)
{
    m_field->setPlaceholderText(text);
}

void SearchBar::setShowsCancelButton(bool shows)
{
    m_showsCancel = shows;
    m_cancel->setVisible(shows);
    // The field's width depends on m_showsCancel, so the layout must be redone at once.
    layoutChildren();
}

void SearchBar::resignFirstResponder()
{
    m_field->clearFocus();
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn)
        Q_EMIT textDidBeginEditing();
    // The focus event is passed on, not consumed, so the field still takes focus as usual.
    return QWidget::eventFilter(watched, event);
}

void SearchBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), barColor);
    painter.setPen(QColor(0xB0, 0xB0, 0xB5));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void SearchBar::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void SearchBar::layoutChildren()
{
    // With a 44-high bar, the top is (44 − 28) / 2 = 8.
    const int top = (height() - fieldHeight) / 2;
    const int cancelRoom = m_showsCancel ? cancelWidth + margin / 2 : 0;
    m_field->setGeometry(margin, top, qMax(0, width() - 2 * margin - cancelRoom), fieldHeight);
    // The button is placed at the right end even while hidden, so showing it only needs the field
    // to shrink. For a 320-wide bar with cancel shown, the field spans 8 to 258 (width 320 − 16 −
    // 54 = 250), and the button starts at 320 − 4 − 50 = 266.
    m_cancel->setGeometry(width() - margin / 2 - cancelWidth, top, cancelWidth, fieldHeight);
}

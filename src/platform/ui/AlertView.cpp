/*
 * Builds one centred alert card on a ModalPanel: the title and message as wrapped plain-text
 * labels, then buttons, the last of several in bold. Return and Escape are mapped through
 * setKeyButtons. layoutCard derives the card's height from its contents and centres it in the
 * panel.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>

namespace {
constexpr int padding = 16;
constexpr int buttonHeight = 44;

// Empty text gives a hidden label; layoutCard leaves it out by testing the same emptiness.
QLabel *makeLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    label->setText(text);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    label->setPalette(pal);
    label->setVisible(!text.isEmpty());
    return label;
}
} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QStringList &buttons,
                     std::function<void(int)> onButton, QWidget *host)
    : ModalPanel(host)
    , m_title(title)
    , m_message(message)
    , m_titleLabel(makeLabel(title, SystemFont::boldOfSize(17), card()))
    , m_messageLabel(makeLabel(message, SystemFont::ofSize(14), card()))
{
    setButtons(buttons, std::move(onButton), [this](int) { return card(); });
    for (int i = 0; i < buttons.size(); ++i) {
        ImageButton *answer = button(i);
        // The last of several buttons is the one the alert proposes.
        answer->setFont(i == buttons.size() - 1 && buttons.size() > 1 ? SystemFont::boldOfSize(16)
                                                                      : SystemFont::ofSize(16));
        answer->setTitleColor(QColor(0x00, 0x7A, 0xFF));
        answer->setBackgroundColor(Qt::white);
        answer->setCornerRadius(6);
    }
    // As on the phone, the first of several buttons is the alert's cancel
    // unless one says so itself, and the last is the one it proposes.
    const int cancel = buttons.size() > 1 && buttons.contains(QStringLiteral("取消"))
        ? int(buttons.indexOf(QStringLiteral("取消")))
        : 0;
    // Examples: {"取消", "删除"} gives Return 1 and Escape 0; {"好", "取消", "删除"} gives Return 2 and
    // Escape 1; a single {"确定"} gives 0 for both keys.
    setKeyButtons(int(buttons.size()) - 1, cancel);
}

void AlertView::layoutCard()
{
    const int inner = cardWidth - 2 * padding;
    int y = padding;
    if (!m_title.isEmpty()) {
        const int h = m_titleLabel->heightForWidth(inner);
        m_titleLabel->setGeometry(padding, y, inner, h);
        y += h + 6;
    }
    if (!m_message.isEmpty()) {
        // A long message is cut at half the screen rather than pushing the buttons off it.
        const int h = qMin(m_messageLabel->heightForWidth(inner), qMax(60, height() / 2));
        m_messageLabel->setGeometry(padding, y, inner, h);
        y += h + 6;
    }
    y += 6;
    const int count = int(buttonTitles().size());
    if (count == 2) {
        // Two buttons share a row: w = (270 − 24) / 2 = 123, placed at x 8 and 139, so 8 + 123 + 8
        // + 123 + 8 = 270.
        const int w = (cardWidth - 3 * 8) / 2;
        button(0)->setGeometry(8, y, w, buttonHeight);
        button(1)->setGeometry(16 + w, y, w, buttonHeight);
        y += buttonHeight + 8;
    } else {
        for (int i = 0; i < count; ++i) {
            // Any other count stacks the buttons at full width, 270 − 16 = 254.
            button(i)->setGeometry(8, y, cardWidth - 16, buttonHeight);
            y += buttonHeight + 6;
        }
        y += count > 0 ? 2 : 0;
    }
    // The card is centred both ways; qMax(0, …) keeps its top on screen when it is taller than the
    // panel.
    card()->setGeometry((width() - cardWidth) / 2, qMax(0, (height() - y) / 2), cardWidth, y);
}

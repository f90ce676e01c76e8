/*
 * Builds a sheet of choices on a ModalPanel. The constructor orders the titles (destructive first,
 * then the others, then cancel), records the destructive and cancel indexes and hands the titles
 * to setButtons: the cancel button goes on the card, every other button into a scrollable list.
 * showIn creates and presents a sheet, adds it to a file-wide list of open sheets and slides its
 * card up from the bottom edge; current() prunes that list and returns the newest entry left.
 * layoutCard stacks the title and choices in the list, caps the list's height so the cancel button
 * still fits below it, and pins the card to the bottom.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace {
// Margin between the panel's sides and the list or cancel button, used above and below the card's
// contents as well.
constexpr int sideGap = 8;
constexpr int buttonHeight = 44;

// Shared by every sheet. The entries are QPointers, so a destroyed sheet reads as null and
// current() can drop it without the sheet removing itself.
QList<QPointer<ActionSheet>> &openSheets()
{
    static QList<QPointer<ActionSheet>> sheets;
    return sheets;
}
} // namespace

ActionSheet::ActionSheet(const QString &title, const QString &cancelTitle, const QString &destructiveTitle,
                         const QStringList &otherTitles, std::function<void(int)> onButton, QWidget *host)
    : ModalPanel(host)
    , m_title(title)
    , m_choices(new QScrollArea(card()))
    , m_choiceList(new QWidget)
    , m_titleLabel(new QLabel(m_choiceList))
{
    m_choices->setFrameShape(QFrame::NoFrame);
    m_choices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list keeps the size layoutCard gives it, so choices taller than the viewport scroll
    // instead of being squeezed to fit.
    m_choices->setWidgetResizable(false);
    m_choices->viewport()->setAutoFillBackground(false);
    m_choiceList->setAutoFillBackground(false);
    m_choices->setWidget(m_choiceList);
    QStringList titles;
    // Example: destructive "删除", others {"A", "B"} and cancel "取消" give indexes 0 to 3, with
    // m_destructiveIndex 0 and m_cancelIndex 3. With both titles empty, both indexes stay -1.
    if (!destructiveTitle.isEmpty()) {
        m_destructiveIndex = int(titles.size());
        titles << destructiveTitle;
    }
    titles << otherTitles;
    if (!cancelTitle.isEmpty()) {
        m_cancelIndex = int(titles.size());
        titles << cancelTitle;
    }
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(SystemFont::ofSize(13));
    QPalette pal = m_titleLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(0x70, 0x70, 0x70));
    m_titleLabel->setPalette(pal);
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!title.isEmpty());
    // Because the cancel button sits on the card outside the scroll area, it stays in view however
    // far the choices scroll.
    setButtons(titles, std::move(onButton), [this](int i) { return i == m_cancelIndex ? card() : m_choiceList; });
    for (int i = 0; i < titles.size(); ++i) {
        ImageButton *choice = button(i);
        // An index of -1 never equals a loop index, so a sheet without a cancel or destructive
        // button styles all its buttons alike.
        choice->setFont(i == m_cancelIndex ? SystemFont::boldOfSize(18) : SystemFont::ofSize(18));
        choice->setTitleColor(i == m_destructiveIndex ? QColor(0xE0, 0x20, 0x20) : QColor(0x00, 0x7A, 0xFF));
        choice->setBackgroundColor(Qt::white);
        choice->setCornerRadius(8);
    }
    card()->setProperty("cornerRadius", 0);
    // A sheet proposes no choice: Return does nothing, Escape is its cancel.
    setKeyButtons(-1, m_cancelIndex);
}

ActionSheet *ActionSheet::showIn(QWidget *host, const QString &title, const QString &cancelTitle,
                                 const QString &destructiveTitle, const QStringList &otherTitles,
                                 std::function<void(int)> onButton)
{
    auto *sheet = new ActionSheet(title, cancelTitle, destructiveTitle, otherTitles, std::move(onButton),
                                  host ? host : KeyWindow::get());
    // The sheet is listed before it is presented, so current() already finds it while it rises.
    openSheets().append(sheet);
    sheet->present();
    // Rises from the bottom edge.
    QPointer<ActionSheet> guard(sheet);
    // The card's y after present() is where the animation ends, and the panel's height (just below
    // its bottom edge) is where it starts. Example: height 800 and finalY 500 give y 800 at p 0,
    // 650 at p 0.5 and 500 at p 1.
    const int finalY = sheet->card()->y();
    TimedAnimation::run(sheet, 250, [guard, finalY](qreal p) {
        // The sheet may be destroyed before the 250 ms run ends; the QPointer check skips the move
        // once it is gone.
        if (guard)
            guard->card()->move(0, qRound(guard->height() + (finalY - guard->height()) * p));
    });
    return sheet;
}

ActionSheet *ActionSheet::current()
{
    QList<QPointer<ActionSheet>> &sheets = openSheets();
    // Destroyed and dismissed sheets are dropped here, so the list shrinks whenever current() is
    // asked.
    sheets.removeIf([](const QPointer<ActionSheet> &sheet) { return !sheet || sheet->isDismissed(); });
    return sheets.isEmpty() ? nullptr : sheets.last().data();
}

void ActionSheet::layoutCard()
{
    const int w = width() - 2 * sideGap;
    int y = 0;
    // The title label lives in the scrolled list, so it scrolls with the choices. It is tested by
    // the same emptiness as its visibility in the constructor.
    if (!m_title.isEmpty()) {
        // Wrapped title height at the list width, plus 8 of padding; a 4-pixel gap follows, as
        // after each button.
        const int h = m_titleLabel->heightForWidth(w) + 8;
        m_titleLabel->setGeometry(0, y, w, h);
        y += h + 4;
    }
    for (int i = 0; i < buttonTitles().size(); ++i) {
        // The cancel button is placed on the card below the list, not in it.
        if (i == m_cancelIndex)
            continue;
        button(i)->setGeometry(0, y, w, buttonHeight);
        y += buttonHeight + 4;
    }
    m_choiceList->resize(w, y);
    // The cancel button stands apart at the bottom; choices that do not fit
    // above it scroll.
    const int cancelRoom = m_cancelIndex >= 0 ? buttonHeight + 12 : 0;
    // Example: content y 300 and panel height 600 with a cancel button give a room of 600 − 56 −
    // 16 − 20 = 508, so the list is 300 high and nothing scrolls. At height 200 the room is 108,
    // so the list is 108 high and scrolls. The buttonHeight floor keeps at least one row visible
    // in tiny panels.
    const int listHeight = qMin(y, qMax(buttonHeight, height() - cancelRoom - 2 * sideGap - 20));
    m_choices->setGeometry(sideGap, sideGap, w, listHeight);
    // Example with listHeight 300 and a cancel button: 8 + 300 + 8 + 44 + 8 = 368, so the card
    // starts at height − 368.
    int cardHeight = sideGap + listHeight;
    if (m_cancelIndex >= 0) {
        cardHeight += 8;
        button(m_cancelIndex)->setGeometry(sideGap, cardHeight, w, buttonHeight);
        cardHeight += buttonHeight;
    }
    cardHeight += sideGap;
    // The card spans the full width with its bottom on the panel's bottom; its y here is the
    // finalY that showIn's animation moves towards.
    card()->setGeometry(0, height() - cardHeight, width(), cardHeight);
}

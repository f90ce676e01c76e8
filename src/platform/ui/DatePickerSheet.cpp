/*
 * Puts a DatePicker under a toolbar of "取消" and "确定" on a card pinned to the bottom. The answer
 * wrapper turns button 1 into the picker's current value and any other index into nullopt before
 * calling the callback. Return maps to "确定" and Escape to "取消". showIn keeps only the last sheet
 * shown in a file-wide pointer, which current() reports until that sheet is dismissed or
 * destroyed.
 */
#include "platform/ui/DatePickerSheet.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/SystemFont.h"

#include <QPointer>

namespace {
constexpr int toolbarHeight = 44;
constexpr int pickerHeight = 260;

QPointer<DatePickerSheet> &shownSheet()
{
    static QPointer<DatePickerSheet> sheet;
    return sheet;
}
} // namespace

DatePickerSheet::DatePickerSheet(DatePicker::Mode mode, const QDateTime &initial, Callback callback, QWidget *host)
    : ModalPanel(host)
    , m_picker(new DatePicker(card()))
{
    card()->setProperty("cornerRadius", 0);
    m_picker->setMode(mode);
    m_picker->setDate(initial);
    auto answer = [this, callback = std::move(callback)](int index) {
        if (callback)
            callback(index == 1 ? std::optional<QDateTime>(m_picker->date()) : std::nullopt);
    };
    setButtons({ QStringLiteral("取消"), QStringLiteral("确定") }, answer, [this](int) { return card(); });
    for (int i = 0; i < 2; ++i) {
        button(i)->setFont(SystemFont::boldOfSize(16));
        button(i)->setTitleColor(QColor(0x00, 0x7A, 0xFF));
    }
    setKeyButtons(1, 0);
}

DatePickerSheet *DatePickerSheet::showIn(QWidget *host, DatePicker::Mode mode, const QDateTime &initial,
                                         Callback callback)
{
    auto *sheet = new DatePickerSheet(mode, initial, std::move(callback), host ? host : KeyWindow::get());
    shownSheet() = sheet;
    sheet->present();
    return sheet;
}

DatePickerSheet *DatePickerSheet::current()
{
    DatePickerSheet *sheet = shownSheet();
    return sheet && !sheet->isDismissed() ? sheet : nullptr;
}

void DatePickerSheet::layoutCard()
{
    // Example: height 800 gives a 304-pixel card at y 496; height 200 gives a 200-pixel card with
    // a 156-pixel picker.
    const int h = qMin(height(), toolbarHeight + pickerHeight);
    card()->setGeometry(0, height() - h, width(), h);
    button(0)->setGeometry(0, 0, 80, toolbarHeight);
    button(1)->setGeometry(width() - 80, 0, 80, toolbarHeight);
    m_picker->setGeometry(0, toolbarHeight, width(), h - toolbarHeight);
}

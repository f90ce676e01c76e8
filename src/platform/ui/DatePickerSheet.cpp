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

ImageButton *toolbarButton(const QString &title, QWidget *parent)
{
    auto *button = new ImageButton(title, parent);
    button->setFont(SystemFont::boldOfSize(16));
    button->setTitleColor(QColor(0x00, 0x7A, 0xFF));
    return button;
}
} // namespace

DatePickerSheet::DatePickerSheet(DatePicker::Mode mode, const QDateTime &initial, Callback callback, QWidget *host)
    : ModalPanel(host)
    , m_picker(new DatePicker(card()))
    , m_cancel(toolbarButton(QStringLiteral("取消"), card()))
    , m_done(toolbarButton(QStringLiteral("确定"), card()))
    , m_callback(std::move(callback))
{
    card()->setProperty("cornerRadius", 0);
    m_picker->setMode(mode);
    m_picker->setDate(initial);
    connect(m_cancel, &ImageButton::clicked, this, &DatePickerSheet::cancel);
    connect(m_done, &ImageButton::clicked, this, &DatePickerSheet::confirm);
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

void DatePickerSheet::confirm()
{
    finish(m_picker->date());
}

void DatePickerSheet::cancel()
{
    finish(std::nullopt);
}

void DatePickerSheet::finish(std::optional<QDateTime> value)
{
    if (isDismissed())
        return;
    dismiss();
    if (m_callback)
        m_callback(value);
}

void DatePickerSheet::layoutCard()
{
    const int h = qMin(height(), toolbarHeight + pickerHeight);
    card()->setGeometry(0, height() - h, width(), h);
    m_cancel->setGeometry(0, 0, 80, toolbarHeight);
    m_done->setGeometry(width() - 80, 0, 80, toolbarHeight);
    m_picker->setGeometry(0, toolbarHeight, width(), h - toolbarHeight);
}

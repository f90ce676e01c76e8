#pragma once

#include "platform/ui/DatePicker.h"
#include "platform/ui/ModalPanel.h"

#include <functional>
#include <optional>

// A picker that rises from the bottom of the window with "取消" and "确定";
// the callback gets the picked value, or nothing when cancelled.
class DatePickerSheet : public ModalPanel
{
    Q_OBJECT
public:
    using Callback = std::function<void(std::optional<QDateTime>)>;

    DatePickerSheet(DatePicker::Mode mode, const QDateTime &initial, Callback callback, QWidget *host);

    // host null: the key window.
    static DatePickerSheet *showIn(QWidget *host, DatePicker::Mode mode, const QDateTime &initial, Callback callback);
    // The sheet on show, else null.
    static DatePickerSheet *current();

    DatePicker *picker() const { return m_picker; }
    // The buttons "取消" (index 0) and "确定" (index 1).
    void confirm() { press(1); }
    void cancel() { press(0); }

protected:
    void layoutCard() override;

private:
    DatePicker *m_picker;
};

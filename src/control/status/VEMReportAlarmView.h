#pragma once

#include "platform/ui/Screen.h"

#include <QByteArray>

class QPlainTextEdit;

// The alarm text of a position record: one line per alarm bit set, in the
// order the link evaluates them; the phone vibrates when there is any. Nothing
// in the application opens it.
class VEMReportAlarmView : public Screen
{
    Q_OBJECT
public:
    explicit VEMReportAlarmView(QWidget *parent = nullptr);

    // A whole unescaped position frame (0x0201 layout). Until one is given it
    // holds an empty position answer of terminal "000000000000".
    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

    void viewDidLoad() override;
    void refreshVEMReportAlarmView();
    // The text of the record's alarm bits, each line ending in a line break;
    // empty when none is set or the body holds no alarm word.
    static QString alarmText(const QByteArray &frame);

    QPlainTextEdit *alarmTextView() const { return m_alarmTextView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QByteArray m_data;
    QPlainTextEdit *m_alarmTextView = nullptr;
};

/*
 * Shows the alarm lines of the position frame held in m_data in a read-only text view:
 * refreshVEMReportAlarmView loads the view if needed, turns the frame into text with alarmText,
 * vibrates when there is any, and sets it.
 */
#include "control/status/VEMReportAlarmView.h"

#include "core/entities/Alarm.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "core/terminal/TerminalFrame.h"
#include "platform/Haptics.h"
#include "platform/ui/SystemFont.h"

#include <QPlainTextEdit>

VEMReportAlarmView::VEMReportAlarmView(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMReportAlarmView"));
    // The builder hands out the escaped frame; the screen reads frames as received.
    QByteArray frame
        = DataBuilder::buildDefaultPositionInformationResponseWithTerminalID(QStringLiteral("000000000000"))
              .value_or(QByteArray());
    // dealByte7D is applied to the builder's output before storing; a failed build leaves an empty
    // frame, which yields no text.
    ByteUtility::dealByte7D(frame);
    m_data = frame;
}

void VEMReportAlarmView::viewDidLoad()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    m_alarmTextView = new QPlainTextEdit(this);
    m_alarmTextView->setReadOnly(true);
    m_alarmTextView->setFont(SystemFont::ofSize(15));
    resizeEvent(nullptr);
}

QString VEMReportAlarmView::alarmText(const QByteArray &frame)
{
    const std::optional<TerminalFrame> parsed = TerminalFrame::fromBytes(frame);
    // The alarm word follows the reply flow number; a body too short to hold it has none.
    const std::optional<quint32> alarmWord = parsed ? parsed->bodyU32(2) : std::nullopt;
    if (!alarmWord)
        return QString();
    return Alarm::alarmWordText(*alarmWord, QLatin1Char('\n'));
}

void VEMReportAlarmView::refreshVEMReportAlarmView()
{
    // Loading first means m_alarmTextView exists before its text is set.
    loadViewIfNeeded();
    const QString text = alarmText(m_data);
    if (!text.isEmpty())
        Haptics::vibrate();
    m_alarmTextView->setPlainText(text);
}

void VEMReportAlarmView::resizeEvent(QResizeEvent *)
{
    // The text view fills the whole screen.
    if (m_alarmTextView)
        m_alarmTextView->setGeometry(rect());
}

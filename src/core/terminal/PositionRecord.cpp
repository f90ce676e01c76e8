#include "core/terminal/PositionRecord.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"

#include <QtEndian>

#include <algorithm>

std::optional<PositionRecord> PositionRecord::fromFrame(const TerminalFrame &frame)
{
    return fromRecord(frame.body());
}

std::optional<PositionRecord> PositionRecord::fromRecord(QByteArrayView record)
{
    if (record.size() < Size)
        return std::nullopt;
    auto position = fromReport(record.sliced(2));
    position->m_replyFlowNumber = qFromBigEndian<quint16>(record.data());
    return position;
}

std::optional<PositionRecord> PositionRecord::fromReport(QByteArrayView report)
{
    if (report.size() < ReportSize)
        return std::nullopt;
    const char *p = report.data();
    PositionRecord position;
    position.m_alarmWord = qFromBigEndian<quint32>(p);
    position.m_statusWord = qFromBigEndian<quint32>(p + 4);
    position.m_latitude = qFromBigEndian<quint32>(p + 8);
    position.m_longitude = qFromBigEndian<quint32>(p + 12);
    position.m_altitude = qFromBigEndian<quint16>(p + 16);
    position.m_speed = qFromBigEndian<quint16>(p + 18);
    position.m_direction = qFromBigEndian<quint16>(p + 20);
    std::copy_n(p + 22, 6, position.m_time.begin());
    return position;
}

QString PositionRecord::timeDigits() const
{
    return ByteUtility::BCDToTerminalIDString(QByteArrayView(m_time.data(), m_time.size()));
}

QString PositionRecord::timeText() const
{
    const QString digits = timeDigits();
    // A nibble above 9 writes two characters, so the pairs are taken from the
    // text as it is, the way the screens always read it.
    return QStringLiteral("20%1-%2-%3 %4:%5:%6")
        .arg(digits.mid(0, 2), digits.mid(2, 2), digits.mid(4, 2), digits.mid(6, 2), digits.mid(8, 2),
             digits.mid(10, 2));
}

bool PositionRecord::timeIsZero() const
{
    return std::all_of(m_time.begin(), m_time.end(), [](char c) { return c == 0; });
}

QList<PositionRecord::AlarmBit> PositionRecord::activeAlarms() const
{
    QList<AlarmBit> active;
    for (const AlarmBit bit : EvaluatedAlarms) {
        if (hasAlarm(bit))
            active.append(bit);
    }
    return active;
}

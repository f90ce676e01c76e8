#include "core/terminal/PositionRecord.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"

#include <QtEndian>

#include <algorithm>

std::optional<PositionRecord> PositionRecord::fromFrame(const TerminalFrame &frame)
{
    return fromRecord(frame.body());
}

// The record is filled where the caller keeps it: a record assembled field by
// field and then copied whole stalls on every read of a position report.
std::optional<PositionRecord> PositionRecord::fromRecord(QByteArrayView record)
{
    std::optional<PositionRecord> position;
    if (record.size() < Size)
        return position;
    position.emplace(PositionRecord());
    position->m_replyFlowNumber = qFromBigEndian<quint16>(record.data());
    position->readReport(record.data() + 2);
    return position;
}

std::optional<PositionRecord> PositionRecord::fromReport(QByteArrayView report)
{
    std::optional<PositionRecord> position;
    if (report.size() < ReportSize)
        return position;
    position.emplace(PositionRecord());
    position->readReport(report.data());
    return position;
}

void PositionRecord::readReport(const char *p)
{
    m_alarmWord = qFromBigEndian<quint32>(p);
    m_statusWord = qFromBigEndian<quint32>(p + 4);
    m_latitude = qFromBigEndian<quint32>(p + 8);
    m_longitude = qFromBigEndian<quint32>(p + 12);
    m_altitude = qFromBigEndian<quint16>(p + 16);
    m_speed = qFromBigEndian<quint16>(p + 18);
    m_direction = qFromBigEndian<quint16>(p + 20);
    std::copy_n(p + 22, 6, m_time.begin());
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
    constexpr quint32 evaluated = [] {
        quint32 mask = 0;
        for (const AlarmBit bit : EvaluatedAlarms)
            mask |= 1u << bit;
        return mask;
    }();
    if (!(m_alarmWord & evaluated))
        return active;
    for (const AlarmBit bit : EvaluatedAlarms) {
        if (hasAlarm(bit))
            active.append(bit);
    }
    return active;
}

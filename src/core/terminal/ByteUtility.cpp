/*
 * Helpers for frames that begin and end with 0x7E: terminal ids to and from six BCD bytes,
 * escaping and unescaping 0x7E and 0x7D in the bytes between the flags, splitting reads into
 * frames, and widening position reports. dealByte7E passes a reassembly buffer to splitFrames; the
 * one-argument form uses the buffer held in AppMemoryData, which clearReassemblyBuffer empties.
 * Split frames are copied with two spare bytes, so widenPositionReport can usually grow them
 * without another allocation.
 */
#include "core/terminal/ByteUtility.h"

#include "core/manager/AppMemoryData.h"
#include "core/terminal/MessageId.h"

#include <cstring>

namespace {
constexpr char Flag = 0x7E;
constexpr char Escape = 0x7D;
constexpr quint16 BodyLengthMask = 0x03FF;

// A character that is not an ASCII digit counts as 0.
int digitValue(QChar c)
{
    return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : 0;
}

const char *findByte(const char *from, const char *end, char byte)
{
    return static_cast<const char *>(std::memchr(from, byte, size_t(end - from)));
}

// Room left behind every split frame, so that widening a position report
// needs no second allocation.
constexpr qsizetype WideningRoom = 2;

} // namespace

// Ids over 12 characters give an empty result; shorter ones are left-padded with zeros and packed
// two digits per byte: "13800138000" becomes "013800138000", then 01 38 00 13 80 00.
QByteArray ByteUtility::terminalIDStringToBCD(const QString &terminalId)
{
    if (terminalId.size() > 12)
        return {};
    const QString digits = terminalId.rightJustified(12, u'0');
    QByteArray bcd(6, Qt::Uninitialized);
    for (int i = 0; i < 6; ++i)
        bcd[i] = char((digitValue(digits.at(2 * i)) << 4) | digitValue(digits.at(2 * i + 1)));
    return bcd;
}

QString ByteUtility::BCDToTerminalIDString(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = quint8(byte);
        text += QString::number(value >> 4);
        text += QString::number(value & 0x0F);
    }
    return text;
}

// Two decimal digits per byte, high nibble first: 0x12 0x34 gives 1234.
qint64 ByteUtility::BCDtoInt(QByteArrayView bytes)
{
    quint64 value = 0;
    for (const char byte : bytes) {
        const auto b = quint8(byte);
        value = value * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    return qint64(value);
}

void ByteUtility::escapeMessage(QByteArray &frame)
{
    // Needs at least one byte between the two flags; the first pass counts the bytes to escape, so
    // the output is allocated once at its exact size.
    if (frame.size() < 3)
        return;
    const char *begin = frame.constData() + 1;
    const char *end = frame.constData() + frame.size() - 1;
    qsizetype extra = 0;
    for (const char *p = begin; p != end; ++p)
        extra += (*p == Flag || *p == Escape);
    if (extra == 0)
        return;

    QByteArray escaped(frame.size() + extra, Qt::Uninitialized);
    char *out = escaped.data();
    *out++ = frame.front();
    for (const char *p = begin; p != end; ++p) {
        if (*p == Flag || *p == Escape) {
            *out++ = Escape;
            *out++ = (*p == Flag) ? 0x02 : 0x01;
        } else {
            *out++ = *p;
        }
    }
    *out = frame.back();
    frame = std::move(escaped);
}

void ByteUtility::dealByte7D(QByteArray &frame)
{
    if (frame.size() < 4)
        return;
    // Only a pair that lies wholly between the first and the last byte counts.
    const qsizetype last = frame.size() - 1;
    // The search stops before the byte just ahead of the closing flag, since an escape there has
    // no partner inside the frame.
    const char *first = findByte(frame.constData() + 1, frame.constData() + last - 1, Escape);
    if (!first)
        return;

    qsizetype in = first - frame.constData();
    qsizetype out = in;
    char *data = frame.data(); // detaches a shared frame, so the index is taken first
    while (in < last) {
        const char byte = data[in];
        // 7D 02 becomes 0x7E and 7D 01 becomes 0x7D; a 0x7D followed by any other byte is copied
        // unchanged. Writing at out never passes in, so the frame is compacted in place.
        if (byte == Escape && in + 1 < last && (data[in + 1] == 0x01 || data[in + 1] == 0x02)) {
            data[out++] = data[in + 1] == 0x02 ? Flag : Escape;
            in += 2;
        } else {
            data[out++] = byte;
            ++in;
        }
    }
    // The closing flag follows the compacted body, and the tail is cut off: 7E 05 7D 02 7E becomes
    // 7E 05 7E 7E.
    data[out++] = data[last];
    frame.truncate(out);
}

bool ByteUtility::unescapeMessage(const QByteArray &frame)
{
    return frame.size() >= MinimumFrameSize;
}

bool ByteUtility::dealByte7E(const QByteArray &read, QList<QByteArray> &subDataArray)
{
    return dealByte7E(QByteArrayView(read), subDataArray, AppMemoryData::sharedInstance().subfferData());
}

bool ByteUtility::dealByte7E(QByteArrayView read, QList<QByteArray> &subDataArray, QByteArray &reassembly)
{
    return splitFrames(read, reassembly, [&subDataArray](QByteArrayView frame) {
        // Copied once, with room for widening a position report in place.
        QByteArray copy(frame.size() + WideningRoom, Qt::Uninitialized);
        copy.truncate(frame.size());
        std::memcpy(copy.data(), frame.data(), size_t(frame.size()));
        subDataArray.append(std::move(copy));
    });
}

QByteArrayView ByteUtility::unescaped(QByteArrayView frame, QByteArray &scratch)
{
    // Returns the frame itself when its body has no escape; otherwise it unescapes a copy in
    // scratch, and the view is only valid while scratch is unchanged.
    if (frame.size() < 4 || !findByte(frame.data() + 1, frame.data() + frame.size() - 2, Escape))
        return frame;
    scratch.resize(frame.size());
    std::memcpy(scratch.data(), frame.data(), size_t(frame.size()));
    dealByte7D(scratch);
    return QByteArrayView(scratch);
}

void ByteUtility::clearReassemblyBuffer()
{
    AppMemoryData::sharedInstance().subfferData() = QByteArray();
}

bool ByteUtility::widenPositionReport(QByteArray &frame)
{
    if (frame.size() < MinimumFrameSize)
        return false;
    // The message id is big-endian in bytes 1 and 2, right after the opening flag.
    const auto messageId = quint16((quint8(frame[1]) << 8) | quint8(frame[2]));
    if (messageId != MessageId::PositionReport)
        return false;
    const auto properties = quint16((quint8(frame[3]) << 8) | quint8(frame[4]));
    // The length field has 10 bits; a report near that limit loses the last of
    // its additional items rather than wrapping into the flag bits.
    const int length = qMin((properties & BodyLengthMask) + 2, int(BodyLengthMask));
    const auto widened = quint16((properties & ~BodyLengthMask) | length);

    // In place when the frame has room (the splitter leaves it), else one copy.
    const qsizetype size = frame.size();
    frame.resize(size + 2);
    char *data = frame.data();
    // Everything from offset 13 to the end, closing flag included, moves two bytes on, and two
    // zero bytes take its place.
    std::memmove(data + 15, data + 13, size_t(size - 13));
    data[3] = char(widened >> 8);
    data[4] = char(widened & 0xFF);
    data[13] = 0;
    data[14] = 0;
    return true;
}

QString ByteUtility::normalTerminalId(const QString &terminalId)
{
    const QByteArray bcd = terminalIDStringToBCD(terminalId);
    // An id of at most 12 characters becomes 12 digits ("123" gives "000000000123"); a longer one
    // is only upper-cased.
    return bcd.isEmpty() ? terminalId.toUpper() : BCDToTerminalIDString(bcd);
}

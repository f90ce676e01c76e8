#include "core/terminal/ByteUtility.h"

#include "core/manager/AppMemoryData.h"
#include "core/terminal/MessageId.h"

#include <cstring>

namespace {
constexpr char Flag = 0x7E;
constexpr char Escape = 0x7D;
constexpr quint16 BodyLengthMask = 0x03FF;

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

// The frame from its start flag: what the buffer carries, then this read's bytes
// from mark up to and including the end flag. Copied once.
QByteArray takeFrame(QByteArray &reassembly, const char *mark, const char *flag)
{
    const qsizetype tail = flag - mark + 1;
    QByteArray frame(reassembly.size() + tail + WideningRoom, Qt::Uninitialized);
    frame.resize(reassembly.size() + tail); // keeps the room as capacity
    char *out = frame.data();
    if (!reassembly.isEmpty()) {
        std::memcpy(out, reassembly.constData(), size_t(reassembly.size()));
        out += reassembly.size();
        reassembly = QByteArray();
    }
    std::memcpy(out, mark, size_t(tail));
    return frame;
}
} // namespace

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
    const char *first = findByte(frame.constData() + 1, frame.constData() + last - 1, Escape);
    if (!first)
        return;

    qsizetype in = first - frame.constData();
    qsizetype out = in;
    char *data = frame.data(); // detaches a shared frame, so the index is taken first
    while (in < last) {
        const char byte = data[in];
        if (byte == Escape && in + 1 < last && (data[in + 1] == 0x01 || data[in + 1] == 0x02)) {
            data[out++] = data[in + 1] == 0x02 ? Flag : Escape;
            in += 2;
        } else {
            data[out++] = byte;
            ++in;
        }
    }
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

// A scanner with two states, outside and inside a frame; the state survives
// between reads as the reassembly buffer (empty: outside). Two rules keep it in
// step when the bytes do not follow the flag structure, and both depend only on
// the byte stream, never on where the reads cut it:
// - a run shorter than a frame (7E 7E, or the tail of a frame whose start was
//   missed followed by stray bytes) also hands its closing flag on as the start
//   of the next frame; it is passed on when it holds anything between its flags,
//   and the acceptance test drops it;
// - a run that holds more than ReassemblyCap bytes without an end flag is
//   dropped, and the next flag starts a frame.
bool ByteUtility::dealByte7E(QByteArrayView read, QList<QByteArray> &subDataArray, QByteArray &reassembly)
{
    const char *const data = read.data();
    const char *const end = data + read.size();
    const char *pos = data;
    bool inside = !reassembly.isEmpty();
    const char *mark = data; // start of the current frame's bytes in this read

    while (pos != end) {
        // Frames usually follow each other directly, so the next start flag is
        // often the very next byte.
        const char *flag = *pos == Flag ? pos : findByte(pos, end, Flag);
        if (!flag)
            break;
        if (!inside) {
            mark = flag;
            inside = true;
            pos = flag + 1;
            continue;
        }
        const qsizetype held = reassembly.size() + (flag - mark);
        if (held > ReassemblyCap) {
            reassembly = QByteArray();
            inside = false;
            pos = flag; // this flag starts the next frame
            continue;
        }
        if (held + 1 < MinimumFrameSize) {
            if (held > 1)
                subDataArray.append(takeFrame(reassembly, mark, flag));
            reassembly = QByteArray();
            mark = flag;
            pos = flag + 1;
            continue;
        }
        subDataArray.append(takeFrame(reassembly, mark, flag));
        inside = false;
        pos = flag + 1;
    }

    if (inside) {
        if (reassembly.size() + (end - mark) > ReassemblyCap) {
            reassembly = QByteArray();
            inside = false;
        } else {
            reassembly.append(mark, end - mark);
        }
    }
    return !inside;
}

void ByteUtility::clearReassemblyBuffer()
{
    AppMemoryData::sharedInstance().subfferData() = QByteArray();
}

bool ByteUtility::widenPositionReport(QByteArray &frame)
{
    if (frame.size() < MinimumFrameSize)
        return false;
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
    std::memmove(data + 15, data + 13, size_t(size - 13));
    data[3] = char(widened >> 8);
    data[4] = char(widened & 0xFF);
    data[13] = 0;
    data[14] = 0;
    return true;
}

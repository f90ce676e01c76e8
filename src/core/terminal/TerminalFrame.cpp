/*
 * Decodes the fields of a received terminal frame: header numbers, big-endian integers in the
 * body, and the bodies of general responses, parameter answers, online and firmware replies and
 * multimedia packages. Readers check bounds before reading (frameU16 for the package fields,
 * bodyU8/U16/U32 for the body) and give absent, an empty list or empty data instead of reading
 * past the received bytes. The higher readers build only on these checked readers.
 */
#include "core/terminal/TerminalFrame.h"

#include "core/terminal/ByteUtility.h"

#include <QtEndian>

namespace {
constexpr quint32 ReportIntervalParameter = 0x0029;
// Eight bytes of ID, type, format, event and channel, then the 28-byte position report: 8 + 28 =
// 36.
constexpr qsizetype MediaHeaderSize = 36;
// The position report follows the 4-byte multimedia ID and the four one-byte fields: 4 + 4 = 8.
constexpr qsizetype MediaPositionOffset = 8;
// The check code and the end flag follow the body.
constexpr qsizetype Trailer = 2;
} // namespace

std::optional<quint16> TerminalFrame::frameU16(qsizetype offset) const
{
    // Unlike headerU16, this refuses offsets whose two bytes would reach the check code. With a
    // 19-byte frame, offset 15 passes (15 + 2 = 17, not above 19 - 2) and reads bytes 15 and 16.
    if (offset + 2 > m_bytes.size() - Trailer)
        return std::nullopt;
    return headerU16(offset);
}

QString TerminalFrame::terminalNumber() const
{
    return ByteUtility::BCDToTerminalIDString(terminalNumberBcd());
}

QString TerminalFrame::terminalId() const
{
    // For a 12-digit terminal number this keeps the last 11 digits.
    return terminalNumber().mid(1);
}

std::optional<quint16> TerminalFrame::packageTotal() const
{
    // The package count and index follow the 13-byte header only when bit 13 of the body
    // properties is set, and they read as absent when the frame is too short for them.
    return isSubPackaged() ? frameU16(13) : std::nullopt;
}

std::optional<quint16> TerminalFrame::packageIndex() const
{
    return isSubPackaged() ? frameU16(15) : std::nullopt;
}

std::optional<quint8> TerminalFrame::bodyU8(qsizetype offset) const
{
    const QByteArrayView b = body();
    // The offset is checked against the body as body() cuts it, so a declared length longer than
    // the received bytes cannot lead past them. Negative offsets are refused too.
    if (offset < 0 || offset + 1 > b.size())
        return std::nullopt;
    return quint8(b[offset]);
}

std::optional<quint16> TerminalFrame::bodyU16(qsizetype offset) const
{
    const QByteArrayView b = body();
    // Same bounds rule as bodyU8; the two bytes are read most significant first.
    if (offset < 0 || offset + 2 > b.size())
        return std::nullopt;
    return qFromBigEndian<quint16>(b.data() + offset);
}

std::optional<quint32> TerminalFrame::bodyU32(qsizetype offset) const
{
    const QByteArrayView b = body();
    if (offset < 0 || offset + 4 > b.size())
        return std::nullopt;
    return qFromBigEndian<quint32>(b.data() + offset);
}

std::optional<TerminalFrame::GeneralResponse> TerminalFrame::generalResponse() const
{
    const auto reply = bodyU16(0);
    const auto answered = bodyU16(2);
    const auto result = bodyU8(4);
    // All five bytes must be there; a 4-byte body gives absent rather than a partial response.
    if (!reply || !answered || !result)
        return std::nullopt;
    return GeneralResponse { *reply, *answered, *result };
}

quint32 TerminalFrame::ParameterItem::numberValue() const
{
    quint32 number = 0;
    // Shifts in up to four bytes, first byte most significant: bytes 01 2C give 300, a fifth byte
    // is ignored, and an empty value gives 0.
    for (qsizetype i = 0; i < qMin<qsizetype>(value.size(), 4); ++i)
        number = (number << 8) | quint8(value.at(i));
    return number;
}

QList<TerminalFrame::ParameterItem> TerminalFrame::parameterItems() const
{
    QList<ParameterItem> items;
    const QByteArrayView b = body();
    // Skips the 2-byte reply flow number and the count byte. The count is not used; the walk ends
    // by size instead.
    qsizetype pos = 3;
    // Each item needs 4 ID bytes and a length byte. Example: a 12-byte body holds one item at 3
    // with length 4, its value at 8..11, and pos becomes 12.
    while (pos + 5 <= b.size()) {
        const auto id = qFromBigEndian<quint32>(b.data() + pos);
        const qsizetype length = quint8(b[pos + 4]);
        // A truncated last item ends the walk, and the items already read are kept.
        if (pos + 5 + length > b.size())
            break;
        items.append(ParameterItem { id, b.sliced(pos + 5, length).toByteArray() });
        pos += 5 + length;
    }
    return items;
}

std::optional<quint32> TerminalFrame::reportInterval() const
{
    std::optional<quint32> interval;
    for (const ParameterItem &item : parameterItems()) {
        // The loop does not stop at a match, so a repeated ID yields its later value. No such item
        // leaves the result absent.
        if (item.id == ReportIntervalParameter)
            interval = item.numberValue();
    }
    return interval;
}

std::optional<qint32> TerminalFrame::firstParameterValue() const
{
    // Offset 8 is 3 (flow number and count) plus 4 ID bytes plus 1 length byte, which is the first
    // item's value whatever its ID or length.
    const auto value = bodyU32(8);
    if (!value)
        return std::nullopt;
    // Reinterprets the unsigned bits, so 0xFFFFFFFF becomes -1.
    return qint32(*value);
}

std::optional<bool> TerminalFrame::isOnline() const
{
    const auto state = bodyU8(0);
    if (!state)
        return std::nullopt;
    // Only bit 0 counts; the other bits of the state byte are ignored.
    return (*state & 0x01) != 0;
}

QString TerminalFrame::firmwareText() const
{
    const QByteArrayView b = body();
    // Latin-1 maps each byte to one character, so no byte is dropped or rejected.
    return QString::fromLatin1(b.data(), b.size());
}

QString TerminalFrame::firmwareVersion() const
{
    const QString text = firmwareText();
    const qsizetype date = text.indexOf(QLatin1String("20"));
    return date < 0 ? text : text.left(date);
}

QByteArray TerminalFrame::MultimediaPackage::pictureData() const
{
    if (!carriesMediaHeader())
        return data;
    // A body of 36 bytes or fewer yields no picture bytes rather than a slice past its end.
    return data.size() > MediaHeaderSize ? data.mid(MediaHeaderSize) : QByteArray();
}

std::optional<TerminalFrame::MultimediaPackage> TerminalFrame::multimediaPackage() const
{
    MultimediaPackage package;
    package.subPackaged = isSubPackaged();
    if (package.subPackaged) {
        const auto total = packageTotal();
        const auto index = packageIndex();
        // A split frame whose package fields do not fit makes the whole package absent. A frame
        // without bit 13 keeps total and index at 0.
        if (!total || !index)
            return std::nullopt;
        package.total = *total;
        package.index = *index;
    }
    package.data = body().toByteArray();
    // Each header field is read separately and is absent when the body is too short for it. The
    // position slice starts at min(8, size), so a body shorter than 8 bytes gives an empty view
    // and fromReport leaves the position absent.
    if (package.carriesMediaHeader()) {
        package.multimediaId = bodyU32(0);
        package.mediaType = bodyU8(4);
        package.format = bodyU8(5);
        package.event = bodyU8(6);
        package.channel = bodyU8(7);
        package.position = PositionRecord::fromReport(
            QByteArrayView(package.data).sliced(qMin(MediaPositionOffset, package.data.size())));
    }
    return package;
}

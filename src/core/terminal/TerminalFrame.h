#pragma once

#include "core/terminal/PositionRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtEndian>

#include <optional>

// The one reader of received frames. It wraps a whole unescaped frame (from
// its start flag to its end flag) and never reads past the bytes received:
// the header is read only from frames of at least 15 bytes, the body is the
// declared length cut at the check code, and any field whose bytes are not
// there reads as absent. Check codes are not verified.
//
// The body readers do not look at the message ID; the dispatch picks the one
// that fits. A frame keeps its bytes shared (cheap to copy). A borrowed frame
// reads bytes it does not own, for the receive loop: it is valid only as long
// as those bytes, and owned() makes a frame that may be kept.
class TerminalFrame
{
public:
    static constexpr qsizetype MinimumSize = 15;
    static constexpr quint16 BodyLengthMask = 0x03FF;
    static constexpr quint16 SubPackageFlag = 0x2000;

    // Absent for a frame shorter than MinimumSize. A frame that is moved in
    // costs nothing to wrap; bytes() hands it on.
    static std::optional<TerminalFrame> fromBytes(QByteArray frame)
    {
        std::optional<TerminalFrame> wrapped;
        if (frame.size() >= MinimumSize)
            wrapped.emplace(TerminalFrame(std::move(frame)));
        return wrapped;
    }

    // Reads bytes without copying them; they must outlive the frame.
    static std::optional<TerminalFrame> borrow(QByteArrayView frame)
    {
        std::optional<TerminalFrame> wrapped;
        if (frame.size() >= MinimumSize)
            wrapped.emplace(TerminalFrame(frame));
        return wrapped;
    }

    QByteArrayView bytes() const { return m_bytes; }
    // A frame that owns its bytes (the same frame when it already does).
    TerminalFrame owned() const { return m_storage.isNull() ? TerminalFrame(m_bytes.toByteArray()) : *this; }

    // Header.
    quint16 messageId() const { return headerU16(1); }
    quint16 bodyProperties() const { return headerU16(3); }
    // The low 10 bits of the body properties, as the sender declared it.
    int declaredBodyLength() const { return bodyProperties() & BodyLengthMask; }
    bool isSubPackaged() const { return bodyProperties() & SubPackageFlag; }
    // The 12 digits of the header's terminal number.
    QString terminalNumber() const;
    // The same as the header holds it: six BCD bytes.
    QByteArrayView terminalNumberBcd() const { return m_bytes.sliced(5, 6); }
    // The terminal ID by which the application knows the vehicle: the terminal
    // number without its first digit.
    QString terminalId() const;
    quint16 flowNumber() const { return headerU16(11); }
    // Package fields of a sub-packaged frame (bit 13); absent otherwise.
    std::optional<quint16> packageTotal() const;
    std::optional<quint16> packageIndex() const;

    // Body: from offset 13 (17 when sub-packaged), the declared length, cut
    // where the received bytes end (before the check code).
    qsizetype bodyOffset() const { return isSubPackaged() ? 17 : 13; }
    QByteArrayView body() const
    {
        const qsizetype offset = bodyOffset();
        const qsizetype available = m_bytes.size() - 2 - offset; // before the check code and end flag
        if (available <= 0)
            return {};
        return QByteArrayView(m_bytes.data() + offset, qMin<qsizetype>(declaredBodyLength(), available));
    }
    bool isBodyComplete() const { return body().size() == declaredBodyLength(); }

    // Big-endian numbers at body offsets.
    std::optional<quint8> bodyU8(qsizetype offset) const;
    std::optional<quint16> bodyU16(qsizetype offset) const;
    std::optional<quint32> bodyU32(qsizetype offset) const;

    // Readers of the received bodies.

    // Body offset 0 of 0x0001, 0x0104, 0x0201, 0x0302, 0x0500 and 0x0F01.
    std::optional<quint16> replyFlowNumber() const { return bodyU16(0); }

    // 0x0001: present when all 5 bytes are there.
    struct GeneralResponse
    {
        quint16 replyFlowNumber = 0;
        quint16 answeredId = 0;
        quint8 result = 0; // 0: success
    };
    std::optional<GeneralResponse> generalResponse() const;

    // 0x0104, items after the reply flow number and the count byte. The walk
    // stops when fewer than 5 bytes remain or an item's value would run past
    // the body.
    struct ParameterItem
    {
        quint32 id = 0;
        QByteArray value;
        // The value as a big-endian unsigned number; only its first 4 bytes count.
        quint32 numberValue() const;
    };
    QList<ParameterItem> parameterItems() const;
    // Standard server group: the value of the last item 0x0029 (the default
    // reporting interval in seconds).
    std::optional<quint32> reportInterval() const;
    // Other server group: the 4 bytes at body offset 8 (the first item's
    // value), signed.
    std::optional<qint32> firstParameterValue() const;

    // 0x0302: the number of the chosen answer, as the question numbered it.
    std::optional<quint8> answerId() const { return bodyU8(2); }

    // 0x0201, a widened 0x0200, 0x0500: see PositionRecord::fromFrame.
    std::optional<PositionRecord> positionRecord() const { return PositionRecord::fromRecord(body()); }

    // 0x8FE5: 0 after a binding, anything else after an unbinding.
    std::optional<quint8> bindResult() const { return bodyU8(0); }
    // 0x8FE6: bit 0 of the state byte.
    std::optional<bool> isOnline() const;

    // 0x0F0A: the ASCII text of the body, and the version in it (the text
    // before the first "20", where the date begins; all of it when there is
    // no "20").
    QString firmwareText() const;
    QString firmwareVersion() const;

    // 0x0801. The first package (or a frame without the sub-package bit)
    // starts with a 36-byte multimedia header.
    struct MultimediaPackage
    {
        bool subPackaged = false;
        quint16 total = 0; // 0 when not sub-packaged
        quint16 index = 0; // from 1; 0 when not sub-packaged
        QByteArray data; // the body
        // Header fields, present when the package carries the header and the
        // bytes are there.
        std::optional<quint32> multimediaId;
        std::optional<quint8> mediaType;
        std::optional<quint8> format;
        std::optional<quint8> event;
        std::optional<quint8> channel;
        std::optional<PositionRecord> position;

        bool carriesMediaHeader() const { return !subPackaged || index == 1; }
        // The picture bytes: the data after the header, or all of it.
        QByteArray pictureData() const;
    };
    // Absent when a sub-packaged frame is too short to hold its package fields.
    std::optional<MultimediaPackage> multimediaPackage() const;

private:
    // The storage is never written, so its data stays where m_bytes points,
    // also in copies and after a move.
    explicit TerminalFrame(QByteArray &&bytes)
        : m_storage(std::move(bytes))
        , m_bytes(m_storage)
    { }
    explicit TerminalFrame(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    quint16 headerU16(qsizetype offset) const { return qFromBigEndian<quint16>(m_bytes.data() + offset); }
    std::optional<quint16> frameU16(qsizetype offset) const;

    QByteArray m_storage;
    QByteArrayView m_bytes;
};

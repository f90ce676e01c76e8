#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstring>

// Byte-level operations of the relay link's frames: the terminal number in
// packed BCD, escaping of 0x7D and 0x7E, and the splitter that cuts socket
// reads into whole frames.
//
// Receive order, per read: dealByte7E() with a fresh list; then for each frame
// dealByte7D(), unescapeMessage() (skip the frame when it answers false), and
// read it through TerminalFrame. The links' receive loop does the same without
// a copy per frame: splitFrames(), unescaped() into a scratch buffer, and
// TerminalFrame::borrow(); only a frame that is kept is copied.
class ByteUtility
{
public:
    ByteUtility() = delete;

    // Shortest possible frame: flags, header and check code with an empty body.
    static constexpr qsizetype MinimumFrameSize = 15;
    // Cap of the reassembly buffer, well above the largest escaped frame. A
    // frame that grows past it without an end flag is dropped.
    static constexpr qsizetype ReassemblyCap = 4096;

    // The 6 header bytes of a terminal ID: an ID of up to 11 characters is
    // padded on the left with "0" to 12, each pair of characters becomes one
    // byte (first in the high four bits); a character that is not a decimal
    // digit counts as 0. An ID of more than 12 characters has no 6-byte form
    // and gives empty bytes (the builders then build no frame).
    static QByteArray terminalIDStringToBCD(const QString &terminalId);

    // Each byte as its high then its low four bits in decimal ("%d": a nibble
    // of 10 to 15 writes two characters). Used on the 6-byte terminal number
    // and on the 6-byte BCD time.
    static QString BCDToTerminalIDString(QByteArrayView bytes);
    // The one form in which terminal IDs compare: the 12 digits of the frame
    // header's terminal number ("1380000002" and "001380000002" are the same
    // terminal). An ID of more than 12 characters has no such form and stays
    // as it is, in upper case.
    static QString normalTerminalId(const QString &terminalId);

    // For each byte: value * 100 + high nibble * 10 + low nibble; 0 for no bytes.
    // Wraps silently past 64 bits.
    static qint64 BCDtoInt(QByteArrayView bytes);

    // Escapes in place every byte strictly between the first and the last:
    // 0x7D becomes 7D 01, 0x7E becomes 7D 02.
    static void escapeMessage(QByteArray &frame);

    // Reverses escapeMessage() in place between the first and the last byte:
    // 7D 02 becomes 0x7E, 7D 01 becomes 0x7D, a 0x7D before any other byte
    // stays. A produced byte is never joined with the byte after it.
    static void dealByte7D(QByteArray &frame);

    // The acceptance test of an unescaped received frame: false for a frame
    // shorter than MinimumFrameSize, which has no whole header. Check codes are
    // not verified (terminals in the field send wrong ones).
    static bool unescapeMessage(const QByteArray &frame);

    // Cuts one socket read into frames, from start flag to end flag, still
    // escaped, appended to subDataArray in order. An unfinished frame waits in
    // the reassembly buffer of AppMemoryData for the next read (the list form
    // only: the links use splitFrames with a buffer of their own). Answers true
    // when the read ended outside a frame. The frames are the same however the
    // reads cut the stream. A run too short for a header may come out as well
    // (unescapeMessage() rejects it); a run past ReassemblyCap bytes does not.
    static bool dealByte7E(const QByteArray &read, QList<QByteArray> &subDataArray);
    // The same with the reassembly buffer given explicitly.
    static bool dealByte7E(QByteArrayView read, QList<QByteArray> &subDataArray, QByteArray &reassembly);

    // The splitter itself: calls onFrame(QByteArrayView) for each frame that
    // the read completes, still escaped. The view is valid during the call only.
    template<typename OnFrame> static bool splitFrames(QByteArrayView read, QByteArray &reassembly, OnFrame &&onFrame);

    // The frame unescaped as dealByte7D() does it: the frame itself when it
    // holds nothing to unescape, else its unescaped form written to scratch.
    static QByteArrayView unescaped(QByteArrayView frame, QByteArray &scratch);

    // Empties the shared reassembly buffer of the list form (dealByte7E with
    // a list only). The links keep a buffer of their own, one per link.
    static void clearReassemblyBuffer();

    // Widens an unescaped position report 0x0200 in place to the layout of the
    // position answer 0x0201: two zero bytes (the reply flow number) inserted
    // at offset 13 and 2 added to the body length. The message ID stays 0x0200.
    // Returns false, leaving the frame as it was, for anything else.
    static bool widenPositionReport(QByteArray &frame);
};

template<typename OnFrame> bool ByteUtility::splitFrames(QByteArrayView read, QByteArray &reassembly, OnFrame &&onFrame)
{
    // A scanner with two states, outside and inside a frame; the state
    // survives between reads as the reassembly buffer (empty: outside). Two
    // rules keep it in step when the bytes do not follow the flag structure,
    // and both depend only on the byte stream, never on where the reads cut it:
    // - a run shorter than a frame (7E 7E, or the tail of a frame whose start
    //   was missed followed by stray bytes) also hands its closing flag on as
    //   the start of the next frame; it is passed on when it holds anything
    //   between its flags, and the acceptance test drops it;
    // - a run that holds more than ReassemblyCap bytes without an end flag is
    //   dropped, and the next flag starts a frame.
    constexpr char Flag = 0x7E;
    const char *const data = read.data();
    const char *const end = data + read.size();
    const char *pos = data;
    bool inside = !reassembly.isEmpty();
    const char *mark = data; // start of the current frame's bytes in this read

    // The frame from its start flag: what the buffer carries, then this read's
    // bytes from mark up to and including the end flag.
    auto deliver = [&](const char *flag) {
        if (reassembly.isEmpty()) {
            onFrame(QByteArrayView(mark, flag + 1));
            return;
        }
        reassembly.append(mark, flag - mark + 1);
        onFrame(QByteArrayView(reassembly));
        reassembly.clear();
    };

    while (pos != end) {
        // Frames usually follow each other directly, so the next start flag is
        // often the very next byte.
        const char *flag = *pos == Flag ? pos : static_cast<const char *>(std::memchr(pos, Flag, size_t(end - pos)));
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
            reassembly.clear();
            inside = false;
            pos = flag; // this flag starts the next frame
            continue;
        }
        if (held + 1 < MinimumFrameSize) {
            if (held > 1)
                deliver(flag);
            reassembly.clear();
            mark = flag;
            pos = flag + 1;
            continue;
        }
        deliver(flag);
        inside = false;
        pos = flag + 1;
    }

    if (inside) {
        if (reassembly.size() + (end - mark) > ReassemblyCap) {
            reassembly.clear();
            inside = false;
        } else {
            reassembly.append(mark, end - mark);
        }
    }
    return !inside;
}

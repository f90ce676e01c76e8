#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Byte-level operations of the relay link's frames: the terminal number in
// packed BCD, escaping of 0x7D and 0x7E, and the splitter that cuts socket
// reads into whole frames.
//
// Receive order, per read: dealByte7E() with a fresh list; then for each frame
// dealByte7D(), unescapeMessage() (skip the frame when it answers false), and
// read it through TerminalFrame.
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
    // the reassembly buffer of AppMemoryData for the next read. Answers true
    // when the read ended outside a frame. The frames are the same however the
    // reads cut the stream. A run too short for a header may come out as well
    // (unescapeMessage() rejects it); a run past ReassemblyCap bytes does not.
    static bool dealByte7E(const QByteArray &read, QList<QByteArray> &subDataArray);
    // The same with the reassembly buffer given explicitly.
    static bool dealByte7E(QByteArrayView read, QList<QByteArray> &subDataArray, QByteArray &reassembly);

    // Empties the shared reassembly buffer. Every link calls it when it opens a
    // new connection, so that half a frame from a dropped connection cannot
    // swallow the first frame of the new one.
    static void clearReassemblyBuffer();

    // Widens an unescaped position report 0x0200 in place to the layout of the
    // position answer 0x0201: two zero bytes (the reply flow number) inserted
    // at offset 13 and 2 added to the body length. The message ID stays 0x0200.
    // Returns false, leaving the frame as it was, for anything else.
    static bool widenPositionReport(QByteArray &frame);
};

#pragma once

#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"

#include <QByteArray>
#include <QtGlobal>

// Received frames for the reader and splitter tests, laid out by hand so that
// the tests do not depend on the builders.
namespace FrameFixtures {

inline QByteArray u16(quint16 v)
{
    QByteArray bytes;
    bytes.append(char(v >> 8)).append(char(v & 0xFF));
    return bytes;
}

inline QByteArray u32(quint32 v)
{
    return u16(quint16(v >> 16)) + u16(quint16(v & 0xFFFF));
}

// An unescaped frame: flags, header, body, XOR check code. The body properties
// default to the body length.
inline QByteArray frame(quint16 id, const QByteArray &body, quint16 flow = 7,
                        const QByteArray &terminal = QByteArray::fromHex("013511221122"), int properties = -1)
{
    QByteArray f(1, char(0x7E));
    f += u16(id) + u16(properties < 0 ? quint16(body.size()) : quint16(properties)) + terminal + u16(flow) + body;
    char check = 0;
    for (qsizetype i = 1; i < f.size(); ++i)
        check ^= f.at(i);
    f.append(check).append(char(0x7E));
    return f;
}

// The 28 bytes of a position report body.
inline QByteArray report(quint32 alarm, quint32 status, quint32 lat, quint32 lon, quint16 speed, quint16 direction,
                         const QByteArray &bcdTime, quint16 altitude = 40)
{
    return u32(alarm) + u32(status) + u32(lat) + u32(lon) + u16(altitude) + u16(speed) + u16(direction) + bcdTime;
}

struct SplitResult
{
    QList<QByteArray> frames;
    QList<bool> answers;
};

// Feeds the stream to the splitter in reads that end at the given cut points.
inline SplitResult splitStream(const QByteArray &stream, const QList<qsizetype> &cuts)
{
    SplitResult result;
    QByteArray reassembly;
    qsizetype from = 0;
    for (const qsizetype to : cuts + QList<qsizetype> { stream.size() }) {
        result.answers.append(
            ByteUtility::dealByte7E(QByteArrayView(stream).sliced(from, to - from), result.frames, reassembly));
        from = to;
    }
    return result;
}

// Runs every reader over a frame, whatever its ID, and folds what they read
// into one number, so that none of the reads can be left out by the compiler.
inline quint64 readEverything(const TerminalFrame &f)
{
    quint64 sum = f.messageId() + f.bodyProperties() + f.flowNumber() + quint64(f.terminalId().size());
    sum += f.packageTotal().value_or(0) + f.packageIndex().value_or(0) + quint64(f.body().size());
    sum += f.replyFlowNumber().value_or(0) + f.answerId().value_or(0) + f.bindResult().value_or(0);
    sum += f.isOnline().value_or(false) + f.reportInterval().value_or(0) + quint32(f.firstParameterValue().value_or(0));
    if (const auto response = f.generalResponse())
        sum += response->answeredId + response->result;
    for (const auto &item : f.parameterItems())
        sum += item.id + item.numberValue();
    if (const auto position = f.positionRecord())
        sum += position->alarmWord() + position->latitudeMillionths() + quint64(position->timeText().size());
    sum += quint64(f.firmwareText().size() + f.firmwareVersion().size());
    if (const auto package = f.multimediaPackage()) {
        sum += quint64(package->pictureData().size()) + package->multimediaId.value_or(0);
        if (package->position)
            sum += package->position->statusWord() + quint64(package->position->timeDigits().size());
    }
    return sum;
}

} // namespace FrameFixtures

// Receive-side throughput of the frame codec: a stream of position reports is
// handed to a relay link's receive loop in reads of 64 KiB, exactly as the
// links run it, from the read bytes to the typed position event, and compared
// with a plain memchr scan for the flags of the same buffer in the same run.

#include "core/terminal/ByteUtility.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/PositionRecord.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/LogDefaults.h"
#include "session/link/RelayLink.h"
#include "session/link/RelayLinkEvents.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
constexpr int Reports = 100000;
constexpr qsizetype ReadSize = 64 * 1024;
constexpr int Rounds = 40;

void appendU16(QByteArray &bytes, quint16 v)
{
    bytes.append(char(v >> 8)).append(char(v & 0xFF));
}

void appendU32(QByteArray &bytes, quint32 v)
{
    appendU16(bytes, quint16(v >> 16));
    appendU16(bytes, quint16(v & 0xFFFF));
}

// Position reports as terminals send them: 28 bytes of record and a mileage
// item, the values drifting so that some frames need escaping.
QByteArray makeStream()
{
    QRandomGenerator random(200);
    QByteArray stream;
    stream.reserve(Reports * 56);
    for (int i = 0; i < Reports; ++i) {
        QByteArray body;
        appendU32(body, random.bounded(50) == 0 ? 0x2 : 0);
        appendU32(body, 0x000C0003);
        appendU32(body, 30000000 + quint32(random.bounded(2000000)));
        appendU32(body, 114000000 + quint32(random.bounded(2000000)));
        appendU16(body, quint16(random.bounded(500)));
        appendU16(body, quint16(random.bounded(1200)));
        appendU16(body, quint16(random.bounded(360)));
        body.append(QByteArray::fromHex("240101083000"));
        body.append(char(0x01)).append(char(0x04));
        appendU32(body, quint32(i));

        QByteArray frame(1, char(0x7E));
        appendU16(frame, MessageId::PositionReport);
        appendU16(frame, quint16(body.size()));
        frame.append(QByteArray::fromHex("013511221122"));
        appendU16(frame, quint16(i));
        frame.append(body);
        char check = 0;
        for (qsizetype k = 1; k < frame.size(); ++k)
            check ^= frame.at(k);
        frame.append(check).append(char(0x7E));
        ByteUtility::escapeMessage(frame);
        stream.append(frame);
    }
    return stream;
}

// What a screen does with a position event, reduced to reading the record.
struct PositionSink : RelayLinkEvents
{
    int records = 0;
    int alarms = 0;
    double latitudeSum = 0;
    void positionReceived(const RelayEvent::Position &position) override
    {
        if (!position.record)
            return;
        ++records;
        alarms += position.record->alarmWord() != 0;
        latitudeSum += position.record->latitude();
    }
};

template<typename F> double seconds(F &&run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}
} // namespace

int main()
{
    // As a release build of the application runs.
    LogDefaults::apply();
    const QByteArray stream = makeStream();
    const double megabytes = double(stream.size()) / (1024.0 * 1024.0);

    std::size_t flags = 0;
    auto scanFlags = [&] {
        flags = 0;
        const char *p = stream.constData();
        const char *end = p + stream.size();
        while ((p = static_cast<const char *>(std::memchr(p, 0x7E, std::size_t(end - p))))) {
            ++flags;
            ++p;
        }
    };

    // The receive path of the links: split each read, unescape each frame into
    // a scratch buffer, accept it and read its record; a position report is
    // read in its own layout, without widening a copy.
    int frames = 0;
    int alarms = 0;
    double latitudes = 0;
    auto receive = [&] {
        int records = 0;
        int alarmCount = 0;
        double latitudeSum = 0;
        QByteArray reassembly;
        QByteArray scratch;
        for (qsizetype at = 0; at < stream.size(); at += ReadSize) {
            const QByteArrayView read = QByteArrayView(stream).sliced(at, std::min(ReadSize, stream.size() - at));
            ByteUtility::splitFrames(read, reassembly, [&](QByteArrayView escaped) {
                const auto frame = TerminalFrame::borrow(ByteUtility::unescaped(escaped, scratch));
                if (!frame)
                    return;
                const auto position = frame->messageId() == MessageId::PositionReport
                    ? PositionRecord::fromReport(frame->body())
                    : frame->positionRecord();
                if (!position)
                    return;
                ++records;
                alarmCount += int(position->activeAlarms().size());
                latitudeSum += position->latitude();
            });
        }
        frames = records;
        alarms = alarmCount;
        latitudes = latitudeSum;
    };

    // The links' own receive loop: the reads go to RelayLink::receive, which
    // splits, unescapes, reads each frame in place and dispatches it as a
    // typed event.
    int linkRecords = 0;
    int linkAlarms = 0;
    auto linkReceive = [&] {
        PositionSink sink;
        RelayLink link(RelayLink::Kind::Vehicle, &sink);
        for (qsizetype at = 0; at < stream.size(); at += ReadSize)
            link.receive(QByteArrayView(stream).sliced(at, std::min(ReadSize, stream.size() - at)));
        linkRecords = sink.records;
        linkAlarms = sink.alarms;
    };

    // The list form of the same path, as the tests use it: one copy per frame.
    auto receiveIntoList = [&] {
        int records = 0;
        QByteArray reassembly;
        for (qsizetype at = 0; at < stream.size(); at += ReadSize) {
            const QByteArrayView read = QByteArrayView(stream).sliced(at, std::min(ReadSize, stream.size() - at));
            QList<QByteArray> subDataArray;
            ByteUtility::dealByte7E(read, subDataArray, reassembly);
            for (QByteArray &frame : subDataArray) {
                ByteUtility::dealByte7D(frame);
                if (!ByteUtility::unescapeMessage(frame))
                    continue;
                ByteUtility::widenPositionReport(frame);
                const auto received = TerminalFrame::fromBytes(std::move(frame));
                records += received->positionRecord().has_value();
            }
        }
        return records;
    };

    // The splitter alone: one copy of each frame into the list.
    auto splitOnly = [&] {
        qsizetype count = 0;
        QByteArray reassembly;
        for (qsizetype at = 0; at < stream.size(); at += ReadSize) {
            QList<QByteArray> subDataArray;
            ByteUtility::dealByte7E(QByteArrayView(stream).sliced(at, std::min(ReadSize, stream.size() - at)),
                                    subDataArray, reassembly);
            count += subDataArray.size();
        }
        return count;
    };

    // Interleaved and best of many, so that all see the same machine.
    double scan = 1e9;
    double split = 1e9;
    double codec = 1e9;
    double listed = 1e9;
    double linked = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        scan = std::min(scan, seconds(scanFlags));
        linked = std::min(linked, seconds(linkReceive));
        split = std::min(split, seconds(splitOnly));
        codec = std::min(codec, seconds(receive));
        listed = std::min(listed, seconds(receiveIntoList));
    }

    const double scanRate = megabytes / scan;
    const double codecRate = megabytes / codec;
    std::printf("stream: %d position reports, %.2f MB, %zu flags\n", Reports, megabytes, flags);
    std::printf("memchr scan:                    %9.1f MB/s\n", scanRate);
    std::printf("split alone:                    %9.1f MB/s\n", megabytes / split);
    std::printf("split, unescape, read:         %9.1f MB/s  (%d records, %d alarms, mean latitude %.4f)\n", codecRate,
                frames, alarms, latitudes / std::max(frames, 1));
    std::printf("the same through frame copies:  %9.1f MB/s\n", megabytes / listed);
    std::printf("link receive loop to events:   %9.1f MB/s  (%d records, %d with alarms)\n", megabytes / linked,
                linkRecords, linkAlarms);
    std::printf("ratio codec / memchr:           %9.3f\n", codecRate / scanRate);
    std::printf("ratio link receive / memchr:    %9.3f\n", (megabytes / linked) / scanRate);
    return frames == Reports && linkRecords == Reports ? 0 : 1;
}

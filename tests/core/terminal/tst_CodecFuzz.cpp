/*
 * Fuzzes the terminal codec with seeded random input and relies on the sanitizers to catch any
 * read past the bytes. lyingFrame builds frames with one of the received IDs and a random body.
 * Some get false body properties, and some are cut short and closed with a flag.
 * streamsOfLyingFrames chains these frames into streams and feeds them to dealByte7E in
 * random-sized chunks. Each frame that comes out goes through receive, which unescapes it and runs
 * every reader. Each slot keeps one reassembly buffer across all its calls, so a partial frame
 * left by one chunk or round joins the next input. The summed read results only prove that some
 * reads returned data.
 */
#include "core/terminal/ByteUtility.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"

#include "FrameFixtures.h"
#include "TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace FrameFixtures;

namespace {
// The message IDs that lyingFrame and truncatedFramesDirectly draw from, each with equal chance,
// through random.bounded over the array size.
constexpr quint16 ReceivedIds[] = {
    MessageId::TerminalGeneralResponse,
    MessageId::TerminalParameterAnswer,
    MessageId::PositionReport,
    MessageId::PositionAnswer,
    MessageId::QuestionAnswer,
    MessageId::VehicleControlAnswer,
    MessageId::MultimediaData,
    MessageId::OilCircuitControlAnswer,
    MessageId::PictureFailed,
    MessageId::FirmwareVersionAnswer,
    MessageId::FleetLogin,
    MessageId::SingleVehicleLogin,
    MessageId::AlarmPushBinding,
    MessageId::OnlineState,
};

// Returns size bytes, each drawn uniformly from 0 to 255. Qt::Uninitialized skips zero-filling
// because the loop overwrites every byte, and a size of 0 gives an empty array.
QByteArray randomBytes(QRandomGenerator &random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// A frame of a received ID whose body properties may lie: a declared length
// that does not match, the sub-package bit, bits above the length.
QByteArray lyingFrame(QRandomGenerator &random)
{
    const quint16 id = ReceivedIds[random.bounded(int(std::size(ReceivedIds)))];
    // bounded(0, 80) excludes its upper end, so bodies are 0 to 79 bytes long.
    const QByteArray body = randomBytes(random, random.bounded(0, 80));
    // Two of the four switch outcomes leave -1, which the switch marks as honest properties. The
    // other two outcomes put a made-up value into the header.
    int properties = -1;
    switch (random.bounded(4)) {
    case 0:
        // Any 16-bit value, so the length field, the 0x2000 bit and the bits above the length are
        // all random.
        properties = int(random.bounded(0x10000));
        break;
    case 1:
        // Sets bit 0x2000 together with a random length from 0 to 0x3FF, which is unrelated to the
        // real body size.
        properties = 0x2000 | int(random.bounded(0, 0x400));
        break;
    default:
        break; // honest
    }
    // The flow number and the six header bytes are random too, so nothing in the header can be
    // trusted.
    QByteArray f = frame(id, body, quint16(random.bounded(0x10000)), randomBytes(random, 6), properties);
    // Sometimes cut inside, keeping the end flag as the splitter would.
    if (random.bounded(3) == 0 && f.size() > 2)
        f = f.left(random.bounded(1, int(f.size()))) + QByteArray(1, char(0x7E));
    // Escaping happens after the cut, so a truncated frame is escaped just as a whole one would
    // be.
    ByteUtility::escapeMessage(f);
    return f;
}

// Follows the receive path for one frame taken from a stream. It turns 7D sequences back into
// bytes, rejects the frame with a result of 0 when unescapeMessage refuses it, and otherwise
// parses the frame and reads every field. The sum feeds the callers' sum != 0 checks.
quint64 receive(const QByteArray &escapedFrame)
{
    QByteArray raw = escapedFrame;
    ByteUtility::dealByte7D(raw);
    if (!ByteUtility::unescapeMessage(raw))
        return 0;
    // The result of fromBytes is dereferenced directly because this code treats acceptance by
    // unescapeMessage as meaning a frame can be built.
    quint64 sum = readEverything(*TerminalFrame::fromBytes(raw));
    // When widenPositionReport rewrites raw in place, the widened frame is parsed and read a
    // second time.
    if (ByteUtility::widenPositionReport(raw))
        sum += readEverything(*TerminalFrame::fromBytes(raw));
    return sum;
}
} // namespace

// Random and truncated input through the splitter, the unescaping and every
// reader; the sanitizers catch any read past the bytes.
class TestCodecFuzz : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void streamsOfLyingFrames();
    void truncatedFramesDirectly();
    void randomBytesAnywhere();
};

// Runs 300 rounds of 20 lying frames each. A quarter of the time, 1 to 19 junk bytes follow a
// frame. Each stream is split in chunks of 1 to 299 bytes.
void TestCodecFuzz::streamsOfLyingFrames()
{
    QRandomGenerator random(0x7E7D);
    QByteArray reassembly;
    quint64 sum = 0;
    int frames = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray stream;
        for (int n = 0; n < 20; ++n) {
            stream += lyingFrame(random);
            if (random.bounded(4) == 0)
                stream += randomBytes(random, random.bounded(1, 20));
        }
        for (qsizetype at = 0; at < stream.size();) {
            // qMin clamps the last chunk to the bytes that remain, so sliced never goes past the
            // stream.
            const qsizetype size = qMin<qsizetype>(random.bounded(1, 300), stream.size() - at);
            QList<QByteArray> out;
            ByteUtility::dealByte7E(QByteArrayView(stream).sliced(at, size), out, reassembly);
            // This must hold after every chunk, however much unterminated input has piled up.
            QVERIFY(reassembly.size() <= ByteUtility::ReassemblyCap);
            for (const QByteArray &f : out)
                sum += receive(f);
            frames += int(out.size());
            at += size;
        }
    }
    // 300 rounds of 20 frames make 6000 frames sent, so at least half of them must be split out
    // despite the junk and the cuts.
    QVERIFY(frames > 3000);
    QVERIFY(sum != 0);
}

// Passes every prefix of a frame, from empty to whole, straight to fromBytes without splitting or
// unescaping. fromBytes may return null for a prefix.
void TestCodecFuzz::truncatedFramesDirectly()
{
    QRandomGenerator random(0x0801);
    quint64 sum = 0;
    for (int round = 0; round < 400; ++round) {
        const QByteArray body = randomBytes(random, random.bounded(0, 64));
        const quint16 id = ReceivedIds[random.bounded(int(std::size(ReceivedIds)))];
        // The length field is always 0x3FF (1023), while the body has only 0 to 63 bytes. Half the
        // frames also set 0x2000.
        const int properties = random.bounded(2) ? 0x2000 | 0x3FF : 0x3FF;
        const QByteArray whole = frame(id, body, 1, QByteArray::fromHex("013511221122"), properties);
        for (qsizetype size = 0; size <= whole.size(); ++size) {
            // The bytes as they would reach a reader: exactly as long as received.
            const QByteArray prefix = whole.left(size);
            if (const auto f = TerminalFrame::fromBytes(prefix))
                sum += readEverything(*f);
            // dealByte7D and widenPositionReport also run on every prefix. Their results are
            // ignored, so only memory errors can fail here.
            QByteArray copy = prefix;
            ByteUtility::dealByte7D(copy);
            ByteUtility::widenPositionReport(copy);
        }
    }
    QVERIFY(sum != 0);
}

// Runs 2000 rounds of 0 to 119 random bytes through receive, the escape round trip and the
// splitter. In half the non-empty rounds, the first byte is forced to the 0x7E flag.
void TestCodecFuzz::randomBytesAnywhere()
{
    QRandomGenerator random(0x8FE6);
    QByteArray reassembly;
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = randomBytes(random, random.bounded(0, 120));
        if (!bytes.isEmpty() && random.bounded(2))
            bytes[0] = 0x7E;
        receive(bytes);
        // Escaping and then dealByte7D must give back the input. Inputs shorter than 2 bytes are
        // left out of the comparison.
        QByteArray escaped = bytes;
        ByteUtility::escapeMessage(escaped);
        ByteUtility::dealByte7D(escaped);
        if (bytes.size() >= 2)
            QCOMPARE(escaped, bytes);
        QList<QByteArray> out;
        // reassembly is shared across all 2000 rounds, so leftovers from one round are prefixed to
        // the next round's bytes.
        ByteUtility::dealByte7E(bytes, out, reassembly);
        for (const QByteArray &f : out)
            receive(f);
    }
}

QUONDA_TEST(TestCodecFuzz)
#include "tst_CodecFuzz.moc"

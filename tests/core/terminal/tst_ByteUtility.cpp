/*
 * Checks the terminal byte helpers on frames laid out by hand with FrameFixtures: BCD packing of
 * terminal IDs and times, 0x7D escaping in both directions, and the minimum whole-header length.
 * It also covers widening position reports, terminal ID normal forms and the 0x7E stream splitter
 * dealByte7E. The splitter carries unfinished bytes between reads in a reassembly buffer, either
 * passed in or the shared one in AppMemoryData. Seeded random streams are fed to the splitter cut
 * at every point and in random chunks, to show that the frames it emits do not depend on where
 * reads end. Further checks ensure it keeps its buffer under ReassemblyCap and recovers after
 * noise.
 */
#include "core/manager/AppMemoryData.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "core/terminal/MessageId.h"

#include "FrameFixtures.h"
#include "TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace FrameFixtures;
using namespace Qt::StringLiterals;

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Takes the frame by value, so escapeMessage can rewrite it in place without touching the caller's
// bytes.
QByteArray escaped(QByteArray frame)
{
    ByteUtility::escapeMessage(frame);
    return frame;
}

// Frames with escapes in the header and body, the way a relay sends them.
QList<QByteArray> sampleFrames(QRandomGenerator &random, int count)
{
    // Bodies are 0 to 59 random bytes, and random IDs and flow numbers may add flag or escape
    // bytes to the header too.
    QList<QByteArray> frames;
    for (int i = 0; i < count; ++i) {
        QByteArray body(int(random.bounded(0, 60)), Qt::Uninitialized);
        for (char &b : body)
            b = char(random.bounded(256));
        // Forcing a 0x7E into every third body and a 0x7D into every fourth means those frames
        // always need escaping; frame 0 gets both.
        if (!body.isEmpty() && i % 3 == 0)
            body[0] = 0x7E;
        if (body.size() > 1 && i % 4 == 0)
            body[1] = 0x7D;
        frames.append(escaped(frame(quint16(random.bounded(0x10000)), body, quint16(random.bounded(0x10000)))));
    }
    return frames;
}
} // namespace

class TestByteUtility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void terminalToBcd_data();
    void terminalToBcd();
    void bcdToText_data();
    void bcdToText();
    void bcdToInt();
    void escapeAndUnescape_data();
    void escapeAndUnescape();
    void dealByte7D_data();
    void dealByte7D();
    void acceptsOnlyFramesWithAWholeHeader();
    void splitterCases_data();
    void splitterCases();
    void splitterIgnoresHowTheStreamIsCut();
    void splitterStaysInStepOnNoise();
    void reassemblyBufferIsCapped();
    void sharedBufferIsClearedForANewConnection();
    void widensPositionReports();
    void normalTerminalIds_data();
    void normalTerminalIds();
};

// IDs are left-padded with zeros to 12 digits and packed two digits per byte, so "25" becomes 00
// 00 00 00 00 25. Any character that is not an ASCII digit, full-width digits included, counts as
// 0. More than 12 characters give an empty result.
void TestByteUtility::terminalToBcd_data()
{
    QTest::addColumn<QString>("terminalId");
    QTest::addColumn<QByteArray>("bcd");
    QTest::newRow("11 digits") << u"12345678901"_s << hex("012345678901");
    QTest::newRow("12 digits") << u"123456789012"_s << hex("123456789012");
    QTest::newRow("fleet header") << u"000000000000"_s << hex("000000000000");
    QTest::newRow("short fleet user ID") << u"25"_s << hex("000000000025");
    QTest::newRow("non-digits count as 0") << u"1a3-5678901"_s << hex("010305678901");
    QTest::newRow("full-width digit counts as 0") << u"１2345678901"_s << hex("002345678901");
    QTest::newRow("empty") << QString() << hex("000000000000");
    QTest::newRow("13 characters have no 6-byte form") << u"1234567890123"_s << QByteArray();
}

void TestByteUtility::terminalToBcd()
{
    QFETCH(QString, terminalId);
    QFETCH(QByteArray, bcd);
    QCOMPARE(ByteUtility::terminalIDStringToBCD(terminalId).toHex(), bcd.toHex());
}

// Each nibble is written as its decimal value, so FA01 reads F=15, A=10, 0, 1 and gives "151001".
void TestByteUtility::bcdToText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("terminal number") << hex("012345678901") << u"012345678901"_s;
    QTest::newRow("time") << hex("130501083000") << u"130501083000"_s;
    QTest::newRow("nibbles above 9 write two characters") << hex("FA01") << u"151001"_s;
    QTest::newRow("none") << QByteArray() << QString();
}

void TestByteUtility::bcdToText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ByteUtility::BCDToTerminalIDString(bytes), text);
}

// An empty input gives 0, and a nibble above 9 still adds its value, so 0A reads as 10.
void TestByteUtility::bcdToInt()
{
    QCOMPARE(ByteUtility::BCDtoInt({}), 0);
    QCOMPARE(ByteUtility::BCDtoInt(hex("1234")), 1234);
    QCOMPARE(ByteUtility::BCDtoInt(hex("0A")), 10);
    QCOMPARE(ByteUtility::BCDtoInt(hex("130501083000")), Q_INT64_C(130501083000));
    // Far more bytes than fit: wraps, and the sanitizer sees no overflow.
    ByteUtility::BCDtoInt(QByteArray(40, char(0x99)));
}

// Inside the frame, 0x7E becomes 7D 02 and 0x7D becomes 7D 01. The first and last bytes are flags
// and are left alone, so "runs" turns 7D 7D 7E 7E between flags into four escape pairs. dealByte7D
// must restore the raw bytes exactly.
void TestByteUtility::escapeAndUnescape_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("nothing to escape") << hex("7E0102037E") << hex("7E0102037E");
    QTest::newRow("7E and 7D inside") << hex("7E307E087D557E") << hex("7E307D02087D01557E");
    QTest::newRow("check code 7D") << hex("7E01027D7E") << hex("7E01027D017E");
    QTest::newRow("flags are never escaped") << hex("7E7E") << hex("7E7E");
    QTest::newRow("runs") << hex("7E7D7D7E7E7E") << hex("7E7D017D017D027D027E");
}

void TestByteUtility::escapeAndUnescape()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, wire);
    QByteArray frame = raw;
    ByteUtility::escapeMessage(frame);
    QCOMPARE(frame.toHex(' '), wire.toHex(' '));
    ByteUtility::dealByte7D(frame);
    QCOMPARE(frame.toHex(' '), raw.toHex(' '));
}

// Unescaping is a single pass. In row one, 7D 02 gives 7E and 7D 01 gives 7D, and that new 7D is
// not paired with the following 01. A 7D followed by a byte other than 01 or 02 stays. No pair may
// use the first or the last byte, and input shorter than a pair between two flags is returned
// unchanged.
void TestByteUtility::dealByte7D_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("a produced 7D is not joined with the next byte") << hex("7E7D027D01017E") << hex("7E7E7D017E");
    QTest::newRow("7D before another byte stays") << hex("7E7D037D7D027E") << hex("7E7D037D7E7E");
    QTest::newRow("7D before the end flag stays") << hex("7E01027D7E") << hex("7E01027D7E");
    QTest::newRow("pair reaching into the end flag") << hex("7E017D01") << hex("7E017D01");
    QTest::newRow("first byte is never part of a pair") << hex("7D0102037E") << hex("7D0102037E");
    QTest::newRow("too short") << hex("7E7D") << hex("7E7D");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestByteUtility::dealByte7D()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, raw);

    // The receive loop's form reads the same bytes, and copies only when it must.
    QByteArray scratch;
    // The view points into wire when nothing needed unescaping and into scratch otherwise; the
    // pointer check below tells the two apart.
    const QByteArrayView view = ByteUtility::unescaped(wire, scratch);
    QCOMPARE(view.toByteArray().toHex(' '), raw.toHex(' '));
    if (!wire.isEmpty())
        QCOMPARE(view.data() == wire.constData(), wire == raw);

    ByteUtility::dealByte7D(wire);
    QCOMPARE(wire.toHex(' '), raw.toHex(' '));
}

void TestByteUtility::acceptsOnlyFramesWithAWholeHeader()
{
    // Flag, 2-byte ID, 2-byte properties, 6-byte terminal, 2-byte flow, check code and end flag
    // make 15 bytes, the shortest frame accepted.
    const QByteArray empty = frame(MessageId::Heartbeat, {});
    QCOMPARE(empty.size(), 15);
    QVERIFY(ByteUtility::unescapeMessage(empty));
    QVERIFY(!ByteUtility::unescapeMessage(empty.left(14)));
    QVERIFY(!ByteUtility::unescapeMessage(hex("7E7E")));
    QVERIFY(!ByteUtility::unescapeMessage({}));
    // A frame that is long enough only while escaped is rejected once unescaped.
    QByteArray wire = hex("7E8FE300000123456789017D0101E57E");
    // Sixteen bytes on the wire become 15 once the one 7D 01 pair is undone, so it passes.
    ByteUtility::dealByte7D(wire);
    QCOMPARE(wire.size(), 15);
    QVERIFY(ByteUtility::unescapeMessage(wire));
    // Two escape pairs shrink these 16 bytes to 14, one short of a whole header.
    QByteArray shortWire = hex("7E8FE3000001234567897D017D01E57E");
    ByteUtility::dealByte7D(shortWire);
    QVERIFY(!ByteUtility::unescapeMessage(shortWire));
}

// A true answer means the read left nothing pending in the reassembly buffer. Adjacent flags start
// the frame at the later one, and bytes after a closed frame are dropped until the next flag.
void TestByteUtility::splitterCases_data()
{
    const QByteArray a = frame(MessageId::PositionAnswer, QByteArray(30, '\x01'));
    const QByteArray b = frame(MessageId::OnlineState, hex("01"));

    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<bool>>("answers");

    QTest::newRow("two whole frames back to back") << QList { a + b } << QList { a, b } << QList { true };
    QTest::newRow("read ends inside a frame")
        << QList { a + b.left(5), b.mid(5) } << QList { a, b } << QList { false, true };
    QTest::newRow("next read starts with the end flag")
        << QList { b.chopped(1), b.right(1) } << QList { b } << QList { false, true };
    QTest::newRow("read ends with a lone start flag")
        << QList { a + b.left(1), b.mid(1) } << QList { a, b } << QList { false, true };
    QTest::newRow("bytes between frames belong to none")
        << QList { hex("0102") + a + hex("030405") + b + hex("06") } << QList { a, b } << QList { true };
    QTest::newRow("empty read") << QList { QByteArray() } << QList<QByteArray> {} << QList { true };
    QTest::newRow("flag after a start flag starts the frame")
        << QList { hex("7E") + a } << QList { a } << QList { true };
    // A run too short to be a frame is still emitted, and its closing flag also opens the next
    // frame, so starting in mid-frame loses only the run 7E aa bb 7E.
    QTest::newRow("tail of a frame whose start was missed")
        << QList { a.mid(20) + hex("aabb") + b } << QList { hex("7Eaabb7E"), b } << QList { true };
    QTest::newRow("short run hands its closing flag on")
        << QList { hex("7E0102037E") + b.mid(1) } << QList { hex("7E0102037E"), b } << QList { true };
}

void TestByteUtility::splitterCases()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<bool>, answers);

    QByteArray reassembly;
    QList<QByteArray> out;
    QList<bool> got;
    for (const QByteArray &read : reads)
        got.append(ByteUtility::dealByte7E(read, out, reassembly));
    QCOMPARE(out, frames);
    QCOMPARE(got, answers);
    // An empty buffer must match the final answer.
    QCOMPARE(reassembly.isEmpty(), answers.constLast());
}

void TestByteUtility::splitterIgnoresHowTheStreamIsCut()
{
    // Fixed seeds keep the streams and cuts the same on every run. Stray bytes stay below 0x7E, so
    // they are never a flag.
    QRandomGenerator random(808);
    const QList<QByteArray> frames = sampleFrames(random, 40);
    QByteArray stream;
    for (const QByteArray &f : frames) {
        // Stray bytes (never a flag) between some frames.
        for (int n = int(random.bounded(0, 4)); n > 0; --n)
            stream.append(char(random.bounded(0, 0x7E)));
        stream.append(f);
    }

    const SplitResult whole = splitStream(stream, {});
    QCOMPARE(whole.frames, frames);

    // Every single cut, including at 0 and at the very end, then 300 random chunkings with gaps of
    // 1 to 63 bytes.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        const SplitResult two = splitStream(stream, { cut });
        QVERIFY2(two.frames == frames, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
    for (int round = 0; round < 300; ++round) {
        QList<qsizetype> cuts;
        for (qsizetype at = random.bounded(0, 64); at < stream.size(); at += random.bounded(1, 64))
            cuts.append(at);
        const SplitResult chunked = splitStream(stream, cuts);
        QVERIFY2(chunked.frames == frames, qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

void TestByteUtility::splitterStaysInStepOnNoise()
{
    // Random bytes with flags among them: whatever comes out must not depend on
    // the cuts, and every frame after the noise comes out whole.
    QRandomGenerator random(1808);
    // About one byte in eight is a flag, so the noise yields short junk runs. Each must still be
    // flag-bounded and longer than two bytes, and must come out the same for every cut.
    QByteArray noise(3000, Qt::Uninitialized);
    for (char &b : noise)
        b = random.bounded(8) == 0 ? char(0x7E) : char(random.bounded(256));
    const QList<QByteArray> frames = sampleFrames(random, 10);
    QByteArray stream = noise;
    for (const QByteArray &f : frames)
        stream += f;

    const SplitResult whole = splitStream(stream, {});
    QVERIFY(whole.frames.size() >= frames.size());
    QCOMPARE(whole.frames.mid(whole.frames.size() - frames.size()), frames);
    for (const QByteArray &f : whole.frames)
        QVERIFY(f.size() > 2 && f.front() == 0x7E && f.back() == 0x7E);
    for (qsizetype cut = 0; cut <= stream.size(); cut += 7)
        QCOMPARE(splitStream(stream, { cut }).frames, whole.frames);
    for (int round = 0; round < 100; ++round) {
        QList<qsizetype> cuts;
        for (qsizetype at = random.bounded(0, 200); at < stream.size(); at += random.bounded(1, 200))
            cuts.append(at);
        QCOMPARE(splitStream(stream, cuts).frames, whole.frames);
    }
}

void TestByteUtility::reassemblyBufferIsCapped()
{
    const QByteArray good = frame(MessageId::OnlineState, hex("01"));
    // This run is longer than ReassemblyCap, so it is dropped and both later frames must still
    // arrive.
    const QByteArray overlong = hex("7E") + QByteArray(ByteUtility::ReassemblyCap + 10, '\x11') + hex("7E");
    const QByteArray stream = overlong + good + good;

    // Whole, and in reads of 1000 bytes: the overlong run is dropped and the
    // buffer never holds more than the cap.
    QCOMPARE(splitStream(stream, {}).frames, (QList { good, good }));
    QByteArray reassembly;
    QList<QByteArray> out;
    // Reads of 1000 bytes force the long run to build up in the buffer, which must stay within the
    // cap after every read.
    for (qsizetype at = 0; at < stream.size(); at += 1000) {
        ByteUtility::dealByte7E(QByteArrayView(stream).sliced(at, qMin<qsizetype>(1000, stream.size() - at)), out,
                                reassembly);
        QVERIFY(reassembly.size() <= ByteUtility::ReassemblyCap);
    }
    QCOMPARE(out, (QList { good, good }));

    // A frame of exactly the cap (without its end flag) still comes through.
    const QByteArray largest = frame(0x0801, QByteArray(ByteUtility::ReassemblyCap - 14, '\x22'));
    QCOMPARE(largest.size(), ByteUtility::ReassemblyCap + 1);
    QCOMPARE(splitStream(largest, { 100, 2000, 4000 }).frames, QList { largest });
}

void TestByteUtility::sharedBufferIsClearedForANewConnection()
{
    const QByteArray good = frame(MessageId::OnlineState, hex("01"));
    QByteArray &shared = AppMemoryData::sharedInstance().subfferData();
    shared.clear();

    QList<QByteArray> out;
    // A connection drops in mid-frame...
    QVERIFY(!ByteUtility::dealByte7E(good.left(6), out));
    QCOMPARE(shared, good.left(6));
    // ...and without clearing, the new connection's first frame is swallowed.
    ByteUtility::clearReassemblyBuffer();
    QVERIFY(shared.isEmpty());
    QVERIFY(ByteUtility::dealByte7E(good, out));
    QCOMPARE(out, QList { good });
}

void TestByteUtility::widensPositionReports()
{
    const QByteArray body = report(0x80000002, 3, 30000000, 114300000, 600, 90, hex("130501083000"));
    // Properties 0x2000 | 28 give 0x201C. Widening adds 2 to the length, giving 0x201E, keeps the
    // other bits, and inserts two zero bytes at offset 13, just after the flow number. The frame
    // grows from 43 to 45 bytes.
    QByteArray f = frame(MessageId::PositionReport, body, 9, hex("012345678901"), 0x2000 | body.size());
    QVERIFY(ByteUtility::widenPositionReport(f));
    QCOMPARE(f.size(), 15 + 30);
    QCOMPARE(f.mid(1, 2), hex("0200")); // the ID stays
    QCOMPARE(f.mid(3, 2), hex("201E")); // other bits kept, length + 2
    QCOMPARE(f.mid(13, 2), hex("0000"));
    QCOMPARE(f.mid(15, 28), body);

    QByteArray answer = frame(MessageId::PositionAnswer, QByteArray(30, '\0'));
    const QByteArray before = answer;
    // Only position reports are widened; anything else, or a frame too short to hold a header,
    // returns false and is left unchanged.
    QVERIFY(!ByteUtility::widenPositionReport(answer));
    QCOMPARE(answer, before);
    QByteArray tooShort = hex("7E02007E");
    QVERIFY(!ByteUtility::widenPositionReport(tooShort));

    // The length field never wraps into the flag bits.
    QByteArray longest = frame(MessageId::PositionReport, QByteArray(1023, '\0'));
    QVERIFY(ByteUtility::widenPositionReport(longest));
    QCOMPARE(longest.mid(3, 2), hex("03FF"));
}

// IDs shorter than 12 characters are left-padded with zeros to 12; 12 are unchanged, and 13 are
// left as they are.
void TestByteUtility::normalTerminalIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("normal");
    QTest::newRow("10 digits") << QStringLiteral("1380000002") << QStringLiteral("001380000002");
    QTest::newRow("11 digits") << QStringLiteral("13800000011") << QStringLiteral("013800000011");
    QTest::newRow("12 digits") << QStringLiteral("138000000120") << QStringLiteral("138000000120");
    QTest::newRow("header form") << QStringLiteral("001380000002") << QStringLiteral("001380000002");
    QTest::newRow("13 characters") << QStringLiteral("1380000000120") << QStringLiteral("1380000000120");
}

void TestByteUtility::normalTerminalIds()
{
    QFETCH(QString, id);
    QFETCH(QString, normal);
    QCOMPARE(ByteUtility::normalTerminalId(id), normal);
    // The form a frame header carries.
    if (id.size() <= 12)
        QCOMPARE(ByteUtility::BCDToTerminalIDString(ByteUtility::terminalIDStringToBCD(id)), normal);
}

QUONDA_TEST(TestByteUtility)
#include "tst_ByteUtility.moc"

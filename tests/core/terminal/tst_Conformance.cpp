/*
 * Checks the codec against the vectors in jt808_public_vectors.txt. initTestCase parses the file
 * into blocks of keyed strings before the other slots run, and each slot picks blocks by their
 * kind value. Received blocks are split, unescaped, parsed and read, then every remaining key is
 * compared with the matching reader. Built blocks are rebuilt through DataBuilder and compared
 * with the hex field byte for byte. The whole received stream must also split the same way however
 * it is cut into chunks.
 */
#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "core/terminal/FlowCounter.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"

#include "FrameFixtures.h"
#include "TestRegistry.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

// Frames of other implementations' test suites, read from the fixture file.
class TestConformance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void receivedStreamSplitsTheSameHoweverCut();
    void receivedFrame_data();
    void receivedFrame();
    void builtFrame_data();
    void builtFrame();

private:
    using Block = QMap<QString, QString>;
    // Filters m_blocks by the kind key and keeps file order. An unknown kind gives an empty list.
    QList<Block> blocks(const QString &kind) const;
    // Decodes the block's hex field into the frame bytes as sent on the wire, flags included.
    static QByteArray wire(const Block &block) { return QByteArray::fromHex(block.value(u"hex"_s).toLatin1()); }

    // Filled once by initTestCase in file order, and only read by the slots after that.
    QList<Block> m_blocks;
};

// Lines starting with '#' and blank lines are skipped. A "[name]" line closes the current block
// and starts a new one, named by the text between the brackets: "[ab]" gives "ab". Any other line
// must be "key: value" with a non-empty key. A repeated key overwrites the earlier value.
void TestConformance::initTestCase()
{
    QFile file(QStringLiteral(QUONDA_TEST_DATA_DIR "/jt808_public_vectors.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    Block current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            if (!current.isEmpty())
                m_blocks.append(current);
            current = { { u"name"_s, line.mid(1, line.indexOf(u']') - 1) } };
            continue;
        }
        const qsizetype colon = line.indexOf(u": ");
        QVERIFY2(colon > 0, qPrintable(line));
        current.insert(line.left(colon), line.mid(colon + 2));
    }
    // The last block has no following header to close it, so it is appended after the loop.
    m_blocks.append(current);
    QCOMPARE(blocks(u"received"_s).size(), 17);
    QCOMPARE(blocks(u"built"_s).size(), 4);
    // Every block must name its source with a line that mentions a licence.
    for (const Block &block : std::as_const(m_blocks))
        QVERIFY2(block.value(u"source"_s).contains(u"licence"_s), qPrintable(block.value(u"name"_s)));
}

QList<TestConformance::Block> TestConformance::blocks(const QString &kind) const
{
    QList<Block> found;
    for (const Block &block : m_blocks) {
        if (block.value(u"kind"_s) == kind)
            found.append(block);
    }
    return found;
}

// The received frames are joined into one stream. It must split into the same frame list with no
// cut, with a single cut at each position from 0 to the full length, and with 200 random sets of
// cuts. Those sets start within the first 40 bytes and step 1 to 79 bytes apart.
void TestConformance::receivedStreamSplitsTheSameHoweverCut()
{
    QList<QByteArray> frames;
    QByteArray stream;
    for (const Block &block : blocks(u"received"_s)) {
        frames.append(wire(block));
        stream += wire(block);
    }
    auto split = [&](const QList<qsizetype> &cuts) { return FrameFixtures::splitStream(stream, cuts).frames; };
    QCOMPARE(split({}), frames);
    for (qsizetype cut = 0; cut <= stream.size(); ++cut)
        QVERIFY2(split({ cut }) == frames, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    QRandomGenerator random(0x0200);
    for (int round = 0; round < 200; ++round) {
        QList<qsizetype> cuts;
        for (qsizetype at = random.bounded(0, 40); at < stream.size(); at += random.bounded(1, 80))
            cuts.append(at);
        QVERIFY2(split(cuts) == frames, qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

void TestConformance::receivedFrame_data()
{
    QTest::addColumn<Block>("block");
    for (const Block &block : blocks(u"received"_s))
        QTest::newRow(qPrintable(block.value(u"name"_s))) << block;
}

// dealByte7E must return a single frame identical to the input. If the block has an unescaped key,
// the bytes after dealByte7D must equal it. Acceptance must match the accepted key, which defaults
// to "1".
void TestConformance::receivedFrame()
{
    QFETCH(Block, block);
    const QByteArray sent = wire(block);
    QList<QByteArray> split;
    QByteArray reassembly;
    const bool outside = ByteUtility::dealByte7E(sent, split, reassembly);
    QCOMPARE(split, QList<QByteArray> { sent });

    QByteArray raw = split.front();
    ByteUtility::dealByte7D(raw);
    if (block.contains(u"unescaped"_s))
        QCOMPARE(raw.toHex(), block.value(u"unescaped"_s).toLatin1());
    const bool accepted = ByteUtility::unescapeMessage(raw);
    QCOMPARE(accepted, block.value(u"accepted"_s, u"1"_s) == u"1"_s);
    if (!accepted) {
        // Too short for a header: its closing flag may start the next frame.
        QVERIFY(!TerminalFrame::fromBytes(raw));
        QCOMPARE(reassembly, QByteArray("\x7E"));
        return;
    }
    // The return value of dealByte7E is required to be true only for accepted frames. Rejected
    // ones return before this check.
    QVERIFY(outside);

    auto frame = TerminalFrame::fromBytes(raw);
    QVERIFY(frame);
    // Every reader runs on each vector before the keyed checks, so a read past the bytes shows up
    // even where the block has no key for it.
    FrameFixtures::readEverything(*frame);
    const bool report = frame->messageId() == MessageId::PositionReport;
    auto number = [&](const char *key) { return block.value(QLatin1String(key)).toLongLong(); };
    auto hexNumber = [&](const char *key) { return block.value(QLatin1String(key)).toULongLong(nullptr, 16); };

    // Header and body as received.
    QCOMPARE(frame->messageId(), quint16(hexNumber("id")));
    // terminalId is the header string without its first character.
    QCOMPARE(frame->terminalNumber(), block.value(u"header"_s));
    QCOMPARE(frame->terminalId(), block.value(u"header"_s).mid(1));
    QCOMPARE(frame->flowNumber(), quint16(number("flow")));
    QCOMPARE(frame->declaredBodyLength(), number("bodyLength"));
    // bodyReceived is given where the bytes received differ from the declared length. Otherwise
    // the body size must equal bodyLength.
    QCOMPARE(frame->body().size(), block.contains(u"bodyReceived"_s) ? number("bodyReceived") : number("bodyLength"));

    // Widening adds 2 to the declared length, so bodyLength 28 becomes 30, and it gives a reply
    // flow number of 0. The later keyed checks run on the widened frame.
    if (report) {
        QVERIFY(ByteUtility::widenPositionReport(raw));
        frame = TerminalFrame::fromBytes(raw);
        QCOMPARE(frame->declaredBodyLength(), number("bodyLength") + 2);
        QCOMPARE(frame->replyFlowNumber(), quint16(0));
        FrameFixtures::readEverything(*frame);
    }

    // Multimedia frames take their position from the package, and other frames from
    // positionRecord.
    std::optional<PositionRecord> position = frame->positionRecord();
    std::optional<TerminalFrame::MultimediaPackage> package;
    if (frame->messageId() == MessageId::MultimediaData) {
        package = frame->multimediaPackage();
        QVERIFY(package);
        position = package->position;
    }

    // The keys skipped here were handled above or are only bookkeeping. Any other key must match a
    // check below, and a key with no check fails the row instead of being ignored.
    for (auto it = block.cbegin(); it != block.cend(); ++it) {
        const QString &key = it.key();
        const QString &value = it.value();
        if (QStringList { u"name"_s, u"source"_s, u"hex"_s, u"kind"_s, u"malformed"_s, u"id"_s, u"header"_s, u"flow"_s,
                          u"bodyLength"_s, u"bodyReceived"_s, u"unescaped"_s, u"accepted"_s }
                .contains(key)) {
            continue;
        }
        if (key == u"reply") {
            QCOMPARE(frame->replyFlowNumber(), quint16(value.toUInt()));
        } else if (key == u"answered" || key == u"result") {
            QVERIFY(frame->generalResponse());
            if (key == u"answered")
                QCOMPARE(frame->generalResponse()->answeredId, quint16(value.toUInt(nullptr, 16)));
            else
                QCOMPARE(frame->generalResponse()->result, quint8(value.toUInt()));
        } else if (key == u"answerId") {
            QCOMPARE(frame->answerId(), quint8(value.toUInt()));
        } else if (key == u"params") {
            QStringList items;
            for (const auto &item : frame->parameterItems())
                items.append(u"%1=%2"_s.arg(item.id, 8, 16, QChar(u'0')).arg(QString::fromLatin1(item.value.toHex())));
            QCOMPARE(items.join(u' '), value);
        } else if (key == u"alarm" || key == u"status") {
            QVERIFY(position);
            QCOMPARE(key == u"alarm" ? position->alarmWord() : position->statusWord(), value.toUInt(nullptr, 16));
        } else if (key == u"lat") {
            QVERIFY(position);
            QCOMPARE(position->latitudeMillionths(), value.toUInt());
            // The degree value must equal the millionths divided by 1e6, so 22543096 gives
            // 22.543096.
            QCOMPARE(position->latitude(), value.toUInt() / 1000000.0);
        } else if (key == u"lng") {
            QVERIFY(position);
            QCOMPARE(position->longitudeMillionths(), value.toUInt());
        } else if (key == u"alt") {
            QVERIFY(position);
            QCOMPARE(position->altitude(), quint16(value.toUInt()));
        } else if (key == u"speed") {
            QVERIFY(position);
            QCOMPARE(position->speedTenths(), quint16(value.toUInt()));
            QCOMPARE(position->speed(), value.toUInt() / 10.0);
        } else if (key == u"dir") {
            QVERIFY(position);
            QCOMPARE(position->direction(), quint16(value.toUInt()));
        } else if (key == u"time") {
            QVERIFY(position);
            QCOMPARE(position->timeText(), value);
        } else if (key == u"total" || key == u"index") {
            const auto expected = quint16(value.toUInt());
            QCOMPARE(key == u"total" ? frame->packageTotal() : frame->packageIndex(), expected);
            QCOMPARE(key == u"total" ? package->total : package->index, expected);
        } else if (key == u"multimediaId") {
            QCOMPARE(package->multimediaId, quint32(value.toUInt(nullptr, 16)));
        } else if (key == u"media") {
            // Four space-separated hex bytes, in the order media type, format, event, channel.
            const QStringList bytes = value.split(u' ');
            QCOMPARE(package->mediaType, quint8(bytes.at(0).toUInt(nullptr, 16)));
            QCOMPARE(package->format, quint8(bytes.at(1).toUInt(nullptr, 16)));
            QCOMPARE(package->event, quint8(bytes.at(2).toUInt(nullptr, 16)));
            QCOMPARE(package->channel, quint8(bytes.at(3).toUInt(nullptr, 16)));
        } else if (key == u"pictureStart") {
            QVERIFY(package->pictureData().toHex().startsWith(value.toLatin1()));
        } else if (key == u"picture") {
            QCOMPARE(package->pictureData().toHex(), value.toLatin1());
        } else {
            QFAIL(qPrintable(u"unknown key "_s + key));
        }
    }
}

void TestConformance::builtFrame_data()
{
    QTest::addColumn<Block>("block");
    for (const Block &block : blocks(u"built"_s))
        QTest::newRow(qPrintable(block.value(u"name"_s))) << block;
}

// Rebuilds a frame from the block's builder name and arguments. The flags field is a
// space-separated list in which only emergency and display are looked for.
void TestConformance::builtFrame()
{
    QFETCH(Block, block);
    const QString terminal = block.value(u"terminal"_s);
    const QStringList flags = block.value(u"flags"_s).split(u' ');
    const bool emergency = flags.contains(u"emergency"_s);
    const bool display = flags.contains(u"display"_s);
    // Each build first advances the counter and then uses it, so setting it to flow - 1 makes the
    // frame carry flow. A flow of 0 wraps to 0xFFFF, which then gives 0.
    FlowCounter::setCurrent(quint16(block.value(u"flow"_s).toUInt() - 1));

    std::optional<QByteArray> frame;
    const QString builder = block.value(u"build"_s);
    if (builder == u"text") {
        frame = DataBuilder::buildVehicleTextRequestWithTerminalID(terminal, emergency, display, false, false,
                                                                   block.value(u"text"_s));
    } else if (builder == u"question") {
        // A block value is one line, so answers are separated by '|' in the file and turned into
        // the newline-separated list the builder takes.
        const QString answers = block.value(u"answers"_s).replace(u'|', u'\n');
        frame = DataBuilder::buildVehicleAskRequestWithTerminalID(terminal, block.value(u"question"_s), answers,
                                                                  emergency, display, false, false);
    } else if (builder == u"lock") {
        frame = DataBuilder::buildVehicleLockWithTerminalID(terminal, block.value(u"lock"_s).toInt());
    } else {
        QFAIL(qPrintable(u"unknown builder "_s + builder));
    }
    QVERIFY(frame);
    // Both sides are compared as spaced hex so that a mismatch shows which byte differs.
    QCOMPARE(frame->toHex(' '), wire(block).toHex(' '));
}

QUONDA_TEST(TestConformance)
#include "tst_Conformance.moc"

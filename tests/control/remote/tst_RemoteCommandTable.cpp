/*
 * Tests the static helpers of RemoteCommandTable. They cover the fourteen commands laid out in two
 * sections, which rows each group enables, which tags build a tracked frame or await a reply, and
 * the order of the upgrade parameters. They also cover parsing of the report interval and the UDP
 * port, the terminal query datagram, the firmware version read from a 0x0F0A answer, and the
 * command named by a bit of a control frame. The helpers in the anonymous namespace build the
 * frames these tests feed in.
 */
#include "control/remote/RemoteCommandTable.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/FlowNumManage.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/PortNumber.h"
#include "peers/FakeRelay.h"

#include "TestRegistry.h"

#include <QTest>

namespace {
const QString terminalId = QStringLiteral("13800000001");

TerminalFrame firmwareAnswer(const QByteArray &body)
{
    // Builds the frame with flow number 7 through the fake relay, then undoes the 0x7D escaping as
    // the link would before parsing it.
    QByteArray frame = FakeRelay::buildFrame(0x0F0A, terminalId, 7, body);
    ByteUtility::dealByte7D(frame);
    return *TerminalFrame::fromBytes(frame);
}

// A 19-byte control frame whose byte 13 is given (header of 13 bytes, body of
// 4, check code, end flag).
QByteArray controlFrame(quint8 bits)
{
    // Every byte starts at zero; only the flags at both ends, the message ID in bytes 1 and 2
    // (0x0F01) and the body length 4 in byte 4 are set, and byte 17, the check code, stays zero.
    QByteArray frame(19, '\0');
    frame[0] = '\x7E';
    frame[1] = '\x0F';
    frame[2] = '\x01';
    frame[4] = '\x04';
    frame[13] = char(bits);
    frame[18] = '\x7E';
    return frame;
}
} // namespace

class TestRemoteCommandTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tableHasFourteenRowsInTwoSections();
    void enabling_data();
    void enabling();
    void trackedFramesNeedTheirTag();
    void upgradeParametersFollowTheMessageOrder();
    void reportInterval_data();
    void reportInterval();
    void udpPort_data();
    void udpPort();
    void terminalQueryDatagram();
    void firmwareVersion_data();
    void firmwareVersion();
    void commandFromData_data();
    void commandFromData();
};

void TestRemoteCommandTable::tableHasFourteenRowsInTwoSections()
{
    // The fourteen commands split 6 + 8; row 8 of section 1 is one past its last row, and section
    // 2 has no rows.
    QCOMPARE(RemoteCommandTable::commands().size(), 14);
    QCOMPARE(RemoteCommandTable::rowCount(0), 6);
    QCOMPARE(RemoteCommandTable::rowCount(1), 8);
    QCOMPARE(RemoteCommandTable::rowCount(2), 0);
    QVERIFY(!RemoteCommandTable::command(1, 8));
    // Each tag from 1 to 14 must lead to a command whose section and row lead back to the same
    // entry, so tags and table positions match one to one.
    for (int tag = 1; tag <= 14; ++tag) {
        const RemoteCommandTable::Command *command = RemoteCommandTable::commandForTag(tag);
        QVERIFY(command);
        QCOMPARE(RemoteCommandTable::command(command->section, command->row), command);
    }
    QCOMPARE(RemoteCommandTable::command(0, 2)->height, 310);
    QCOMPARE(RemoteCommandTable::command(0, 0)->kind, RemoteCommandTable::FormKind::Picture);
}

void TestRemoteCommandTable::enabling_data()
{
    QTest::addColumn<bool>("isBubiao");
    // Each digit is one row, 1 when the row is enabled.
    QTest::addColumn<QString>("rows"); // section 0, blank, section 1
    // Under 部标 all of section 0 and all of section 1 except rows 2 and 3 are enabled; under the
    // other group only row 1 of each section is.
    QTest::newRow("部标") << true << QStringLiteral("111111 11001111");
    QTest::newRow("C 组") << false << QStringLiteral("010000 01000000");
}

void TestRemoteCommandTable::enabling()
{
    QFETCH(bool, isBubiao);
    QFETCH(QString, rows);
    QString seen;
    for (int section = 0; section < 2; ++section) {
        if (section)
            seen += QLatin1Char(' ');
        for (int row = 0; row < RemoteCommandTable::rowCount(section); ++row)
            seen += RemoteCommandTable::isEnabled(*RemoteCommandTable::command(section, row), isBubiao)
                ? QLatin1Char('1')
                : QLatin1Char('0');
    }
    QCOMPARE(seen, rows);
}

void TestRemoteCommandTable::trackedFramesNeedTheirTag()
{
    // Tags 1, 2 and the out-of-range tag 15 build no tracked frame when the parameters are empty.
    QVERIFY(!RemoteCommandTable::trackedFrame(1, terminalId, {}));
    QVERIFY(!RemoteCommandTable::trackedFrame(2, terminalId, {}));
    QVERIFY(!RemoteCommandTable::trackedFrame(15, terminalId, {}));
    // A number that is not 11 characters builds no call.
    QVERIFY(!RemoteCommandTable::trackedFrame(7, terminalId, { QStringLiteral("1380000000") }));
    // A number of exactly 11 characters is enough for tag 7 to build its frame.
    QVERIFY(RemoteCommandTable::trackedFrame(7, terminalId, { QStringLiteral("13800000000") }));
    // An empty terminal ID builds nothing, even for tag 11, which needs no parameters.
    QVERIFY(!RemoteCommandTable::trackedFrame(11, QString(), {}));
    QVERIFY(RemoteCommandTable::awaitsReply(9) && RemoteCommandTable::awaitsReply(14));
    QVERIFY(!RemoteCommandTable::awaitsReply(6) && !RemoteCommandTable::awaitsReply(3));
}

void TestRemoteCommandTable::upgradeParametersFollowTheMessageOrder()
{
    QVariantMap info;
    // Keys yuancheng_1 to yuancheng_11 hold v1 to v11, so the output shows which key lands in each
    // slot.
    for (int i = 1; i <= 11; ++i)
        info.insert(QStringLiteral("yuancheng_%1").arg(i), QStringLiteral("v%1").arg(i));
    const QStringList parameters = RemoteCommandTable::upgradeParameters(info);
    // yuancheng_9 comes first, slot 5 stays empty, yuancheng_8 comes before yuancheng_7 and
    // yuancheng_11 is dropped: slot 0 is v9, slot 6 is v5 and slot 9 is v7.
    QCOMPARE(parameters, QStringList({ "v9", "v1", "v2", "v3", "v4", "", "v5", "v6", "v8", "v7", "v10" }));
}

void TestRemoteCommandTable::reportInterval_data()
{
    QTest::addColumn<QString>("text");
    // value_or(0) turns a refused text into 0, so a 0 row covers both a refused text and zero
    // itself.
    QTest::addColumn<qint64>("interval"); // 0: none
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("zero") << QStringLiteral("0") << qint64(0);
    QTest::newRow("letters") << QStringLiteral("abc") << qint64(0);
    QTest::newRow("thirty") << QStringLiteral("30") << qint64(30);
    QTest::newRow("negative") << QStringLiteral("-5") << qint64(0);
    // Leading digits are read and the text after them is ignored: "45秒" gives 45, while the sign
    // in "-5" leaves no interval.
    QTest::newRow("digits then text") << QStringLiteral("45秒") << qint64(45);
}

void TestRemoteCommandTable::reportInterval()
{
    QFETCH(QString, text);
    QFETCH(qint64, interval);
    QCOMPARE(RemoteCommandTable::reportInterval(text).value_or(0), interval);
}

void TestRemoteCommandTable::udpPort_data()
{
    QTest::addColumn<QString>("text");
    // Port 0 is not a valid port, so the test also checks that rows expecting 0 give no value at
    // all rather than a parsed zero.
    QTest::addColumn<int>("port"); // 0: no port
    QTest::newRow("plain") << QStringLiteral("9888") << 9888;
    QTest::newRow("smallest") << QStringLiteral("1") << 1;
    QTest::newRow("largest") << QStringLiteral("65535") << 65535;
    // Blanks around the number and leading zeros are accepted: " 80 " and "00080" both give 80.
    QTest::newRow("between blanks") << QStringLiteral(" 80 ") << 80;
    QTest::newRow("leading zeros") << QStringLiteral("00080") << 80;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("one past") << QStringLiteral("65536") << 0;
    QTest::newRow("past 16 bits") << QStringLiteral("70000") << 0;
    QTest::newRow("five nines") << QStringLiteral("99999") << 0;
    // A number too large even for 64 bits is refused rather than wrapped into range.
    QTest::newRow("past 64 bits") << QStringLiteral("99999999999999999999") << 0;
    // A leading plus sign is refused even though 80 itself is a valid port.
    QTest::newRow("a sign") << QStringLiteral("+80") << 0;
    QTest::newRow("digits and a letter") << QStringLiteral("8a") << 0;
    QTest::newRow("not a number") << QStringLiteral("port") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestRemoteCommandTable::udpPort()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(int(PortNumber::fromText(text).value_or(0)), port);
    if (port == 0)
        QVERIFY(!PortNumber::fromText(text));
    // The upgrade command goes out only with a port that is one.
    QStringList parameters(11);
    parameters[6] = text;
    QCOMPARE(RemoteCommandTable::trackedFrame(3, terminalId, parameters).has_value(), port != 0);
}

void TestRemoteCommandTable::terminalQueryDatagram()
{
    const QByteArray datagram = RemoteCommandTable::terminalQueryDatagram(terminalId);
    // The terminal ID sits between '*' and ",A#" as plain ASCII: 1 + 11 + 3 = 15 bytes.
    QCOMPARE(datagram, QByteArray("*13800000001,A#"));
    QCOMPARE(datagram.size(), 15);
}

void TestRemoteCommandTable::firmwareVersion_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("version"); // "<null>": a null version
    // The date after the underscore is cut off but the underscore is kept: QD-T1.2.3_20141201
    // gives QD-T1.2.3_.
    QTest::newRow("version and date") << QByteArray("QD-T1.2.3_20141201") << true << QStringLiteral("QD-T1.2.3_");
    QTest::newRow("no date") << QByteArray("QD-T1.2.3") << true << QStringLiteral("QD-T1.2.3");
    QTest::newRow("empty body") << QByteArray() << false << QString();
    // A body with bytes outside ASCII still gives a value, but that value is a null string.
    QTest::newRow("not ASCII") << QByteArray("V\xB0\xE6 2014") << true << QStringLiteral("<null>");
}

void TestRemoteCommandTable::firmwareVersion()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, present);
    QFETCH(QString, version);
    const std::optional<QString> read = RemoteCommandTable::firmwareVersion(firmwareAnswer(body));
    QCOMPARE(read.has_value(), present);
    if (present)
        QCOMPARE(read->isNull() ? QStringLiteral("<null>") : *read, version);
}

void TestRemoteCommandTable::commandFromData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("command"); // empty: none
    // Byte 13 picks the command by its lowest set bit: 0x01 is bit 0 and 0x08 is bit 3.
    QTest::newRow("bit 0") << controlFrame(0x01) << QStringLiteral("油路断开");
    QTest::newRow("bit 3") << controlFrame(0x08) << QStringLiteral("电路恢复");
    // 0x84 sets bits 2 and 7; the lowest, bit 2, decides the command.
    QTest::newRow("first set bit counts") << controlFrame(0x84) << QStringLiteral("电路断开");
    QTest::newRow("bit 7") << controlFrame(0x80) << QStringLiteral("远程寻车");
    QTest::newRow("no bit") << controlFrame(0x00) << QString();
    // 18 bytes is one short of a whole control frame, so no command is read.
    QTest::newRow("too short") << controlFrame(0x01).left(18) << QString();
    // A 14-byte frame with its own opening and closing 0x7E comes first; the control frame after
    // it must still be found.
    QTest::newRow("after a longer frame")
        << QByteArray::fromHex("7e0001000000000000000000007e") + controlFrame(0x20) << QStringLiteral("远程关门");
    // The leading bytes start with a 0x7E but have no closing flag before the control frame's
    // opening 0x7E, and the command must still be read.
    QTest::newRow("sharing a flag") << QByteArray::fromHex("7e00010203") + controlFrame(0x40)
                                    << QStringLiteral("远程启动");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestRemoteCommandTable::commandFromData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, command);
    QCOMPARE(RemoteCommandTable::commandFromData(data).value_or(QString()), command);
}

QUONDA_TEST(TestRemoteCommandTable)
#include "tst_RemoteCommandTable.moc"

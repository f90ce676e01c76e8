/*
 * Tests how VEMReportAlarmView turns the alarm word of a terminal position frame into its text:
 * one line per recognised alarm bit, and a single vibration for each refresh that produces any
 * text. Each test creates its own Haptics::Recorder before the view, so only vibrations from that
 * test are counted.
 */
#include "control/status/VEMReportAlarmView.h"

#include "ControlTestSupport.h"
#include "TestRegistry.h"

#include "platform/Haptics.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace ControlTest;

class TestVEMReportAlarmView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithAnEmptyRecord();
    void oneLinePerAlarmBit_data();
    void oneLinePerAlarmBit();
    void shortBodyHasNoAlarmWord();
};

// A new view already holds bytes that parse as a frame with an all-zero terminal number, and
// refreshing it shows nothing and does not vibrate.
void TestVEMReportAlarmView::startsWithAnEmptyRecord()
{
    Haptics::Recorder vibrations;
    VEMReportAlarmView view;
    const std::optional<TerminalFrame> frame = TerminalFrame::fromBytes(view.data());
    QVERIFY(frame);
    QCOMPARE(frame->terminalNumber(), QStringLiteral("000000000000"));
    view.refreshVEMReportAlarmView();
    QCOMPARE(view.alarmTextView()->toPlainText(), QString());
    QCOMPARE(vibrations.count(), 0);
}

void TestVEMReportAlarmView::oneLinePerAlarmBit_data()
{
    QTest::addColumn<quint32>("alarmWord");
    QTest::addColumn<QString>("text");
    // Bit 0 alone gives the single line for bit 0, with a trailing newline.
    QTest::newRow("emergency") << quint32(1u << 0) << "紧急报警\n";
    // Bits 31, 8 and 0 are ORed high to low, yet the text lists bit 0's line first and bit 31's
    // line last.
    QTest::newRow("three, listed in order")
        << quint32((1u << 31) | (1u << 8) | (1u << 0)) << "紧急报警\n终端主电源掉电\n非法开门\n";
    // Every bit set yields exactly seven lines, so the other 25 bits add nothing.
    QTest::newRow("all seven and others")
        << quint32(0xFFFFFFFF) << "紧急报警\n超速报警\n终端主电源掉电\n震动报警\n刹车报警\n车辆非法点火\n非法开门\n";
    // Bits 2 and 20 have no line, so the text is empty and the check below expects no vibration.
    QTest::newRow("only bits not listed") << quint32((1u << 2) | (1u << 20)) << "";
}

void TestVEMReportAlarmView::oneLinePerAlarmBit()
{
    QFETCH(quint32, alarmWord);
    QFETCH(QString, text);
    Haptics::Recorder vibrations;
    FakeRelay::Terminal terminal;
    terminal.alarmWord = alarmWord;
    VEMReportAlarmView view;
    view.setData(positionFrame(terminal).bytes().toByteArray());
    view.refreshVEMReportAlarmView();
    QCOMPARE(view.alarmTextView()->toPlainText(), text);
    // There is one vibration whether one line or seven are shown, and none when the text is empty.
    QCOMPARE(vibrations.count(), text.isEmpty() ? 0 : 1);
}

void TestVEMReportAlarmView::shortBodyHasNoAlarmWord()
{
    // The four body bytes hold the same leading two bytes as the short frame in the status view
    // test, followed by only half of a four-byte alarm word.
    QByteArray frame = FakeRelay::buildFrame(0x0201, QStringLiteral("13800000001"), 1, QByteArray::fromHex("0001FFFF"));
    ByteUtility::dealByte7D(frame);
    QCOMPARE(VEMReportAlarmView::alarmText(frame), QString());
    // A buffer that does not parse as a full frame also gives empty text instead of failing.
    QCOMPARE(VEMReportAlarmView::alarmText(QByteArray("~short~")), QString());
}

QUONDA_TEST(TestVEMReportAlarmView)
#include "tst_VEMReportAlarmView.moc"

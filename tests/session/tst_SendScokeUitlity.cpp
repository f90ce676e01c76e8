/*
 * Checks the socket send helpers against a loopback peer. It covers which tags and message IDs the
 * position and online-state queries write, that a missing frame or link writes nothing, and how a
 * timeout in seconds becomes milliseconds. TagRecorder is the link's delegate and collects each
 * tag that the link reports as written.
 */
#include "LoopbackPeer.h"

#include "platform/TcpLink.h"
#include "session/linkhelpers/SendScokeUitlity.h"

#include "TestRegistry.h"

#include <QTest>

namespace {
class TagRecorder : public TcpLinkDelegate
{
public:
    QList<long> written;
    void didWriteDataWithTag(TcpLink *, long tag) override { written << tag; }
};
} // namespace

class TestSendScokeUitlity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void queriesGoOutWithTheirTags();
    void nullBytesOrNoLinkWriteNothing();
    void timeoutsInMilliseconds_data();
    void timeoutsInMilliseconds();
};

void TestSendScokeUitlity::queriesGoOutWithTheirTags()
{
    LoopbackPeer peer;
    TagRecorder recorder;
    TcpLink link(&recorder);
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    SendScokeUitlity::sendPositionInformationQuery(QStringLiteral("13800138000"), &link);
    // The position query writes two frames, tagged 33 and 34.
    QTRY_COMPARE(recorder.written, (QList<long> { 33, 34 }));
    QTRY_COMPARE(messageIds(peer.last().received), (QList<quint16> { 0x8201, 0x8FE6 }));
    // Bytes 5 to 10 come after the start flag, message ID and properties; the 11-digit number is
    // padded with a leading 0 to 12 BCD digits.
    QCOMPARE(peer.last().received.mid(5, 6), QByteArray::fromHex("013800138000"));

    SendScokeUitlity::sendOnLineStateQuery(QStringLiteral("13800138000"), &link);
    // The online-state query writes a single frame, tagged 34.
    QTRY_COMPARE(recorder.written, (QList<long> { 33, 34, 34 }));
}

void TestSendScokeUitlity::nullBytesOrNoLinkWriteNothing()
{
    LoopbackPeer peer;
    TagRecorder recorder;
    TcpLink link(&recorder);
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    QTRY_VERIFY(link.isConnected());
    SendScokeUitlity::writeData(std::nullopt, 5, 7, &link);
    SendScokeUitlity::writeData(QByteArray("lost"), 5, 8, nullptr);
    SendScokeUitlity::writeData(QByteArray("sent"), 5, 9, &link);
    QTRY_COMPARE(recorder.written, QList<long> { 9 });
    QTRY_COMPARE(peer.last().received, QByteArray("sent"));
}

void TestSendScokeUitlity::timeoutsInMilliseconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("ms");
    QTest::newRow("whole") << 5.0 << 5000;
    // 10.5 ms is rounded up to 11, not truncated to 10.
    QTest::newRow("fraction") << 0.0105 << 11;
    QTest::newRow("zero") << 0.0 << 0;
    // Negative and NaN inputs give -1, meaning no timeout, and very large values are capped at one
    // day.
    QTest::newRow("negative: none") << -1.0 << -1;
    QTest::newRow("not a number: none") << std::nan("") << -1;
    QTest::newRow("beyond a day: a day") << 1e12 << 86400000;
}

void TestSendScokeUitlity::timeoutsInMilliseconds()
{
    QFETCH(double, seconds);
    QFETCH(int, ms);
    QCOMPARE(SendScokeUitlity::timeoutMs(seconds), ms);
}

QUONDA_TEST(TestSendScokeUitlity)
#include "tst_SendScokeUitlity.moc"

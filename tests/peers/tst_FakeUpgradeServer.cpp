/*
 * Tests the UDP server that answers terminal queries of the form *<ID>,A#. init starts the server,
 * sets an answer for one real ID and a marker answer for 99999999999, and binds a client socket on
 * loopback. Each test then goes through exchange, which sends its datagram followed by the marker
 * query and collects replies until the marker answer arrives. Answers must be encoded as GB18030,
 * and malformed datagrams, or a query while the server is silent, must get no reply.
 */
#include "core/util/Gb18030.h"
#include "peers/FakeUpgradeServer.h"

#include "TestRegistry.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

class TestFakeUpgradeServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void answersTerminalQueries_data();
    void answersTerminalQueries();
    void leavesOtherDatagramsUnanswered_data();
    void leavesOtherDatagramsUnanswered();

private:
    // Sends one datagram and then a known query, and gives the answers that
    // came back in order: the known query's answer arrives last, so anything
    // before it answered the first datagram.
    QList<QByteArray> exchange(const QByteArray &datagram);

    std::unique_ptr<FakeUpgradeServer> m_server;
    std::unique_ptr<QUdpSocket> m_client;
};

void TestFakeUpgradeServer::init()
{
    m_server = std::make_unique<FakeUpgradeServer>();
    QVERIFY(m_server->listen());
    m_server->setAnswer(QStringLiteral("13800000001"), QStringLiteral("终端13800000001：固件QD-T1.2.3"));
    m_server->setAnswer(QStringLiteral("99999999999"), QStringLiteral("marker"));
    m_client = std::make_unique<QUdpSocket>();
    QVERIFY(m_client->bind(QHostAddress::LocalHost, 0));
}

void TestFakeUpgradeServer::cleanup()
{
    m_client.reset();
    m_server.reset();
}

QList<QByteArray> TestFakeUpgradeServer::exchange(const QByteArray &datagram)
{
    QList<QByteArray> answers;
    m_client->writeDatagram(datagram, QHostAddress::LocalHost, m_server->port());
    // The marker query follows the test datagram on the same socket, so its answer closes off
    // anything the first datagram caused.
    m_client->writeDatagram("*99999999999,A#", QHostAddress::LocalHost, m_server->port());
    const bool marked = QTest::qWaitFor(
        [&] {
            while (m_client->hasPendingDatagrams()) {
                const QNetworkDatagram answer = m_client->receiveDatagram();
                answers.append(answer.data());
            }
            // Keeps waiting until the marker answer is the newest datagram received.
            return !answers.isEmpty() && answers.last() == "marker";
        },
        5000);
    if (!marked)
        return { "no marker" };
    // Drops the marker's own answer, leaving only replies to the test datagram.
    answers.removeLast();
    return answers;
}

void TestFakeUpgradeServer::answersTerminalQueries_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");
    QTest::newRow("known terminal") << QByteArray("*13800000001,A#") << "终端13800000001：固件QD-T1.2.3";
    // An ID with no answer set still gets a reply, built around that ID.
    QTest::newRow("unknown terminal") << QByteArray("*13800000009,A#") << "终端13800000009未登记";
}

void TestFakeUpgradeServer::answersTerminalQueries()
{
    QFETCH(QByteArray, datagram);
    const QList<QByteArray> answers = exchange(datagram);
    QCOMPARE(answers.size(), 1);
    QFETCH(QString, answer);
    // GB18030, not UTF-8.
    QCOMPARE(answers.first(), Gb18030::encode(answer));
    // The expected text must encode differently in UTF-8, so an answer sent as UTF-8 could not
    // pass.
    QVERIFY(answers.first() != answer.toUtf8());
    QCOMPARE(m_server->received().first(), datagram);
    // For "*13800000001,A#", mid(1, 11) takes the eleven characters after the star, and these must
    // equal the parsed terminal ID.
    QCOMPARE(FakeUpgradeServer::terminalIdOfQuery(datagram), QString::fromLatin1(datagram.mid(1, 11)));
}

void TestFakeUpgradeServer::leavesOtherDatagramsUnanswered_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("silent");
    QTest::newRow("no star") << QByteArray("13800000001,A#") << false;
    QTest::newRow("another command") << QByteArray("*13800000001,B#") << false;
    QTest::newRow("no end mark") << QByteArray("*13800000001,A") << false;
    QTest::newRow("letters for the ID") << QByteArray("*1380000000x,A#") << false;
    QTest::newRow("empty ID") << QByteArray("*,A#") << false;
    QTest::newRow("empty datagram") << QByteArray() << false;
    QTest::newRow("oversized") << QByteArray("*" + QByteArray(200, '1') + ",A#") << false;
    QTest::newRow("binary") << QByteArray("\x7e\x00\x01\xff", 4) << false;
    QTest::newRow("a query while silent") << QByteArray("*13800000001,A#") << true;
}

void TestFakeUpgradeServer::leavesOtherDatagramsUnanswered()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, silent);
    m_server->setSilent(silent);
    if (silent) {
        m_client->writeDatagram(datagram, QHostAddress::LocalHost, m_server->port());
        // Waits until the silent server has logged the query before lifting silence, so the query
        // is known to have been seen and dropped.
        QTRY_COMPARE(m_server->received().size(), 1);
        m_server->setSilent(false);
    }
    // In the silent row the exchange sends "*99999999998,A", which lacks the closing #. Any answer
    // received would then have to be a late reply to the query sent while silent.
    QCOMPARE(exchange(silent ? QByteArray("*99999999998,A") : datagram), QList<QByteArray>());
    // The log counts every datagram, answered or not: the test datagram and the marker, plus the
    // silent query in that row.
    QTRY_COMPARE(m_server->received().size(), silent ? 3 : 2);
}

QUONDA_TEST(TestFakeUpgradeServer)
#include "tst_FakeUpgradeServer.moc"

/*
 * Checks NetworkState's three gates against a forced reachability answer and a probe-host setting,
 * with alerts recorded by a presenter instead of shown. Gate 0 is isNetworkEnabled, which alerts
 * when the network is down. Gate 1 is isNetworkEnabled2, which stays silent. Gate 2 is
 * isNetworkEnabled_back, which also depends on the probe host.
 */
#include "core/service/NetworkState.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "platform/Reachability.h"

#include "TestRegistry.h"

#include <QTest>

class TestNetworkState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void gates_data();
    void gates();

private:
    QList<AlertRequest> m_alerts;
};

void TestNetworkState::init()
{
    m_alerts.clear();
    // The presenter captures this test object, so cleanup removes it before the object goes away.
    AlertSink::setPresenter([this](const AlertRequest &alert) { m_alerts.append(alert); });
}

void TestNetworkState::cleanup()
{
    AlertSink::setPresenter({});
    // Clears the forced answer, so later tests see real reachability again.
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
}

void TestNetworkState::gates_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("probeHost");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("alert");
    QTest::newRow("alerting, up") << 0 << true << "" << true << false;
    QTest::newRow("alerting, down") << 0 << false << "" << false << true;
    QTest::newRow("silent, up") << 1 << true << "" << true << false;
    QTest::newRow("silent, down") << 1 << false << "" << false << false;
    QTest::newRow("probe host, up") << 2 << true << "127.0.0.1" << true << false;
    QTest::newRow("probe host, down") << 2 << false << "127.0.0.1" << false << true;
    // An empty probe host gives false and an alert, even while the network is up.
    QTest::newRow("probe host unset") << 2 << true << "" << false << true;
}

void TestNetworkState::gates()
{
    QFETCH(int, gate);
    QFETCH(bool, reachable);
    QFETCH(QString, probeHost);
    QFETCH(bool, alert);
    Reachability::setOverride(reachable);
    Deployment::setValue(Deployment::ProbeHost, probeHost);
    const bool answer = gate == 0 ? NetworkState::isNetworkEnabled()
        : gate == 1               ? NetworkState::isNetworkEnabled2()
                                  : NetworkState::isNetworkEnabled_back();
    QTEST(answer, "answer");
    // The gate answers before the alert is shown: it is posted, never waited for.
    QVERIFY(m_alerts.isEmpty());
    // Delivers the posted alert so that it can be counted.
    QCoreApplication::processEvents();
    // One alert for each down state of gates 0 and 2, and none from the silent gate.
    QCOMPARE(m_alerts.size(), alert ? 1 : 0);
    if (alert) {
        QCOMPARE(m_alerts.first().title, QStringLiteral("网络状态"));
        QCOMPARE(m_alerts.first().message, QStringLiteral("网络不存在,请检查网络"));
        QCOMPARE(m_alerts.first().buttons, QStringList { QStringLiteral("确定") });
    }
}

QUONDA_TEST(TestNetworkState)
#include "tst_NetworkState.moc"

#include "peers/DemoBindings.h"
#include "peers/DemoPeers.h"
#include "peers/DemoWorld.h"
#include "peers/FakeWebService.h"
#include "peers/PeerWait.h"
#include "platform/HttpClient.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestDemoBindings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bindingSurvivesARestartOfTheBackEnd();
    void unreadableFileBindsNothing_data();
    void unreadableFileBindsNothing();

private:
    std::unique_ptr<DemoPeers> startPeers();
    static QString bindOverHttp(DemoPeers &peers, const QString &terminalId, const QString &phoneId);
    static QJsonObject loginAnswer(DemoPeers &peers, const DemoVehicle &vehicle);

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDemoBindings::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestDemoBindings::cleanup()
{
    m_dir.reset();
    m_clock.reset();
}

std::unique_ptr<DemoPeers> TestDemoBindings::startPeers()
{
    DemoPeers::Settings settings;
    settings.basePort = 0;
    auto peers = std::make_unique<DemoPeers>(settings);
    QString error;
    if (!peers->start(&error))
        qWarning("%s", qPrintable(error));
    return peers;
}

QString TestDemoBindings::bindOverHttp(DemoPeers &peers, const QString &terminalId, const QString &phoneId)
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/UpdateCarPushID?TerminalID=%2&DeviceID=%3&DeviceType=2")
                           .arg(peers.webService().port())
                           .arg(terminalId, phoneId));
    request.timeoutMs = 10000;
    const HttpReply reply = callWhileServing([request] { return HttpClient::get(request); });
    return QString::fromUtf8(reply.body).trimmed();
}

QJsonObject TestDemoBindings::loginAnswer(DemoPeers &peers, const DemoVehicle &vehicle)
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/getLoginCar?VehicleNo=%2&PassWord=%3")
                           .arg(peers.webService().port())
                           .arg(QString::fromLatin1(QUrl::toPercentEncoding(vehicle.plate)), vehicle.password));
    request.timeoutMs = 10000;
    const HttpReply reply = callWhileServing([request] { return HttpClient::get(request); });
    return QJsonDocument::fromJson(reply.body).array().first().toObject();
}

void TestDemoBindings::bindingSurvivesARestartOfTheBackEnd()
{
    const QString file = m_dir->filePath(QStringLiteral("state/bindings.json"));
    const QString phone = QStringLiteral("0123456789abcdef0123456789abcdef");
    DemoVehicle bound;
    DemoVehicle other;
    {
        std::unique_ptr<DemoPeers> peers = startPeers();
        QVERIFY(peers->webService().port() != 0);
        DemoBindings bindings(peers->webService(), file);
        QVERIFY(bindings.load());
        bound = peers->world()->vehicles().at(0);
        other = peers->world()->vehicles().at(1);
        QCOMPARE(bindOverHttp(*peers, bound.terminalId, phone), QStringLiteral("true"));
        QCOMPARE(bindOverHttp(*peers, other.terminalId, phone), QStringLiteral("true"));
        // Unbinding forgets the phone in the file too.
        QCOMPARE(bindOverHttp(*peers, other.terminalId, QString()), QStringLiteral("true"));
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    std::unique_ptr<DemoPeers> restarted = startPeers();
    QCOMPARE(loginAnswer(*restarted, bound)[QLatin1String("PhoneId")].toString(), QString());
    DemoBindings bindings(restarted->webService(), file);
    QVERIFY(bindings.load());
    QCOMPARE(bindings.bindings().size(), 1);
    QCOMPARE(loginAnswer(*restarted, bound)[QLatin1String("PhoneId")].toString(), phone);
    QCOMPARE(loginAnswer(*restarted, other)[QLatin1String("PhoneId")].toString(), QString());
}

void TestDemoBindings::unreadableFileBindsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");

    QTest::newRow("garbage") << QByteArray("\x01\x02 not json") << false;
    QTest::newRow("cut") << QByteArray("{\"bindings\": {\"138") << false;
    QTest::newRow("array root") << QByteArray("[]") << false;
    QTest::newRow("bindings not an object") << QByteArray("{\"bindings\": [\"x\"]}") << false;
    QTest::newRow("unknown terminal") << QByteArray("{\"bindings\": {\"99999999999\": \"abc\"}}") << true;
    QTest::newRow("not a text") << QByteArray("{\"bindings\": {\"%1\": 42}}") << true;
}

void TestDemoBindings::unreadableFileBindsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    std::unique_ptr<DemoPeers> peers = startPeers();
    const DemoVehicle first = peers->world()->vehicles().first();
    content.replace("%1", first.terminalId.toLatin1());
    const QString file = m_dir->filePath(QStringLiteral("bindings.json"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();

    DemoBindings bindings(peers->webService(), file);
    QString error;
    QCOMPARE(bindings.load(&error), readable);
    QCOMPARE(error.isEmpty(), readable);
    if (!readable)
        QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY(bindings.bindings().isEmpty());
    for (const DemoVehicle &vehicle : peers->world()->vehicles())
        QVERIFY(peers->webService().vehicle(vehicle.terminalId)->phoneId.isEmpty());

    // The next binding replaces what could not be read.
    QCOMPARE(bindOverHttp(*peers, first.terminalId, QStringLiteral("abc")), QStringLiteral("true"));
    DemoBindings again(peers->webService(), file);
    QVERIFY(again.load());
    QCOMPARE(again.bindings().value(first.terminalId), QStringLiteral("abc"));
}

QUONDA_TEST(TestDemoBindings)
#include "tst_DemoBindings.moc"

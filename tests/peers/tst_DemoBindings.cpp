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
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
}
} // namespace

class TestDemoBindings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bindingSurvivesARestartOfTheBackEnd();
    void readableFileKeepsWhatItHolds_data();
    void readableFileKeepsWhatItHolds();
    void fileThatIsNotBindingsIsLeftAlone_data();
    void fileThatIsNotBindingsIsLeftAlone();
    void backEndRefusesToStartOnIt_data();
    void backEndRefusesToStartOnIt();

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

void TestDemoBindings::readableFileKeepsWhatItHolds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("bound");

    QTest::newRow("a vehicle of this world") << QByteArray("{\"bindings\": {\"%1\": \"def\"}}") << 1;
    QTest::newRow("a vehicle of another world") << QByteArray("{\"bindings\": {\"99999999999\": \"abc\"}}") << 0;
    QTest::newRow("not a text") << QByteArray("{\"bindings\": {\"%1\": 42}}") << 0;
    QTest::newRow("no binding") << QByteArray("{\"bindings\": {}}") << 0;
}

void TestDemoBindings::readableFileKeepsWhatItHolds()
{
    QFETCH(QByteArray, content);
    QFETCH(int, bound);
    std::unique_ptr<DemoPeers> peers = startPeers();
    const DemoVehicle first = peers->world()->vehicles().first();
    const DemoVehicle second = peers->world()->vehicles().at(1);
    content.replace("%1", first.terminalId.toLatin1());
    const QString file = m_dir->filePath(QStringLiteral("bindings.json"));
    QVERIFY(writeFile(file, content));

    DemoBindings bindings(peers->webService(), file);
    QString error;
    QVERIFY2(bindings.load(&error), qPrintable(error));
    QCOMPARE(bindings.bindings().size(), bound);
    QCOMPARE(peers->webService().vehicle(first.terminalId)->phoneId.isEmpty(), bound == 0);

    // The next binding is written beside what the file held for vehicles
    // this world does not have.
    QCOMPARE(bindOverHttp(*peers, second.terminalId, QStringLiteral("abc")), QStringLiteral("true"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(in.readAll()).object()[QLatin1String("bindings")].toObject();
    QCOMPARE(written[second.terminalId].toString(), QStringLiteral("abc"));
    QCOMPARE(written.contains(QStringLiteral("99999999999")), content.contains("99999999999"));
    QCOMPARE(written.contains(first.terminalId), bound == 1);
    DemoBindings again(peers->webService(), file);
    QVERIFY(again.load());
    QCOMPARE(again.bindings().value(second.terminalId), QStringLiteral("abc"));
}

void TestDemoBindings::fileThatIsNotBindingsIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("notes") << QByteArray("shopping: milk, bread\n");
    QTest::newRow("garbage") << QByteArray("\x01\x02 not json");
    QTest::newRow("cut") << QByteArray("{\"bindings\": {\"138");
    QTest::newRow("array root") << QByteArray("[]");
    QTest::newRow("bindings not an object") << QByteArray("{\"bindings\": [\"x\"]}");
    QTest::newRow("another program's settings") << QByteArray("{\"bindings\": {}, \"theme\": \"dark\"}");
    // A file of bindings is written whole, never left empty.
    QTest::newRow("empty") << QByteArray();
}

void TestDemoBindings::fileThatIsNotBindingsIsLeftAlone()
{
    QFETCH(QByteArray, content);
    std::unique_ptr<DemoPeers> peers = startPeers();
    const DemoVehicle first = peers->world()->vehicles().first();
    const QString file = m_dir->filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(file, content));

    DemoBindings bindings(peers->webService(), file);
    QString error;
    QVERIFY(!bindings.load(&error));
    QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY(bindings.bindings().isEmpty());
    for (const DemoVehicle &vehicle : peers->world()->vehicles())
        QVERIFY(peers->webService().vehicle(vehicle.terminalId)->phoneId.isEmpty());

    // A binding made anyway does not reach the file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("phone bindings not kept: .*left as it is")));
    QCOMPARE(bindOverHttp(*peers, first.terminalId, QStringLiteral("abc")), QStringLiteral("true"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), content);
}

void TestDemoBindings::backEndRefusesToStartOnIt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("starts");

    QTest::newRow("notes") << QByteArray("shopping: milk, bread\n") << true << false;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("missing") << QByteArray() << false << true;
    QTest::newRow("bindings") << QByteArray("{\"bindings\": {}}\n") << true << true;
}

void TestDemoBindings::backEndRefusesToStartOnIt()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(bool, starts);
    const QString file = m_dir->filePath(QStringLiteral("state.txt"));
    if (exists)
        QVERIFY(writeFile(file, content));
    QProcess peers;
    peers.start(QStringLiteral(QUONDA_PEERS_PROGRAM),
                { QStringLiteral("--base-port"), QStringLiteral("0"), QStringLiteral("--alarm-interval"),
                  QStringLiteral("0"), QStringLiteral("--state"), file });
    QVERIFY(peers.waitForStarted(30000));
    QString out;
    const bool running = QTest::qWaitFor(
        [&] {
            out += QString::fromUtf8(peers.readAllStandardOutput());
            return out.contains(QLatin1String("Ctrl-C stops the peers.")) || peers.state() == QProcess::NotRunning;
        },
        60000);
    QVERIFY(running);
    if (peers.state() != QProcess::NotRunning) {
        peers.terminate();
        QVERIFY(peers.waitForFinished(30000));
    }
    const QString errors = QString::fromUtf8(peers.readAllStandardError());
    QCOMPARE(peers.exitStatus(), QProcess::NormalExit);
    if (starts) {
        QCOMPARE(peers.exitCode(), 0);
    } else {
        // It says which file and why, and that the file is left as it was.
        QCOMPARE(peers.exitCode(), 3);
        QVERIFY2(errors.contains(file), qPrintable(errors));
        QVERIFY2(errors.contains(QLatin1String("not a file of phone bindings")), qPrintable(errors));
        QVERIFY2(!out.contains(QLatin1String("Ctrl-C stops the peers.")), qPrintable(out));
    }
    QCOMPARE(QFile::exists(file), exists);
    if (exists) {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), content);
    }
}

QUONDA_TEST(TestDemoBindings)
#include "tst_DemoBindings.moc"

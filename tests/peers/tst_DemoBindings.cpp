/*
 * Tests DemoBindings, which keeps the phone bound to each vehicle of a DemoPeers web service in a
 * JSON file shaped as {"bindings": {terminalId: phoneId}}. Each test starts its own peers on port
 * 0. It binds or unbinds through the web service's UpdateCarPushID request, then reads the
 * bindings back through getLoginCar or from the file itself. A readable file is loaded, and when
 * it is rewritten its entries for unknown vehicles are kept. Any other file is refused and left
 * byte for byte as it was: in process, by the back end program, and by the demo script that wraps
 * it.
 */
#include "peers/DemoBindings.h"
#include "peers/DemoPeers.h"
#include "peers/DemoWorld.h"
#include "peers/FakeWebService.h"
#include "peers/PeerWait.h"
#include "platform/HttpClient.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Succeeds only when the file opens and every byte is written. An empty content writes nothing and
// compares 0 with 0, so it leaves an empty file, which the rows named "empty" rely on.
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
    void theDemoNamesTheFileTheBackEndRefused_data();
    void theDemoNamesTheFileTheBackEndRefused();

private:
    std::unique_ptr<DemoPeers> startPeers();
    static QString bindOverHttp(DemoPeers &peers, const QString &terminalId, const QString &phoneId);
    static QJsonObject loginAnswer(DemoPeers &peers, const DemoVehicle &vehicle);

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDemoBindings::init()
{
    // A fresh temporary directory before each test function and each data row keeps the files of
    // one row from being read by the next.
    m_clock = std::make_unique<VirtualClock>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestDemoBindings::cleanup()
{
    // Resetting the QTemporaryDir removes the directory together with every file the test wrote.
    m_dir.reset();
    m_clock.reset();
}

std::unique_ptr<DemoPeers> TestDemoBindings::startPeers()
{
    DemoPeers::Settings settings;
    // Port 0 is asked for, and the tests read the port in use from webService().port(), which
    // bindingSurvivesARestartOfTheBackEnd requires to be nonzero.
    settings.basePort = 0;
    auto peers = std::make_unique<DemoPeers>(settings);
    QString error;
    // A failed start only warns and still returns the peers, so it is the caller's own checks on
    // ports and answers that fail the test.
    if (!peers->start(&error))
        qWarning("%s", qPrintable(error));
    return peers;
}

QString TestDemoBindings::bindOverHttp(DemoPeers &peers, const QString &terminalId, const QString &phoneId)
{
    HttpRequest request;
    // An empty phoneId sends DeviceID with no value, which the tests use to unbind a vehicle.
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/UpdateCarPushID?TerminalID=%2&DeviceID=%3&DeviceType=2")
                           .arg(peers.webService().port())
                           .arg(terminalId, phoneId));
    request.timeoutMs = 10000;
    const HttpReply reply = callWhileServing([request] { return HttpClient::get(request); });
    // The body is trimmed so that "true" compares equal whatever whitespace surrounds it.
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
    // The reply is read as a JSON array, and the login's fields, such as PhoneId, are taken from
    // its first object.
    return QJsonDocument::fromJson(reply.body).array().first().toObject();
}

void TestDemoBindings::bindingSurvivesARestartOfTheBackEnd()
{
    // The path lies in a state subdirectory that does not exist yet, so the save has to create it
    // for the QFile::exists check below to pass.
    const QString file = m_dir->filePath(QStringLiteral("state/bindings.json"));
    const QString phone = QStringLiteral("0123456789abcdef0123456789abcdef");
    DemoVehicle bound;
    DemoVehicle other;
    {
        // The first peers live only in this block, so they are destroyed before the restart and
        // the second ones start from nothing but the file.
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
        // Neither group nor others may read the file: the masked permissions must come out empty.
        QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    std::unique_ptr<DemoPeers> restarted = startPeers();
    // A restarted web service knows no binding until DemoBindings loads the file, so PhoneId is
    // still empty here.
    QCOMPARE(loginAnswer(*restarted, bound)[QLatin1String("PhoneId")].toString(), QString());
    DemoBindings bindings(restarted->webService(), file);
    QVERIFY(bindings.load());
    // Only the bound vehicle remains, because the other one was bound and then unbound, which
    // removed its entry from the file.
    QCOMPARE(bindings.bindings().size(), 1);
    QCOMPARE(loginAnswer(*restarted, bound)[QLatin1String("PhoneId")].toString(), phone);
    QCOMPARE(loginAnswer(*restarted, other)[QLatin1String("PhoneId")].toString(), QString());
}

void TestDemoBindings::readableFileKeepsWhatItHolds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("bound");

    // %1 is replaced by the first vehicle's terminal ID before the file is written, so this row
    // binds a vehicle that exists. The other rows hold an unknown ID, a number instead of a text,
    // or nothing, and bind none.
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
    // Each of these files is readable, so load must succeed even when it binds nothing.
    QVERIFY2(bindings.load(&error), qPrintable(error));
    QCOMPARE(bindings.bindings().size(), bound);
    // The first vehicle has a phone exactly when the row bound one: "def" in the first row, and
    // none in the others.
    QCOMPARE(peers->webService().vehicle(first.terminalId)->phoneId.isEmpty(), bound == 0);

    // The next binding is written beside what the file held for vehicles
    // this world does not have.
    QCOMPARE(bindOverHttp(*peers, second.terminalId, QStringLiteral("abc")), QStringLiteral("true"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(in.readAll()).object()[QLatin1String("bindings")].toObject();
    QCOMPARE(written[second.terminalId].toString(), QStringLiteral("abc"));
    // The unknown vehicle's entry is written back only in the row whose file held it, so entries
    // for vehicles this world lacks survive a rewrite.
    QCOMPARE(written.contains(QStringLiteral("99999999999")), content.contains("99999999999"));
    // The first vehicle's entry remains only where it was a valid text; in the "not a text" row
    // the 42 is dropped on rewrite.
    QCOMPARE(written.contains(first.terminalId), bound == 1);
    // A second reader of the rewritten file must find the new binding, so the written file has to
    // be whole JSON that load accepts.
    DemoBindings again(peers->webService(), file);
    QVERIFY(again.load());
    QCOMPARE(again.bindings().value(second.terminalId), QStringLiteral("abc"));
}

void TestDemoBindings::fileThatIsNotBindingsIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");

    // Each row is something a reader of bindings must refuse: plain text, control bytes, cut JSON,
    // a root that is not an object, bindings that are not an object, an object with other keys,
    // and an empty file.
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
    // Load fails, and its error text must contain the path of the refused file.
    QVERIFY(!bindings.load(&error));
    QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY(bindings.bindings().isEmpty());
    // No vehicle gets a phone from a refused file.
    for (const DemoVehicle &vehicle : peers->world()->vehicles())
        QVERIFY(peers->webService().vehicle(vehicle.terminalId)->phoneId.isEmpty());

    // A binding made anyway does not reach the file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("phone bindings not kept: .*left as it is")));
    QCOMPARE(bindOverHttp(*peers, first.terminalId, QStringLiteral("abc")), QStringLiteral("true"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The file must still hold byte for byte what was written, even in the empty row.
    QCOMPARE(in.readAll(), content);
}

void TestDemoBindings::backEndRefusesToStartOnIt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("starts");

    QTest::newRow("notes") << QByteArray("shopping: milk, bread\n") << true << false;
    QTest::newRow("empty") << QByteArray() << true << false;
    // With exists false no file is written: the back end must start on the missing path, and the
    // end of the test checks that it did not create the file.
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
    // Standard output is gathered until the line printed once the peers are running appears, or
    // until the process exits. Either one ends the wait, so a refusal is not mistaken for a
    // timeout.
    const bool running = QTest::qWaitFor(
        [&] {
            out += QString::fromUtf8(peers.readAllStandardOutput());
            return out.contains(QLatin1String("Ctrl-C stops the peers.")) || peers.state() == QProcess::NotRunning;
        },
        60000);
    QVERIFY(running);
    // A program that is still running is stopped with terminate, and the test then demands a
    // normal exit with code 0.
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
        // A refusing back end must exit before it prints the running line.
        QVERIFY2(!out.contains(QLatin1String("Ctrl-C stops the peers.")), qPrintable(out));
    }
    // A file exists afterwards only in rows that wrote one, and every written file is unchanged.
    QCOMPARE(QFile::exists(file), exists);
    if (exists) {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), content);
    }
}

void TestDemoBindings::theDemoNamesTheFileTheBackEndRefused_data()
{
    // The options of QUONDA_PEERS_OPTIONS, with NOTES for the path of a file
    // of notes and BINDINGS for that of a file of bindings; the default file
    // holds notes only where no option names another.
    QTest::addColumn<QString>("options");
    // With no options the default file under XDG_STATE_HOME is seeded with notes below, so it is
    // the file refused.
    QTest::newRow("the default file") << QString();
    QTest::newRow("a file of the options") << QStringLiteral("--state NOTES");
    QTest::newRow("a file of the options after another option") << QStringLiteral("--alarm-interval 0 --state NOTES");
    QTest::newRow("a file of the options with =") << QStringLiteral("--state=NOTES");
    // With two --state options the later one, NOTES, is the file refused; BINDINGS is a readable
    // file.
    QTest::newRow("the last of two files") << QStringLiteral("--state BINDINGS --state NOTES");
}

// scripts/demo runs as the user runs it, except that it builds nothing: a
// copy of it whose install and build steps do nothing starts the built back
// end, which refuses a file that is not one of bindings. The demo then names
// the very file to delete, wherever the options put it.
void TestDemoBindings::theDemoNamesTheFileTheBackEndRefused()
{
    QFETCH(QString, options);
    // Under root only scripts/demo is real: the install step and cmake are stubs, and the build
    // tree holds a link to the built peers program.
    const QString root = m_dir->filePath(QStringLiteral("root"));
    const QString notes = m_dir->filePath(QStringLiteral("notes.txt"));
    const QString bindings = m_dir->filePath(QStringLiteral("bindings.json"));
    const QString stateHome = m_dir->filePath(QStringLiteral("state"));
    const QString defaultFile = stateHome + QStringLiteral("/quonda/demo-bindings.json");
    const QByteArray notesText("shopping: milk, bread\n");
    // A shell script that exits 0, used for every step the demo must skip.
    const QByteArray doNothing("#!/bin/sh\nexit 0\n");
    const auto executable
        = [](const QString &path) { return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner); };
    QVERIFY(QDir().mkpath(root + QStringLiteral("/scripts")) && QDir().mkpath(m_dir->filePath(QStringLiteral("bin")))
            && QDir().mkpath(m_dir->filePath(QStringLiteral("build/peers/app")))
            && QDir().mkpath(stateHome + QStringLiteral("/quonda")));
    QVERIFY(QFile::copy(QStringLiteral(QUONDA_DEMO_SCRIPT), root + QStringLiteral("/scripts/demo")));
    QVERIFY(writeFile(root + QStringLiteral("/scripts/install-deps"), doNothing));
    QVERIFY(executable(root + QStringLiteral("/scripts/install-deps")));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("bin/cmake")), doNothing));
    QVERIFY(executable(m_dir->filePath(QStringLiteral("bin/cmake"))));
    QVERIFY(QFile::link(QStringLiteral(QUONDA_PEERS_PROGRAM),
                        m_dir->filePath(QStringLiteral("build/peers/app/quonda-peers"))));
    QVERIFY(writeFile(notes, notesText));
    QVERIFY(writeFile(bindings, "{\"bindings\": {}}\n"));
    // With no options the default file is the one the back end reads; with any options NOTES is
    // the last --state, so notes is refused.
    const QString refused = options.isEmpty() ? defaultFile : notes;
    if (options.isEmpty())
        QVERIFY(writeFile(defaultFile, notesText));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display is passed on and Qt uses the offscreen platform, so the run needs no graphical
    // session.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The bin directory goes first on PATH so that the demo finds the stub cmake before any other.
    environment.insert(QStringLiteral("PATH"),
                       m_dir->filePath(QStringLiteral("bin")) + u':' + environment.value(QStringLiteral("PATH")));
    // The build directory holds the link to the peers program, and XDG_STATE_HOME puts the default
    // file under stateHome/quonda.
    environment.insert(QStringLiteral("QUONDA_BUILD_DIR"), m_dir->filePath(QStringLiteral("build")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    environment.insert(QStringLiteral("QUONDA_DEMO_BASE_PORT"), QStringLiteral("0"));
    // The NOTES and BINDINGS placeholders in the row's options become the real paths.
    environment.insert(
        QStringLiteral("QUONDA_PEERS_OPTIONS"),
        QString(options).replace(QLatin1String("NOTES"), notes).replace(QLatin1String("BINDINGS"), bindings));
    QProcess demo;
    demo.setProcessEnvironment(environment);
    // The copied script is run through bash, so it needs no execute permission of its own.
    demo.start(QStringLiteral("bash"), { root + QStringLiteral("/scripts/demo") });
    QVERIFY(demo.waitForStarted(30000));
    QVERIFY(demo.waitForFinished(60000));
    const QString errors = QString::fromUtf8(demo.readAllStandardError());
    // The demo ends with 1 here, a different code from the 3 that backEndRefusesToStartOnIt
    // expects from the back end on a refused file.
    QCOMPARE(demo.exitCode(), 1);
    // The back end's own message, then the demo's, both of the file refused.
    QVERIFY2(errors.contains(QStringLiteral("cannot keep the phone bindings in %1").arg(refused)), qPrintable(errors));
    QVERIFY2(
        errors.contains(QStringLiteral("scripts/demo: the demo's phone bindings in %1 cannot be read").arg(refused)),
        qPrintable(errors));
    // The demo must print the exact rm line for the refused path, indented by four spaces and
    // closing its line.
    QVERIFY2(errors.contains(QStringLiteral("    rm %1\n").arg(refused)), qPrintable(errors));
    // When options name a file, the demo must not mention the default file at all.
    if (!options.isEmpty())
        QVERIFY2(!errors.contains(defaultFile), qPrintable(errors));
    // Every file is left as it was.
    for (const QString &file : { notes, refused }) {
        // In the option rows refused is notes itself, so that file is read twice; in the default
        // row both notes and the default file are checked.
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), notesText);
    }
}

QUONDA_TEST(TestDemoBindings)
#include "tst_DemoBindings.moc"

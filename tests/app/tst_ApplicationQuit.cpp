#include "app/ApplicationQuit.h"

#include "TestRegistry.h"

#include "core/entities/Alarm.h"
#include "core/manager/AlarmManager.h"
#include "core/util/FileUtility.h"
#include "platform/AppPaths.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The process is started with the environment of the tests (offscreen, the
// sanitizers' options), as the application's own process.
struct Child
{
    QProcess process;
    QString out;

    bool waitForLine(const QString &line, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                out += QString::fromUtf8(process.readAllStandardOutput());
                return out.contains(line + QLatin1Char('\n'));
            },
            timeoutMs);
    }

    // Waits for the process to end after its window closed (killed after 10
    // s) and answers how long that took; -1: it did not end by itself.
    qint64 msUntilEnded()
    {
        QElapsedTimer sinceClosing;
        sinceClosing.start();
        if (process.waitForFinished(10000))
            return sinceClosing.elapsed();
        process.kill();
        process.waitForFinished();
        return -1;
    }
};

QStringList contentsInArchive(const QString &home)
{
    AppPaths::setRoot(home);
    const QString path = AlarmManager::filePath();
    AppPaths::setRoot(QString());
    QStringList contents;
    const std::optional<QVariant> stored = FileUtility::readPropertyList(path);
    for (const QVariant &entry : stored ? stored->toList() : QVariantList())
        contents << entry.toMap().value(QLatin1String(Alarm::contentKey)).toString();
    return contents;
}
} // namespace

class TestApplicationQuit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void processEndsSoonAfterItsWindowClosesWhateverThePeerDoes();
    void tilesOnTheirWayAtQuitLeaveNothingBehind();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
};

void TestApplicationQuit::processEndsSoonAfterItsWindowClosesWhateverThePeerDoes()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    Child child;
    child.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.process.start(QStringLiteral(QUONDA_QUIT_CHILD), { home.path() });
    QVERIFY(child.waitForLine(QStringLiteral("closing"), 30000));

    // The web call waits for an answer that never comes (its own time-out is
    // 150 s); the process ends anyway, well within 2 s of the window closing.
    const qint64 elapsed = child.msUntilEnded();
    QVERIFY2(elapsed >= 0, "the process was still running 10 s after its window closed");
    QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("ended %1 ms after its window closed").arg(elapsed)));
    QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.process.exitCode(), 0);
    child.out += QString::fromUtf8(child.process.readAllStandardOutput());
    // The abandoned call's answer never reached the application.
    QVERIFY2(!child.out.contains(QLatin1String("completion delivered")), qPrintable(child.out));
    // The alarm that came last is in the archive.
    QCOMPARE(contentsInArchive(home.path()), QStringList { QStringLiteral("the last alarm") });
}

void TestApplicationQuit::tilesOnTheirWayAtQuitLeaveNothingBehind()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    Child child;
    // In a sanitized build whatever the quit leaves behind is reported as a
    // leak, which fails the process; looked for whatever the caller's options say.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=1"));
    child.process.setProcessEnvironment(env);
    child.process.start(QStringLiteral(QUONDA_QUIT_CHILD), { home.path(), QStringLiteral("tiles") });
    QVERIFY(child.waitForLine(QStringLiteral("closing"), 30000));
    const qint64 elapsed = child.msUntilEnded();
    const QString errors = QString::fromUtf8(child.process.readAllStandardError());
    QVERIFY2(elapsed >= 0, "the process was still running 10 s after its window closed");
    QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("ended %1 ms after its window closed").arg(elapsed)));
    QVERIFY2(!errors.contains(QLatin1String("LeakSanitizer")), qPrintable(errors));
    QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.process.exitCode(), 0);
}

void TestApplicationQuit::helpAndVersionNeedNoDisplay_data()
{
    // What is printed on standard output and on standard error (patterns; an
    // empty one: nothing), and the exit status: as the application answers
    // the same line with a display (the version first when both are asked).
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("status");
    const QString help = QStringLiteral("--short-screen");
    const QString version = QStringLiteral("^quonda \\S+\n$");
    const auto line = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    QTest::newRow("--help") << line("--help") << help << QString() << 0;
    QTest::newRow("-h") << line("-h") << help << QString() << 0;
    QTest::newRow("--version") << line("--version") << version << QString() << 0;
    QTest::newRow("with a display option") << line("-platform xcb --help") << help << QString() << 0;
    QTest::newRow("--help-all") << line("--help-all") << help << QString() << 0;
    QTest::newRow("with an option of ours") << line("--short-screen -h") << help << QString() << 0;
    QTest::newRow("-hv") << line("-hv") << version << QString() << 0;
    QTest::newRow("-vh") << line("-vh") << version << QString() << 0;
    QTest::newRow("--help --version") << line("--help --version") << version << QString() << 0;
    QTest::newRow("-h -v") << line("-h -v") << version << QString() << 0;
    QTest::newRow("run together, after display options")
        << line("--platform xcb -style=fusion -reverse -display :0 -hv") << version << QString() << 0;
    QTest::newRow("unknown option") << line("--bogus") << QString() << QStringLiteral("^quonda: Unknown option 'bogus'")
                                    << 1;
    QTest::newRow("unknown option beside --help")
        << line("--bogus --help") << QString() << QStringLiteral("Unknown option 'bogus'") << 1;
    QTest::newRow("-?") << line("-?") << QString() << QStringLiteral("Unknown option '\\?'") << 1;
    QTest::newRow("a value for --version")
        << line("--version=2") << QString() << QStringLiteral("Unexpected value after '--version'") << 1;
}

void TestApplicationQuit::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    QFETCH(QString, error);
    QFETCH(int, status);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess quonda;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind, and nothing that picks a platform without one.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    quonda.setProcessEnvironment(env);
    quonda.start(QStringLiteral(QUONDA_BINARY), arguments);
    QVERIFY(quonda.waitForFinished(30000));
    const QString out = QString::fromUtf8(quonda.readAllStandardOutput());
    const QString err = QString::fromUtf8(quonda.readAllStandardError());
    const QString both = out + QLatin1String("\n---\n") + err;
    const auto matches = [](const QString &text, const QString &pattern) {
        return pattern.isEmpty() ? text.isEmpty() : QRegularExpression(pattern).match(text).hasMatch();
    };
    QVERIFY2(matches(out, printed), qPrintable(both));
    QVERIFY2(matches(err, error), qPrintable(both));
    QCOMPARE(quonda.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quonda.exitCode(), status);
}

QUONDA_TEST(TestApplicationQuit)
#include "tst_ApplicationQuit.moc"

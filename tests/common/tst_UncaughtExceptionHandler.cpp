/*
 * Checks the uncaught-exception handler by running a separate child executable in several modes
 * and reading its exit status, exit code and output. runChild starts the child with the offscreen
 * platform and sanitizer signal handling turned off, waits up to a minute, and collects both
 * streams as UTF-8. The alert the handler raises is read from the child's standard output as
 * title, message and button lines. messageHoldsReasonAndAddresses calls the message builder and
 * backtrace directly in this process.
 */
#include "common/UncaughtExceptionHandler.h"

#include "TestRegistry.h"

#include <QProcess>
#include <QTest>

#include <csignal>

namespace {
// What one child run left behind: how it ended, its code, and everything it wrote.
struct ChildRun
{
    QProcess::ExitStatus status;
    int code;
    QString out;
    QString err;
};

ChildRun runChild(const QStringList &arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The sanitizer's own report would stand in for the handler's.
    env.insert(
        QStringLiteral("ASAN_OPTIONS"),
        QStringLiteral("detect_leaks=0:handle_segv=0:handle_abort=0:handle_sigill=0:handle_sigfpe=0:handle_sigbus=0"));
    child.setProcessEnvironment(env);
    // The child's path comes from a build-time macro; the first argument picks the mode.
    child.start(QStringLiteral(QUONDA_UNCAUGHT_CHILD), arguments);
    // A child still running after 60 seconds is killed, and whatever status it then has is
    // returned.
    if (!child.waitForFinished(60000))
        child.kill();
    // Output is read after the child has finished, so both streams are complete.
    return { child.exitStatus(), child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()),
             QString::fromUtf8(child.readAllStandardError()) };
}
} // namespace

class TestUncaughtExceptionHandler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fatalSignalEndsTheProcessWithThatSignal_data();
    void fatalSignalEndsTheProcessWithThatSignal();
    void exceptionShowsTheAlertAndQuitsByAbort();
    void continueKeepsTheApplicationRunning();
    void quitAfterContinueEndsTheProcessNormally();
    void messageHoldsReasonAndAddresses();
};

void TestUncaughtExceptionHandler::fatalSignalEndsTheProcessWithThatSignal_data()
{
    // Each row's number is passed to the child's signal mode as text.
    QTest::addColumn<int>("signal");
    QTest::newRow("abort") << SIGABRT;
    QTest::newRow("illegal instruction") << SIGILL;
    QTest::newRow("segmentation fault") << SIGSEGV;
    QTest::newRow("floating-point error") << SIGFPE;
    QTest::newRow("bus error") << SIGBUS;
    QTest::newRow("broken pipe") << SIGPIPE;
}

void TestUncaughtExceptionHandler::fatalSignalEndsTheProcessWithThatSignal()
{
    QFETCH(int, signal);
    const ChildRun run = runChild({ QStringLiteral("signal"), QString::number(signal) });
    QCOMPARE(run.status, QProcess::CrashExit);
    // For a crash exit the code is expected to equal the signal number, so the handler must end
    // the process by that same signal rather than by a plain exit.
    QCOMPARE(run.code, signal);
    // On failure the child's standard error is printed.
    QVERIFY2(run.err.contains(QLatin1String("fatal signal caught")), qPrintable(run.err));
}

void TestUncaughtExceptionHandler::exceptionShowsTheAlertAndQuitsByAbort()
{
    const ChildRun run = runChild({ QStringLiteral("exception-quit") });
    QVERIFY2(run.out.contains(QStringLiteral("title: 未处理的异常\n")), qPrintable(run.out));
    // The message begins with the fixed warning line, then the exception's reason, then a
    // backtrace address starting with 0x.
    QVERIFY(run.out.contains(QStringLiteral("message: 您可以继续,但应用程序可能不稳定.\nboom from a timer\n0x")));
    QVERIFY(run.out.contains(QStringLiteral("buttons: 退出,继续")));
    // Quitting ends the child before it can print still running.
    QVERIFY(!run.out.contains(QLatin1String("still running")));
    QCOMPARE(run.status, QProcess::CrashExit);
    // Choosing quit ends the process by SIGABRT, seen as a crash exit.
    QCOMPARE(run.code, SIGABRT);
}

void TestUncaughtExceptionHandler::continueKeepsTheApplicationRunning()
{
    const ChildRun run = runChild({ QStringLiteral("exception-continue") });
    QVERIFY2(run.out.contains(QLatin1String("still running")), qPrintable(run.out + run.err));
    QCOMPARE(run.status, QProcess::NormalExit);
    // Continuing lets the child run on to its own normal exit with code 3.
    QCOMPARE(run.code, 3);
}

void TestUncaughtExceptionHandler::quitAfterContinueEndsTheProcessNormally()
{
    const ChildRun run = runChild({ QStringLiteral("exception-continue-quit") });
    QVERIFY2(run.out.contains(QStringLiteral("buttons: 退出,继续")), qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QLatin1String("quit steps ran")), qPrintable(run.out + run.err));
    QCOMPARE(run.status, QProcess::NormalExit);
    // Quit chosen after a continue ends normally with code 0 once its quit steps have run, rather
    // than by abort.
    QCOMPARE(run.code, 0);
}

void TestUncaughtExceptionHandler::messageHoldsReasonAndAddresses()
{
    QCOMPARE(UncaughtExceptionHandler::messageFor(QStringLiteral("reason"),
                                                  { QStringLiteral("0x1"), QStringLiteral("0x2") }),
             QStringLiteral("您可以继续,但应用程序可能不稳定.\nreason\n0x1\n0x2"));
    const QStringList stack = UncaughtExceptionHandler::backtrace();
    QVERIFY(!stack.isEmpty());
    // Addresses are hexadecimal strings starting with 0x.
    QVERIFY(stack.first().startsWith(QLatin1String("0x")));
}

QUONDA_TEST(TestUncaughtExceptionHandler)
#include "tst_UncaughtExceptionHandler.moc"

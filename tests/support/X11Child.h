#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs one test function of this test program again, in a child process on
// a virtual X server of its own (Xvfb) with the xcb platform: for faults that
// only an X11 desktop shows (the offscreen platform has a clipboard of its
// own). The child function tells by isChild() that it is the one to act.
namespace X11Child {

inline constexpr const char *marker = "QUONDA_X11_CHILD";

inline bool isChild()
{
    return qEnvironmentVariableIsSet(marker);
}

struct Outcome
{
    // Empty when the child ran and passed; else what went wrong.
    QString failure;
    // No Xvfb here: nothing was run.
    bool skipped = false;
};

inline Outcome run(const QString &testClass, const QString &function)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return { QString(), true };
    QProcess server;
    // The server writes its display number on standard output once it takes
    // connections.
    server.start(xvfb,
                 { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!server.waitForStarted(10000))
        return { QStringLiteral("Xvfb did not start") };
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    if (!display.contains('\n')) {
        server.kill();
        server.waitForFinished(5000);
        return { QStringLiteral("Xvfb gave no display") };
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
    environment.insert(QLatin1String(marker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("-class"), testClass, function });
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    Outcome outcome;
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
        outcome.failure = QStringLiteral("the child did not finish");
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        outcome.failure
            = QStringLiteral("the child ended with %1 (%2):\n%3")
                  .arg(child.exitCode())
                  .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed") : QStringLiteral("exited"))
                  .arg(QString::fromLocal8Bit(output.right(4000)));
    }
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
    return outcome;
}

} // namespace X11Child

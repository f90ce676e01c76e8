/*
 * Starts every demo peer on loopback from the command line, optionally keeps phone bindings in a
 * state file and writes a deployment configuration, then runs the event loop until SIGINT or
 * SIGTERM. Options are read and range-checked first, and a bad value exits with status 2. Signal
 * handling is set up before the peers start, so a Ctrl-C that arrives early still ends the loop.
 * The peers and bindings live in a block that closes before the final "stopped" line, so they are
 * destroyed before it is printed.
 */
#include "peers/DemoBindings.h"
#include "peers/DemoPeers.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
// The exit status when the file of --state is not one of phone bindings.
constexpr int StateUnreadable = 3;

// Self-pipe: onSignal writes a byte to the write end [1] and the notifier watches the read end
// [0]. Both ends stay -1 until quitOnSignals opens them.
int signalPipe[2] = { -1, -1 };

// Only async-signal-safe work here: the event loop learns of the signal
// through the pipe and quits from there.
void onSignal(int)
{
    // Saves errno because write may change it while the interrupted code may still depend on it.
    const int saved = errno;
    const char byte = 1;
    // The result is ignored: the pipe is non-blocking, so a full pipe drops the byte instead of
    // blocking the handler, and a byte already waiting is enough to quit.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Returns false if the pipe or either handler cannot be set up. The notifier is parented to
// context, which also scopes the connection.
bool quitOnSignals(QObject *context)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char drained[16];
        // Reads until the non-blocking pipe is empty, so several quick signals cause one wake-up
        // and no stale bytes fire the notifier again.
        while (::read(signalPipe[0], drained, sizeof drained) > 0) { }
        // Queued: a signal taken in before the event loop runs still ends it
        // once it does.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts rather than making them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void print(FILE *stream, const QString &text)
{
    // Flushes at once so each message shows immediately even when the stream is buffered, for
    // example when stdout is a pipe.
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// An absent option leaves *out untouched, so the caller's default stands. It returns false only
// for a non-number or an out-of-range value, after printing the range. For example,
// --report-interval 0 against low 1 prints "from 1 to 3600".
bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option, int low, int high, int *out)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < low || value > high) {
        print(stderr,
              QStringLiteral("quonda-peers: --%1 takes a whole number from %2 to %3\n")
                  .arg(option.names().constFirst())
                  .arg(low)
                  .arg(high));
        return false;
    }
    *out = value;
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // The peers draw map tiles and pictures but never show a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quonda-peers"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The demo back end of Quonda北斗: every fake peer on 127.0.0.1 with a small world of "
                       "driving vehicles. Ctrl-C stops it."));
    parser.addHelpOption();
    const QCommandLineOption basePort(
        QStringLiteral("base-port"),
        QStringLiteral(
            "Port of the web service; the other peers follow it (tiles +1, push channel +2, geocoders +3 and "
            "+4, store +5, upgrade server +6, relay +7). 0 puts every peer on a free port. Default %1.")
            .arg(DemoPeers::DefaultBasePort),
        QStringLiteral("port"));
    const QCommandLineOption configOut(
        QStringLiteral("config-out"),
        QStringLiteral("Write the application's deployment configuration, pointing at these peers, to this file."),
        QStringLiteral("file"));
    const QCommandLineOption singles(QStringLiteral("singles"),
                                     QStringLiteral("Number of single vehicles (default 3)."), QStringLiteral("n"));
    const QCommandLineOption fleetSize(QStringLiteral("fleet-size"),
                                       QStringLiteral("Number of vehicles of the fleet (default 20, at most 10000)."),
                                       QStringLiteral("n"));
    const QCommandLineOption reportInterval(QStringLiteral("report-interval"),
                                            QStringLiteral("Seconds between position reports (default 5)."),
                                            QStringLiteral("seconds"));
    const QCommandLineOption alarmInterval(QStringLiteral("alarm-interval"),
                                           QStringLiteral("Seconds between alarms, 0 for none (default 60)."),
                                           QStringLiteral("seconds"));
    const QCommandLineOption worldNumber(
        QStringLiteral("world"),
        QStringLiteral(
            "Number of the world: the same number always gives the same world and the same drive (default 808)."),
        QStringLiteral("n"));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("Keep the phones bound to alarm pushes in this file, so that a binding survives a restart of "
                       "the back end (without it every start forgets them). A missing file is made at the first "
                       "binding; an existing file that is not one of bindings is left alone and the back end does "
                       "not start (exit status 3)."),
        QStringLiteral("file"));
    parser.addOptions({ basePort, configOut, singles, fleetSize, reportInterval, alarmInterval, worldNumber, state });
    parser.process(app);

    DemoPeers::Settings settings;
    // Interval options are taken in seconds, seeded from the millisecond settings and converted
    // back below. For example, --report-interval 7 becomes reportIntervalMs 7000.
    int port = settings.basePort;
    int report = settings.world.reportIntervalMs / 1000;
    int alarm = settings.world.alarmIntervalMs / 1000;
    int worldValue = int(settings.world.worldNumber);
    // The base port's upper bound leaves room for the highest offset, so the relay's port (base +
    // RelayOffset) stays within 65535.
    if (!readNumber(parser, basePort, 0, 65535 - DemoPeers::RelayOffset, &port)
        || !readNumber(parser, singles, 0, DemoWorld::MaxSingleVehicles, &settings.world.singleVehicles)
        || !readNumber(parser, fleetSize, 0, DemoWorld::MaxFleetVehicles, &settings.world.fleetVehicles)
        || !readNumber(parser, reportInterval, 1, 3600, &report) || !readNumber(parser, alarmInterval, 0, 86400, &alarm)
        || !readNumber(parser, worldNumber, 0, 0x7fffffff, &worldValue))
        return 2;
    settings.basePort = quint16(port);
    settings.world.reportIntervalMs = report * 1000;
    settings.world.alarmIntervalMs = alarm * 1000;
    settings.world.worldNumber = quint32(worldValue);

    // This runs before the peers start, so a failure here exits with nothing started.
    if (!quitOnSignals(&app)) {
        print(stderr, QStringLiteral("quonda-peers: cannot catch Ctrl-C\n"));
        return 1;
    }
    int status = 0;
    {
        // peers and bindings are destroyed when this block closes; bindings is declared later, so
        // it goes first.
        DemoPeers peers(settings);
        QString error;
        if (!peers.start(&error)) {
            print(stderr, QStringLiteral("quonda-peers: %1\n").arg(error));
            return 1;
        }
        // Created only with --state, and then bound to the running web service.
        std::unique_ptr<DemoBindings> bindings;
        if (parser.isSet(state)) {
            bindings = std::make_unique<DemoBindings>(peers.webService(), parser.value(state));
            // The file may be the user's own: rather than run on and write
            // over it at the first binding, the back end does not start.
            if (!bindings->load(&error)) {
                print(stderr,
                      QStringLiteral("quonda-peers: cannot keep the phone bindings in %1\n"
                                     "  The file is left as it is. Delete it to start unbound, or name another "
                                     "file with --state.\n")
                          .arg(error));
                return StateUnreadable;
            }
        }
        // The configuration is written only after start has succeeded, from the values of the
        // running peers.
        if (parser.isSet(configOut)
            && !DemoPeers::writeConfig(parser.value(configOut), peers.deploymentValues(), &error)) {
            print(stderr, QStringLiteral("quonda-peers: %1\n").arg(error));
            return 1;
        }
        print(stdout, peers.summary());
        if (parser.isSet(configOut))
            print(stdout, QStringLiteral("Deployment configuration: %1\n").arg(parser.value(configOut)));
        print(stdout, QStringLiteral("Ctrl-C stops the peers.\n"));
        // Returns once the queued quit from the signal notifier runs; its status becomes the exit
        // status.
        status = app.exec();
    }
    print(stdout, QStringLiteral("quonda-peers: stopped.\n"));
    return status;
}

// The child process of the uncaught-exception tests: installs the reporter,
// then faults as its argument says, and reports what it saw on standard output.
#include "common/UncaughtExceptionHandler.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    UncaughtExceptionHandler::install();
    if (mode == QLatin1String("signal")) {
        std::raise(argc > 2 ? std::atoi(argv[2]) : SIGSEGV);
        return 0;
    }
    // "exception-quit" presses "退出", "exception-continue" presses "继续" and
    // reports that the events still turn, "exception-continue-quit" presses
    // "继续" and then quits the application as a closed window does.
    const bool quitLater = mode == QLatin1String("exception-continue-quit");
    const int button = mode == QLatin1String("exception-continue") || quitLater ? 1 : 0;
    UncaughtExceptionHandler::setQuitSteps([] {
        std::printf("quit steps ran\n");
        std::fflush(stdout);
    });
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [poll, button, quitLater] {
        AlertView *alert = AlertPresenter::shared().current();
        if (!alert)
            return;
        poll->stop();
        std::printf("title: %s\nmessage: %s\nbuttons: %s\n", alert->title().toUtf8().constData(),
                    alert->message().toUtf8().constData(), alert->buttonTitles().join(u',').toUtf8().constData());
        std::fflush(stdout);
        alert->press(button);
        if (quitLater) {
            QTimer::singleShot(50, [] { QCoreApplication::quit(); });
            return;
        }
        QTimer::singleShot(50, [] {
            std::printf("still running\n");
            std::fflush(stdout);
            ::_exit(3);
        });
    });
    poll->start(5);
    QTimer::singleShot(0, [] { throw std::runtime_error("boom from a timer"); });
    return app.exec();
}

#include "common/UncaughtExceptionHandler.h"

#include "platform/ui/AlertPresenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <iterator>
#include <unistd.h>

namespace {
// Prepared at install time, so that the signal handler only writes bytes.
constexpr char fatalLine[] = "quonda: fatal signal caught, ending the process\n";
std::atomic<bool> handlingException { false };
// A plain array: the signal handler walks it too.
constexpr int fatalSignals[] { SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE };

void onFatalSignal(int signal)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, fatalLine, sizeof fatalLine - 1);
    for (int handled : fatalSignals)
        std::signal(handled, SIG_DFL);
    std::raise(signal);
}

QString currentExceptionText()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("std::terminate called without an exception");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

std::function<void()> &quitSteps()
{
    static std::function<void()> steps;
    return steps;
}

[[noreturn]] void onTerminate()
{
    // A second fault while the alert is up ends the process at once.
    if (handlingException.exchange(true))
        std::abort();
    const UncaughtExceptionHandler::Outcome outcome
        = UncaughtExceptionHandler::handleException(currentExceptionText(), UncaughtExceptionHandler::backtrace());
    if (outcome.applicationQuit) {
        // "继续" was chosen and the application then quit as usual: that quit
        // ends the process normally. The frames below still hold the fault,
        // so nothing unwinds into them and no exit step runs over them.
        if (quitSteps())
            quitSteps()();
        std::fflush(nullptr);
        std::_Exit(outcome.exitStatus);
    }
    UncaughtExceptionHandler::restoreDefaults();
    std::abort();
}
} // namespace

const QList<int> &UncaughtExceptionHandler::signalsHandled()
{
    static const QList<int> handled(std::begin(fatalSignals), std::end(fatalSignals));
    return handled;
}

void UncaughtExceptionHandler::install()
{
    std::set_terminate(onTerminate);
    for (int signal : signalsHandled())
        std::signal(signal, onFatalSignal);
}

void UncaughtExceptionHandler::setQuitSteps(std::function<void()> steps)
{
    quitSteps() = std::move(steps);
}

void UncaughtExceptionHandler::restoreDefaults()
{
    std::set_terminate(nullptr);
    for (int signal : signalsHandled())
        std::signal(signal, SIG_DFL);
}

QString UncaughtExceptionHandler::messageFor(const QString &reason, const QStringList &addresses)
{
    return QObject::tr("您可以继续,但应用程序可能不稳定.\n%1\n%2").arg(reason, addresses.join(u'\n'));
}

QStringList UncaughtExceptionHandler::backtrace()
{
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    QStringList addresses;
    // The first frame is this function.
    for (int i = 1; i < count; ++i)
        addresses << QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16);
    return addresses;
}

UncaughtExceptionHandler::Outcome UncaughtExceptionHandler::handleException(const QString &reason,
                                                                            const QStringList &addresses)
{
    if (!QCoreApplication::instance())
        return {};
    // The process cannot go back to where the exception came from: the
    // events keep turning here until the user chooses to quit, or, after
    // "继续", until the application quits (which ends every loop, this one too).
    QEventLoop loop;
    bool quitChosen = false;
    AlertPresenter::shared().show(QObject::tr("未处理的异常"), messageFor(reason, addresses),
                                  { QObject::tr("退出"), QObject::tr("继续") }, [&loop, &quitChosen](int index) {
                                      if (index == 0) {
                                          quitChosen = true;
                                          loop.quit();
                                      }
                                  });
    const int status = loop.exec();
    if (quitChosen)
        return {};
    AlertPresenter::shared().dismissAll();
    return { true, status };
}

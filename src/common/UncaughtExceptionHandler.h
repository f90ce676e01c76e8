#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A reporter for the faults that end the process: an exception that nothing
// caught, and the fatal signals (abort, illegal instruction, segmentation
// fault, floating-point error, bus error, broken pipe). Available, and not
// installed by the application.
//
// An exception that reaches the top shows the alert "未处理的异常" with the
// exception's text and the call stack, and keeps the application's events
// turning until the user chooses "退出"; "继续" carries on (the state may be
// unsound, as the message says). "退出" brings the default handlers back and
// ends the process by abort. After "继续", the application's next normal quit
// ends the process normally, with the quit's exit status, once the quit steps
// set by setQuitSteps have run (the code below the fault never runs again).
//
// A fatal signal cannot show anything safely: the handler only writes a fixed
// line to standard error (write(2) of bytes prepared at install time: nothing
// allocates, locks or runs an event loop inside it), restores the default
// handlers and raises the signal again, so the process ends with the signal it
// caught.
class UncaughtExceptionHandler
{
public:
    static constexpr const char *SignalExceptionName = "UncaughtExceptionHandlerSignalExceptionName";
    static constexpr const char *SignalKey = "UncaughtExceptionHandlerSignalKey";
    static constexpr const char *AddressesKey = "UncaughtExceptionHandlerAddressesKey";

    // The signals handled, in the order they are installed.
    static const QList<int> &signalsHandled();

    // Installs the terminate handler and the signal handlers.
    static void install();
    // What the application does before its process ends when it quits after
    // "继续" (saving what must be kept): main()'s own steps after its event
    // loop cannot run then. Main thread.
    static void setQuitSteps(std::function<void()> steps);
    // Puts the default handlers back.
    static void restoreDefaults();

    // The alert's message for an exception text and its call stack.
    static QString messageFor(const QString &reason, const QStringList &addresses);
    // The call stack of the caller, one return address per line ("0x...").
    static QStringList backtrace();

    // How the alert ended: by "退出" (applicationQuit false), or by the
    // application quitting after "继续", with the status it quit with.
    struct Outcome
    {
        bool applicationQuit = false;
        int exitStatus = 0;
    };
    // Shows the alert and turns the events until "退出" is chosen or the
    // application quits (the terminate handler's work; tests call it in a
    // child process).
    static Outcome handleException(const QString &reason, const QStringList &addresses);
};

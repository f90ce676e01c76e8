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
// unsound, as the message says). Then the default handlers come back and the
// process ends by abort.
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
    // Puts the default handlers back.
    static void restoreDefaults();

    // The alert's message for an exception text and its call stack.
    static QString messageFor(const QString &reason, const QStringList &addresses);
    // The call stack of the caller, one return address per line ("0x...").
    static QStringList backtrace();

    // Shows the alert and turns the events until "退出" is chosen (the
    // terminate handler's work; tests call it in a child process).
    static void handleException(const QString &reason, const QStringList &addresses);
};

#pragma once

#include <QList>
#include <QUrl>

#include <functional>

// Hands an address to the system (the desktop's browser). Only http and
// https addresses are opened: an address from a server answer must not start
// a program or open a local file. The desktop form is installed by the window
// at start-up; tests record what would have been opened with a Recorder.
class SystemOpener
{
public:
    using Backend = std::function<bool(const QUrl &)>;

    // True when the address was handed on. Main thread.
    static bool open(const QUrl &url);
    static bool open(const QString &address);
    // An absolute http or https address with a host.
    static bool isOpenable(const QUrl &url);
    // An empty backend refuses everything.
    static void setBackend(Backend backend);

    // Keeps the addresses handed on while it lives, in place of the installed backend.
    class Recorder
    {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;
        QList<QUrl> opened() const { return m_opened; }

    private:
        Backend m_previous;
        QList<QUrl> m_opened;
    };
};

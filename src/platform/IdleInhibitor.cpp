/*
 * Keeps one process-wide flag for whether the screen must stay on, and passes only its changes to
 * an installable backend. setBackend() replays a true flag so that a backend installed later
 * catches up. screenSaverBackend() returns a closure whose shared State pairs the wanted value
 * with at most one Inhibit call in flight and the cookie that call returned, so that rapid
 * switching asks for one inhibition at a time.
 */
#include "platform/IdleInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcIdle, "quonda.platform.idle")

namespace {
IdleInhibitor::Backend &backend()
{
    static IdleInhibitor::Backend current;
    return current;
}

bool &disabledFlag()
{
    static bool disabled = false;
    return disabled;
}

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}
} // namespace

void IdleInhibitor::setIdleTimerDisabled(bool disabled)
{
    // A repeated call with the same value is dropped here, which is why the backend hears only of
    // changes.
    if (disabledFlag() == disabled)
        return;
    disabledFlag() = disabled;
    qCInfo(lcIdle) << (disabled ? "screen kept on" : "screen may blank");
    if (backend())
        backend()(disabled);
}

bool IdleInhibitor::isIdleTimerDisabled()
{
    return disabledFlag();
}

void IdleInhibitor::setBackend(Backend newBackend)
{
    backend() = std::move(newBackend);
    if (backend() && disabledFlag())
        backend()(true);
}

void IdleInhibitor::resetForTest()
{
    disabledFlag() = false;
}

IdleInhibitor::Backend IdleInhibitor::screenSaverBackend()
{
    struct State
    {
        // The latest value asked for, kept even when the bus is missing or a call is pending.
        bool wanted = false;
        // True while an Inhibit call awaits its answer, so that no second call starts.
        bool asking = false;
        // The screen saver's handle for the current inhibition; empty when none is held.
        std::optional<uint> cookie;
    };
    // Shared by the returned closure and every pending answer handler, so the state outlives any
    // single call.
    auto state = std::make_shared<State>();
    auto release = [](uint cookie) {
        QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
        call << cookie;
        QDBusConnection::sessionBus().send(call);
    };
    return [state, release](bool inhibit) {
        state->wanted = inhibit;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCInfo(lcIdle) << "no session bus: the screen saver is not told";
            return;
        }
        if (!inhibit) {
            // std::exchange clears the cookie before the UnInhibit is sent, so a second false
            // finds nothing to release.
            if (state->cookie)
                release(*std::exchange(state->cookie, std::nullopt));
            return;
        }
        if (state->cookie || state->asking)
            return;
        QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << QStringLiteral("a vehicle is shown");
        state->asking = true;
        // Parented to the application object, and deleted by deleteLater once its answer has been
        // handled.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [state, release](QDBusPendingCallWatcher *finished) {
                             finished->deleteLater();
                             state->asking = false;
                             const QDBusPendingReply<uint> reply = *finished;
                             if (reply.isError()) {
                                 qCInfo(lcIdle) << "screen saver not inhibited:" << reply.error().name();
                                 return;
                             }
                             // Switched back while the answer was on its way.
                             if (!state->wanted) {
                                 // Released at once rather than kept, since nothing wants the
                                 // inhibition any more.
                                 release(reply.value());
                                 return;
                             }
                             state->cookie = reply.value();
                         });
    };
}

IdleInhibitor::Recorder::Recorder()
    : m_previous(backend())
{
    backend() = [this](bool inhibit) { m_changes.append(inhibit); };
}

IdleInhibitor::Recorder::~Recorder()
{
    backend() = std::move(m_previous);
}

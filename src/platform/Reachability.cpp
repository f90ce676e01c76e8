/*
 * Answers whether the network counts as reachable from process-wide atomics, so any thread can
 * ask. A test override wins over everything. Otherwise the answer is the last reachability the
 * platform backend reported, which stays true until a backend reports Disconnected. start() loads
 * the backend on the main thread, either at start-up or on the first isReachable().
 */
#include "platform/Reachability.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>

Q_LOGGING_CATEGORY(lcReachability, "quonda.platform.reachability")

namespace {
enum Override { None = -1, Down = 0, Up = 1 };

std::atomic<int> forced { None };
std::atomic<bool> platformSaysUp { true };
std::atomic<bool> startRequested { false };

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

bool Reachability::countsAsReachable(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

void Reachability::start()
{
    static bool started = false;
    Q_ASSERT(onMainThread());
    if (started)
        return;
    started = true;
    // Set here too, so that a later isReachable() does not schedule another start.
    startRequested = true;
    if (!QNetworkInformation::loadDefaultBackend()) {
        qCInfo(lcReachability) << "no network information backend; the network counts as reachable";
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    platformSaysUp = countsAsReachable(info->reachability());
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                     [](QNetworkInformation::Reachability now) { platformSaysUp = countsAsReachable(now); });
}

bool Reachability::isReachable()
{
    const int override = forced.load();
    if (override != None)
        return override == Up;
    // exchange lets only the first caller on any thread schedule start(). Off the main thread the
    // call is queued to the application's thread, and until it runs the answer stays true.
    if (!startRequested.exchange(true)) {
        if (onMainThread())
            start();
        else if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { start(); }, Qt::QueuedConnection);
    }
    return platformSaysUp;
}

bool Reachability::isHostReachable(const QString &host)
{
    if (!isReachable() || host.isEmpty())
        return false;
    // A literal address needs no lookup. A name is resolved only off the main thread, because
    // fromName blocks.
    if (!QHostAddress(host).isNull() || onMainThread())
        return true;
    return !QHostInfo::fromName(host).addresses().isEmpty();
}

void Reachability::setOverride(std::optional<bool> reachable)
{
    forced = reachable ? (*reachable ? Up : Down) : None;
}

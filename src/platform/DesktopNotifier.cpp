/*
 * Shows desktop notifications through the session bus notification interface and reports when one
 * is opened. notify asks the service for its capabilities, then send posts the notification,
 * escaping the body when the service reads markup. The id the service answers is kept with the
 * caller's context, with the oldest dropped first beyond maxKept. listen subscribes to the
 * service's action and close signals, so a click on a kept notification emits opened with its
 * context. Replies for a service replaced meanwhile are dropped, and each failure is logged and
 * emits notShown.
 */
#include "platform/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcNotify, "quonda.platform.notify")

namespace {
constexpr char interfaceName[] = "org.freedesktop.Notifications";
// The action a notification service invokes when the notification itself is clicked.
constexpr char defaultAction[] = "default";
// The service chooses how long a notification stays.
constexpr int serviceTimeout = -1;
} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{ }

void DesktopNotifier::setService(const QString &service)
{
    // Setting the same service again changes nothing, so its kept ids survive.
    if (service == m_service)
        return;
    m_service = service;
    // Ids belong to the service that gave them.
    m_kept.clear();
    m_keptOrder.clear();
}

void DesktopNotifier::notify(const QString &body, bool withSound, const QVariantMap &context)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed(QStringLiteral("connect"), QStringLiteral("no session bus"));
        return;
    }
    // Subscribes before the notification goes out, so its signals are already being listened for.
    listen();
    // Asked every time: the service may have been replaced since the last one.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, QLatin1String(objectPath), QLatin1String(interfaceName), QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The service is captured so that a reply arriving after setService changed it is dropped,
    // with nothing sent or emitted.
    const QString service = m_service;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, service, body, withSound, context] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (service != m_service)
            return;
        if (reply.isError()) {
            failed(QStringLiteral("GetCapabilities"), reply.error().name());
            return;
        }
        send(body, withSound, context, reply.value().contains(QLatin1String("body-markup")));
    });
}

void DesktopNotifier::send(const QString &body, bool withSound, const QVariantMap &context, bool bodyMarkup)
{
    QVariantMap hints;
    if (withSound)
        hints.insert(QStringLiteral("sound-name"), QLatin1String(messageSound));
    // The arguments follow the Notify signature: application name, replaces id 0 for a new
    // notification, an empty icon, the application name again as summary, the body, the default
    // action with its label, the hints and the timeout.
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QLatin1String(objectPath),
                                                       QLatin1String(interfaceName), QStringLiteral("Notify"));
    // A service that reads markup in bodies would take a "<" of an outside
    // text for a tag: such a body goes out with its markup characters escaped.
    call << m_applicationName << uint(0) << QString() << m_applicationName << (bodyMarkup ? body.toHtmlEscaped() : body)
         << QStringList { QLatin1String(defaultAction), tr("查看") } << hints << serviceTimeout;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    const QString service = m_service;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, service, context] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (service != m_service)
            return;
        if (reply.isError()) {
            failed(QStringLiteral("Notify"), reply.error().name());
            return;
        }
        // The context is kept under the returned id, so a later click can hand it back through
        // opened.
        keep(reply.value(), context);
        Q_EMIT shown(reply.value());
    });
}

void DesktopNotifier::listen()
{
    if (m_listening == m_service)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A null name means no service has been subscribed to yet, so there is nothing to disconnect.
    if (!m_listening.isNull()) {
        bus.disconnect(m_listening, QLatin1String(objectPath), QLatin1String(interfaceName),
                       QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        bus.disconnect(m_listening, QLatin1String(objectPath), QLatin1String(interfaceName),
                       QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
    }
    bus.connect(m_service, QLatin1String(objectPath), QLatin1String(interfaceName), QStringLiteral("ActionInvoked"),
                this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(m_service, QLatin1String(objectPath), QLatin1String(interfaceName),
                QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
    m_listening = m_service;
}

void DesktopNotifier::keep(uint id, const QVariantMap &context)
{
    // A repeated id keeps its first place in the order but takes the new context.
    if (!m_kept.contains(id))
        m_keptOrder.append(id);
    m_kept.insert(id, context);
    // Ids beyond maxKept are dropped from the front; clicking their notifications then opens
    // nothing.
    while (m_keptOrder.size() > maxKept)
        m_kept.remove(m_keptOrder.takeFirst());
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    // The service tells every client of every action; only the opening of
    // one of ours counts.
    if (actionKey != QLatin1String(defaultAction) || !m_kept.contains(id))
        return;
    // The context is taken out, so each notification opens at most once.
    const QVariantMap context = m_kept.take(id);
    m_keptOrder.removeOne(id);
    Q_EMIT opened(context);
}

void DesktopNotifier::onNotificationClosed(uint id, uint)
{
    // A closed notification can no longer be clicked, so its context is let go; ids that are not
    // kept are ignored.
    if (m_kept.remove(id))
        m_keptOrder.removeOne(id);
}

void DesktopNotifier::failed(const QString &step, const QString &error)
{
    qCInfo(lcNotify) << "desktop notification not shown:" << step << error;
    Q_EMIT notShown();
}

/*
 * Serves a fake notification service: the constructor opens its own session-bus connection and
 * exports the object's slots and signals at the standard path, the destructor undoes both, Notify
 * records each request, and open emits what a click sends.
 */
#include "FakeNotificationService.h"

#include <QUuid>

namespace {
QString newConnectionName()
{
    return QStringLiteral("fake-notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

FakeNotificationService::FakeNotificationService(const QStringList &capabilities, QObject *parent)
    : QObject(parent)
    , m_connectionName(newConnectionName())
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
    , m_capabilities(capabilities)
{
    // Stays false without a session bus or when the path cannot be registered.
    m_serving = m_bus.isConnected()
        && m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

FakeNotificationService::~FakeNotificationService()
{
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(m_connectionName);
}

uint FakeNotificationService::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                                     const QString &body, const QStringList &actions, const QVariantMap &hints,
                                     int timeout)
{
    // A nonzero replacesId is returned as is; otherwise ids count up from 1 (1, 2, 3...), and a
    // replaced notification stays in m_shown beside its replacement.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    m_shown.append({ id, appName, summary, body, actions, hints, timeout });
    return id;
}

void FakeNotificationService::open(uint id)
{
    Q_EMIT ActionInvoked(id, QStringLiteral("default"));
    Q_EMIT NotificationClosed(id, 2);
}

#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A desktop notification service on the tests' private session bus: it
// serves org.freedesktop.Notifications on a connection of its own, under that
// connection's unique name (so test programs running side by side never
// compete for the well-known name), records each notification it is asked to
// show, and lets the test open or close them as a user would.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    explicit FakeNotificationService(const QStringList &capabilities
                                     = { QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound") },
                                     QObject *parent = nullptr);
    ~FakeNotificationService() override;

    // False when there is no session bus to serve on.
    bool isServing() const { return m_serving; }
    // The bus name to send notifications to.
    QString serviceName() const { return m_bus.baseService(); }
    QList<Shown> shown() const { return m_shown; }

    // The user clicks the notification: its default action, then it closes.
    void open(uint id);
    void invokeAction(uint id, const QString &actionKey) { Q_EMIT ActionInvoked(id, actionKey); }
    // Closed by the user (reason 2).
    void dismiss(uint id) { Q_EMIT NotificationClosed(id, 2); }

    // The service's methods, called over the bus.
public Q_SLOTS:
    QStringList GetCapabilities() const { return m_capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    QStringList m_capabilities;
    QList<Shown> m_shown;
    uint m_lastId = 0;
    bool m_serving = false;
};

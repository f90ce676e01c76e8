#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The desktop's notifications (org.freedesktop.Notifications on the session
// bus), where a phone shows its banners for an application that is not in
// front. Each notification keeps a context that comes back with opened()
// when the user opens it (the service's "default" action). Every call is
// asynchronous, so the main thread never waits for the service; without a
// session bus or a notification service a notification is only logged as not
// shown, and nothing else changes.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr char defaultService[] = "org.freedesktop.Notifications";
    static constexpr char objectPath[] = "/org/freedesktop/Notifications";
    // The desktop's sound for a message that has come in (freedesktop sound naming).
    static constexpr char messageSound[] = "message-new-instant";
    // Notifications that can still be opened; older ones are forgotten.
    static constexpr int maxKept = 64;

    explicit DesktopNotifier(QObject *parent = nullptr);

    // The bus name that serves the notifications (tests give their fake's own).
    void setService(const QString &service);
    QString service() const { return m_service; }
    // The sender named on every notification, and its title.
    void setApplicationName(const QString &name) { m_applicationName = name; }
    QString applicationName() const { return m_applicationName; }

    // Shows body under the application's name. Both are plain text; withSound
    // asks for the desktop's message sound.
    void notify(const QString &body, bool withSound, const QVariantMap &context);

Q_SIGNALS:
    // The user opened a notification that notify() showed.
    void opened(const QVariantMap &context);
    // The service took a notification in, under this id.
    void shown(uint id);
    // A notification could not be shown (no bus, no service, a refusal).
    void notShown();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void listen();
    void send(const QString &body, bool withSound, const QVariantMap &context, bool bodyMarkup);
    void keep(uint id, const QVariantMap &context);
    void failed(const QString &step, const QString &error);

    QString m_service = QLatin1String(defaultService);
    QString m_listening;
    QString m_applicationName;
    QHash<uint, QVariantMap> m_kept;
    QList<uint> m_keptOrder;
};

#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The remembered passwords, keyed by user name and server, kept in the
// desktop's secret store as one entry that holds all of them. The store is
// asynchronous while callers read passwords synchronously, so the entry is read
// into memory once (load()), passwords are read from memory, and every change is
// written through in the background. Without a secret service (no session bus)
// loading fails at once and passwords live only as long as the process.
//
// Backends: Keychain (QtKeychain, never with its plain-text fallback) and
// Memory (tests, the demo: nothing leaves the process).
//
// Reads are safe from any thread; changes may come from any thread and are
// written from the store's own (main) thread.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    enum class Backend { Keychain, Memory };
    // "memory" selects Memory; anything else (the default "keychain") Keychain.
    static Backend backendFromName(const QString &name);

    explicit SecretStore(Backend backend, const QString &service = QStringLiteral("quonda"), QObject *parent = nullptr);
    ~SecretStore() override;

    // The process's store. Its backend is the one given to configureShared()
    // before the first call (Keychain when none was given).
    static SecretStore &sharedInstance();
    static void configureShared(Backend backend);
    // Tests: forgets every password and change, switches the shared store to backend.
    void resetForTest(Backend backend);

    Backend backend() const;

    // Starts reading the entry (the first call only); ready() and
    // completion(loaded) come later on the store's thread, never inside this
    // call. loaded is false when the secret store could not be read: passwords
    // are then kept in memory only and nothing is written. The memory store is
    // ready and loaded from its creation.
    void load(std::function<void(bool loaded)> completion = {});
    bool isReady() const;
    bool isLoaded() const;

    // Calls callback(loaded) once: at once when the store is ready, else when it
    // becomes ready, or with false after timeoutMs (on the Clock) if it is not
    // ready by then. Nothing is called once context is gone. Waits without
    // blocking: the first automatic login uses it.
    void whenReady(QObject *context, int timeoutMs, std::function<void(bool loaded)> callback);

    std::optional<QString> password(const QString &userName, const QString &server) const;
    void setPassword(const QString &userName, const QString &server, const QString &password);
    void removePassword(const QString &userName, const QString &server);

Q_SIGNALS:
    void ready(bool loaded);
    // A write to the secret store finished (ok false: the change stays in memory only).
    void saved(bool ok);

private:
    struct Change
    {
        QString server;
        QString userName;
        std::optional<QString> password;
    };
    using Entries = QHash<QString, QHash<QString, QString>>;

    void apply(const Change &change);
    void changed(Change change);
    void startRead();
    void finishLoad(bool usable, const Entries &entries);
    void writeThrough();
    QByteArray serialized() const;
    static std::optional<Entries> parse(const QByteArray &json);

    mutable QMutex m_mutex;
    Backend m_backend;
    QString m_service;
    Entries m_entries;
    // Changes made before the entry was read, replayed over what was read.
    QList<Change> m_pending;
    bool m_loadStarted = false;
    bool m_ready = false;
    bool m_loaded = false;
    bool m_writing = false;
    bool m_dirty = false;
    quint64 m_generation = 0;
};

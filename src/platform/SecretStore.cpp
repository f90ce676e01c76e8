/*
 * Keeps every remembered password in a two-level hash (server, then user name) guarded by one
 * mutex, and mirrors it into a single keychain entry as compact JSON. load() queues startRead on
 * the store's thread. Until the read finishes, changes go into memory and also into m_pending, and
 * finishLoad then replays them over what was read. After loading, each change triggers
 * writeThrough, which runs one write job at a time and repeats with the latest state when more
 * changes came meanwhile. resetForTest bumps a generation counter, and callbacks of jobs started
 * before a reset then do nothing.
 */
#include "platform/SecretStore.h"

#include "platform/Timer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <memory>

Q_LOGGING_CATEGORY(lcSecrets, "quonda.platform.secrets")

namespace {
// The one entry of the secret store that holds every password.
const QString entryKey = QStringLiteral("passwords");

SecretStore::Backend &sharedBackend()
{
    // Read only when sharedInstance() first builds the store, so configureShared() must be called
    // before that.
    static SecretStore::Backend backend = SecretStore::Backend::Keychain;
    return backend;
}

// libdbus would otherwise try to start a bus of its own, which can take long.
bool sessionBusReachable()
{
    // A set bus address counts as reachable without being checked; otherwise the standard socket
    // under the runtime directory must exist.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}
} // namespace

SecretStore::Backend SecretStore::backendFromName(const QString &name)
{
    return name.trimmed().compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0 ? Backend::Memory
                                                                                     : Backend::Keychain;
}

SecretStore::SecretStore(Backend backend, const QString &service, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_service(service)
{
    // Keychain jobs need the event loop of the thread that owns the store.
    if (!parent && QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    // Nothing to read: the memory store is ready and counts as loaded from the start.
    m_ready = m_loaded = m_backend == Backend::Memory;
}

SecretStore::~SecretStore() = default;

SecretStore &SecretStore::sharedInstance()
{
    static SecretStore store(sharedBackend());
    return store;
}

void SecretStore::configureShared(Backend backend)
{
    sharedBackend() = backend;
}

void SecretStore::resetForTest(Backend backend)
{
    // With the generation bumped under the lock, a read or write job still running returns from
    // its completion without touching the reset state.
    QMutexLocker lock(&m_mutex);
    ++m_generation;
    m_backend = backend;
    m_entries.clear();
    m_pending.clear();
    m_loadStarted = false;
    m_ready = m_loaded = backend == Backend::Memory;
    m_writing = false;
    m_dirty = false;
}

SecretStore::Backend SecretStore::backend() const
{
    QMutexLocker lock(&m_mutex);
    return m_backend;
}

bool SecretStore::isReady() const
{
    QMutexLocker lock(&m_mutex);
    return m_ready;
}

bool SecretStore::isLoaded() const
{
    QMutexLocker lock(&m_mutex);
    return m_loaded;
}

void SecretStore::load(std::function<void(bool)> completion)
{
    if (completion) {
        // Queued even when ready, so that the caller never runs inside load().
        QMetaObject::invokeMethod(
            this, [this, completion = std::move(completion)] { whenReady(this, -1, completion); },
            Qt::QueuedConnection);
    }
    // Queued after the completion, so the completion's whenReady connects to ready() before the
    // read can finish. This matters even when the read finishes inside startRead, as it does
    // without a bus. Repeated calls are harmless, because startRead returns once a load has
    // started or finished.
    QMetaObject::invokeMethod(this, &SecretStore::startRead, Qt::QueuedConnection);
}

void SecretStore::startRead()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_loadStarted || m_ready)
            return;
        m_loadStarted = true;
    }
    // The store becomes ready but not loaded, so later changes stay in memory and are never
    // written.
    if (!sessionBusReachable()) {
        qCInfo(lcSecrets) << "no session bus: passwords are kept for this run only";
        finishLoad(false, {});
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(entryKey);
    const quint64 generation = m_generation;
    connect(job, &QKeychain::Job::finished, this, [this, job, generation] {
        if (generation != m_generation)
            return;
        // A missing entry means nothing was saved yet, so the store is loaded empty and the first
        // change creates the entry.
        if (job->error() == QKeychain::EntryNotFound) {
            finishLoad(true, {});
        } else if (job->error() != QKeychain::NoError) {
            qCWarning(lcSecrets) << "secret store not readable, passwords are kept for this run only:"
                                 << job->errorString();
            finishLoad(false, {});
        } else if (const auto entries = parse(job->binaryData())) {
            finishLoad(true, *entries);
        } else {
            // Our own entry, unreadable as a whole: nothing in it can be recovered.
            qCWarning(lcSecrets) << "stored passwords malformed, starting empty";
            finishLoad(true, {});
        }
    });
    job->start();
}

void SecretStore::finishLoad(bool usable, const Entries &entries)
{
    bool write = false;
    {
        QMutexLocker lock(&m_mutex);
        // What was read replaces memory, and changes made meanwhile are replayed on top. Example:
        // setPassword("a", "s", "x") before the read, over a stored {"s":{"a":"y"}}, ends as "x"
        // and is written back.
        m_entries = entries;
        for (const Change &change : std::as_const(m_pending))
            apply(change);
        // Written only when the keychain was read and something changed, so an entry that could
        // not be read is not overwritten.
        write = usable && !m_pending.isEmpty();
        m_pending.clear();
        m_ready = true;
        m_loaded = usable;
    }
    if (write)
        writeThrough();
    Q_EMIT ready(usable);
}

void SecretStore::whenReady(QObject *context, int timeoutMs, std::function<void(bool)> callback)
{
    {
        QMutexLocker lock(&m_mutex);
        // The callback runs outside the lock, so it may call back into the store.
        if (m_ready) {
            const bool loaded = m_loaded;
            lock.unlock();
            callback(loaded);
            return;
        }
    }
    // Shared by the ready connection and the time-out, whichever comes first.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(callback));
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Whichever of ready() or the timer comes first takes the callback and leaves the slot empty,
    // so the callback runs once; the other then finds nothing to call.
    auto fire = [pending, connection](bool loaded) {
        QObject::disconnect(*connection);
        if (auto call = std::exchange(*pending, nullptr))
            call(loaded);
    };
    *connection = connect(this, &SecretStore::ready, context, fire);
    if (timeoutMs >= 0)
        Timer::singleShot(timeoutMs, context, [fire] { fire(false); });
}

std::optional<QString> SecretStore::password(const QString &userName, const QString &server) const
{
    QMutexLocker lock(&m_mutex);
    const auto forServer = m_entries.constFind(server);
    if (forServer == m_entries.cend())
        return std::nullopt;
    const auto found = forServer->constFind(userName);
    if (found == forServer->cend())
        return std::nullopt;
    return *found;
}

void SecretStore::setPassword(const QString &userName, const QString &server, const QString &password)
{
    changed({ server, userName, password });
}

void SecretStore::removePassword(const QString &userName, const QString &server)
{
    changed({ server, userName, std::nullopt });
}

void SecretStore::apply(const Change &change)
{
    // A password inserts or replaces. No password removes the user, and removes the server key too
    // when that was its last user.
    if (change.password) {
        m_entries[change.server].insert(change.userName, *change.password);
        return;
    }
    auto forServer = m_entries.find(change.server);
    if (forServer == m_entries.end())
        return;
    forServer->remove(change.userName);
    if (forServer->isEmpty())
        m_entries.erase(forServer);
}

void SecretStore::changed(Change change)
{
    {
        QMutexLocker lock(&m_mutex);
        // Applied at once, so password() sees the change even before loading finishes.
        apply(change);
        if (m_backend == Backend::Memory)
            return;
        if (!m_ready) {
            m_pending.append(std::move(change));
            return;
        }
        // Ready but not loaded means the keychain could not be read, so the change is kept in
        // memory only.
        if (!m_loaded)
            return;
    }
    // AutoConnection calls writeThrough directly on the store's thread and queues it from any
    // other thread, because the keychain jobs need that thread's event loop.
    QMetaObject::invokeMethod(this, &SecretStore::writeThrough, Qt::AutoConnection);
}

// One write at a time; changes made meanwhile are written together afterwards,
// so the stored entry always ends as the latest state.
void SecretStore::writeThrough()
{
    QByteArray data;
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_mutex);
        // A write is already running: only mark the state dirty, and that write's completion
        // starts one more write of the whole map.
        if (m_writing) {
            m_dirty = true;
            return;
        }
        m_writing = true;
        m_dirty = false;
        data = serialized();
        generation = m_generation;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(entryKey);
    job->setBinaryData(data);
    connect(job, &QKeychain::Job::finished, this, [this, job, generation] {
        const bool ok = job->error() == QKeychain::NoError;
        if (!ok)
            qCWarning(lcSecrets) << "passwords not saved:" << job->errorString();
        bool again = false;
        {
            QMutexLocker lock(&m_mutex);
            // A reset happened since this job started: leave m_writing as the reset set it, and
            // emit nothing.
            if (generation != m_generation)
                return;
            m_writing = false;
            again = m_dirty;
        }
        Q_EMIT saved(ok);
        if (again)
            writeThrough();
    });
    job->start();
}

QByteArray SecretStore::serialized() const
{
    QJsonObject root;
    for (auto server = m_entries.cbegin(); server != m_entries.cend(); ++server) {
        QJsonObject users;
        for (auto user = server->cbegin(); user != server->cend(); ++user)
            users.insert(user.key(), user.value());
        root.insert(server.key(), users);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<SecretStore::Entries> SecretStore::parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Unparseable data or a root that is not an object gives nullopt, which the read treats as a
    // malformed entry and replaces with an empty store.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Entries entries;
    const QJsonObject root = document.object();
    for (auto server = root.begin(); server != root.end(); ++server) {
        // Servers that are not objects and passwords that are not strings are skipped, and the
        // rest of the entry is kept.
        if (!server.value().isObject())
            continue;
        const QJsonObject users = server.value().toObject();
        for (auto user = users.begin(); user != users.end(); ++user) {
            if (user.value().isString())
                entries[server.key()].insert(user.key(), user.value().toString());
        }
    }
    return entries;
}

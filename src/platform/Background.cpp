/*
 * Keeps a registry of blocking calls in flight, so that quitting can end them all at once. While a
 * BlockingCall lives, it is registered under a fresh id with its abandon function. abandonAll
 * raises the quitting flag, empties the pool's queue and runs every registered function under the
 * lock.
 */
#include "platform/Background.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <map>

Q_LOGGING_CATEGORY(lcBackground, "quonda.platform.background")

namespace {
struct Calls
{
    QMutex mutex;
    std::map<quint64, std::function<void()>> abandon;
    quint64 lastId = 0;
};

std::atomic<bool> quitting { false };

Calls &calls()
{
    static Calls registry;
    return registry;
}
} // namespace

QThreadPool &Background::pool()
{
    static QThreadPool workers;
    return workers;
}

void Background::abandonAll()
{
    Calls &registry = calls();
    QMutexLocker lock(&registry.mutex);
    // Only the first caller goes on; exchange makes any later call return at once.
    if (quitting.exchange(true))
        return;
    // Queued tasks would only start and find they must not run.
    pool().clear();
    qCInfo(lcBackground) << "quitting: abandoning" << registry.abandon.size() << "blocking calls";
    for (auto &[id, abandon] : registry.abandon)
        abandon();
    registry.abandon.clear();
}

bool Background::isAbandoned()
{
    return quitting.load();
}

bool Background::waitForWorkers(int timeoutMs)
{
    return pool().waitForDone(timeoutMs);
}

void Background::resumeForTest()
{
    QMutexLocker lock(&calls().mutex);
    quitting = false;
}

Background::BlockingCall::BlockingCall(std::function<void()> abandon)
{
    Calls &registry = calls();
    QMutexLocker lock(&registry.mutex);
    // Once quitting has begun, the id stays 0. abandoned() reads that as abandoned, and the
    // destructor reads it as nothing to remove.
    if (quitting.load())
        return;
    m_id = ++registry.lastId;
    registry.abandon.emplace(m_id, std::move(abandon));
}

Background::BlockingCall::~BlockingCall()
{
    if (m_id == 0)
        return;
    Calls &registry = calls();
    QMutexLocker lock(&registry.mutex);
    registry.abandon.erase(m_id);
}

bool Background::BlockingCall::abandoned() const
{
    return m_id == 0 || isAbandoned();
}

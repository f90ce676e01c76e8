#include "core/util/NotificationCenter.h"

#include <QMutex>

#include <atomic>
#include <vector>

namespace {
struct Registration
{
    quint64 id = 0;
    const void *receiver = nullptr;
    QString name;
    NotificationCenter::Handler handler;
    std::atomic<bool> active { true };
};
} // namespace

struct NotificationCenter::State
{
    mutable QMutex mutex;
    quint64 nextId = 1;
    // In order of registration.
    std::vector<std::shared_ptr<Registration>> registrations;
    // The tokens' shared link per registration, to hand out again on a repeated registration.
    std::vector<std::pair<quint64, std::weak_ptr<NotificationObserver::Link>>> links;

    void remove(quint64 id)
    {
        // Released after unlocking: a handler may own tokens whose release removes again.
        std::shared_ptr<Registration> removed;
        QMutexLocker lock(&mutex);
        for (auto it = registrations.begin(); it != registrations.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->active = false;
                removed = std::move(*it);
                registrations.erase(it);
                break;
            }
        }
        std::erase_if(links, [id](const auto &entry) { return entry.first == id; });
        lock.unlock();
    }
};

// Shared by every token of one registration; the last one to go unregisters.
// It holds the centre weakly, so a token may outlive the centre.
struct NotificationObserver::Link
{
    std::weak_ptr<NotificationCenter::State> state;
    quint64 id = 0;
    ~Link()
    {
        if (auto s = state.lock())
            s->remove(id);
    }
};

NotificationCenter::NotificationCenter()
    : m_state(std::make_shared<State>())
{ }

NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationObserver NotificationCenter::addObserver(const void *receiver, const QString &name, Handler handler)
{
    QMutexLocker lock(&m_state->mutex);
    if (receiver) {
        for (const auto &registration : m_state->registrations) {
            if (registration->receiver != receiver || registration->name != name)
                continue;
            for (const auto &[id, weak] : m_state->links) {
                if (id != registration->id)
                    continue;
                if (auto link = weak.lock())
                    return NotificationObserver(std::move(link));
            }
        }
    }
    auto registration = std::make_shared<Registration>();
    registration->id = m_state->nextId++;
    registration->receiver = receiver;
    registration->name = name;
    registration->handler = std::move(handler);
    m_state->registrations.push_back(registration);

    auto link = std::make_shared<NotificationObserver::Link>();
    link->state = m_state;
    link->id = registration->id;
    m_state->links.emplace_back(registration->id, link);
    return NotificationObserver(std::move(link));
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    std::vector<std::shared_ptr<Registration>> targets;
    {
        QMutexLocker lock(&m_state->mutex);
        for (const auto &registration : m_state->registrations) {
            if (registration->name == name)
                targets.push_back(registration);
        }
    }
    const Notification notification { name, object, userInfo };
    // Handlers run unlocked; one removed by an earlier handler of this post is skipped.
    for (const auto &registration : targets) {
        if (registration->active)
            registration->handler(notification);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    QMutexLocker lock(&m_state->mutex);
    int count = 0;
    for (const auto &registration : m_state->registrations)
        count += registration->name == name ? 1 : 0;
    return count;
}

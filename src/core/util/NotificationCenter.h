#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

// One posted notification: its name, an optional object and optional user information.
struct Notification
{
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

class NotificationCenter;

// Keeps one registration alive: the observer stops receiving when the last
// token of its registration is destroyed or reset. Move-only; an empty token
// holds nothing.
class NotificationObserver
{
public:
    NotificationObserver() = default;
    NotificationObserver(NotificationObserver &&) noexcept = default;
    NotificationObserver &operator=(NotificationObserver &&) noexcept = default;
    NotificationObserver(const NotificationObserver &) = delete;
    NotificationObserver &operator=(const NotificationObserver &) = delete;
    ~NotificationObserver() = default;

    bool isActive() const { return m_link != nullptr; }
    // Stops observing now (if this was the registration's last token).
    void reset() { m_link.reset(); }

private:
    friend class NotificationCenter;
    struct Link;
    explicit NotificationObserver(std::shared_ptr<Link> link)
        : m_link(std::move(link))
    { }
    std::shared_ptr<Link> m_link;
};

// Delivers notifications synchronously on the posting thread, to the observers
// of the name in the order they registered. Registration and posting are safe
// from any thread; a handler may register, unregister or post again.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    // Observes name until the returned token goes. A receiver that already
    // observes the name (and whose token is still alive) keeps its first
    // handler: the call returns another token for that same registration, so
    // registering twice delivers once and replacing a stored token by the new
    // one keeps the observation. A null receiver never matches another
    // registration.
    [[nodiscard]] NotificationObserver addObserver(const void *receiver, const QString &name, Handler handler);

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});

    // Number of live registrations for name (tests, diagnostics).
    int observerCount(const QString &name) const;

    // Opaque, shared with the tokens so that a token may outlive its centre.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

/*
 * Only valid http or https addresses with a non-empty host are passed to a backend function shared
 * by the whole process. setBackend replaces that backend. A Recorder saves the current backend,
 * puts its own recording backend in its place and restores the saved one when destroyed, so nested
 * recorders must be destroyed in reverse order.
 */
#include "platform/SystemOpener.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOpener, "quonda.platform.opener")

namespace {
SystemOpener::Backend &backend()
{
    // A function-local static is created on first use and shared by every caller; it starts empty,
    // so open refuses until a backend is set.
    static SystemOpener::Backend current;
    return current;
}
} // namespace

bool SystemOpener::isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool SystemOpener::open(const QUrl &url)
{
    // Only scheme and host are logged: the rest may carry a user's data.
    if (!isOpenable(url)) {
        qCWarning(lcOpener) << "refused to open an address of scheme" << url.scheme();
        return false;
    }
    if (!backend()) {
        qCInfo(lcOpener) << "no system opener for" << url.host();
        return false;
    }
    return backend()(url);
}

bool SystemOpener::open(const QString &address)
{
    return open(QUrl(address.trimmed(), QUrl::StrictMode));
}

void SystemOpener::setBackend(Backend newBackend)
{
    backend() = std::move(newBackend);
}

SystemOpener::Recorder::Recorder()
    : m_previous(backend())
{
    backend() = [this](const QUrl &url) {
        m_opened.append(url);
        return true;
    };
}

SystemOpener::Recorder::~Recorder()
{
    backend() = std::move(m_previous);
}

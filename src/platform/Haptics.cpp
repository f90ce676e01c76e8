/*
 * Sends every vibration to one process-wide backend function, or only to the log when none is set.
 * vibrate() first moves itself to the application's thread by a queued call, and a Recorder swaps
 * in a counter and puts the previous backend back when it is destroyed.
 */
#include "platform/Haptics.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcHaptics, "quonda.platform.haptics")

namespace {
Haptics::Backend &backend()
{
    static Haptics::Backend current;
    return current;
}

void vibrateNow()
{
    if (backend())
        backend()();
    else
        qCInfo(lcHaptics) << "vibrate";
}
} // namespace

void Haptics::vibrate()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, vibrateNow, Qt::QueuedConnection);
        return;
    }
    vibrateNow();
}

void Haptics::setBackend(Backend newBackend)
{
    backend() = std::move(newBackend);
}

Haptics::Recorder::Recorder()
    : m_previous(backend())
{
    backend() = [this] { ++m_count; };
}

Haptics::Recorder::~Recorder()
{
    backend() = std::move(m_previous);
}

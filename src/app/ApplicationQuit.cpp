#include "app/ApplicationQuit.h"

#include "core/manager/AlarmManager.h"
#include "platform/Background.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcQuit, "quonda.app.quit")

void ApplicationQuit::install()
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { Background::abandonAll(); });
}

bool ApplicationQuit::finish()
{
    Background::abandonAll();
    const bool idle = Background::waitForWorkers(workerGraceMs);
    if (!idle)
        qCWarning(lcQuit) << "a worker is still busy at quit; the process ends without it";
    AlarmManager::globalAlarmManager().waitForSaved();
    return idle;
}

int ApplicationQuit::end(int status)
{
    if (finish())
        return status;
    // The exit steps would wait for the busy worker (the pool's destructor
    // joins its threads): what must be kept is on disk, so end here.
    std::fflush(nullptr);
    std::_Exit(status);
}

#pragma once

#include "SessionReset.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/manager/VersionManager.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/SecretStore.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/TimedAnimation.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The session of one test: settings in a fresh documents folder, passwords in
// memory, every manager back to its first state, the network reported up,
// and the alerts of core code shown by the alert presenter (where tests read them).
class SessionTestState
{
public:
    SessionTestState()
    {
        AppPaths::setRoot(m_dir.path());
        resetSessionForTest();
        VersionManager::sharedInstance().resetForTest();
        TimedAnimation::setEnabled(false);
    }

    ~SessionTestState()
    {
        // Workers still calling a fake must end before it goes.
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        while (ActionSheet *sheet = ActionSheet::current())
            sheet->press(sheet->cancelButtonIndex());
        AlertPresenter::shared().dismissAll();
        AlertSink::setPresenter({});
        Reachability::setOverride(std::nullopt);
        Deployment::clearOverrides();
        AppPaths::setRoot(QString());
    }

    bool isValid() const { return m_dir.isValid(); }
    QString documentsDir() const { return AppPaths::documentsDir(); }

private:
    QTemporaryDir m_dir;
};

// Draws the window offscreen; with QUONDA_RENDER_DIR set, the picture is kept
// there under name, for a look.
inline QImage renderWindow(QWidget *window, const QString &name)
{
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const QString dir = qEnvironmentVariable("QUONDA_RENDER_DIR");
    if (!dir.isEmpty())
        shot.save(dir + QLatin1Char('/') + name);
    return shot;
}

// The titles of the alerts shown since the history was last cleared.
inline QStringList alertTitles()
{
    QStringList titles;
    for (const AlertPresenter::Record &record : AlertPresenter::shared().history())
        titles << record.title + QLatin1Char('/') + record.message;
    return titles;
}

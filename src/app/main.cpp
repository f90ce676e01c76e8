#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"
#include "core/manager/AlarmManager.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "core/util/LogDefaults.h"
#include "platform/PushService.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QUrl>

int main(int argc, char **argv)
{
    LogDefaults::apply();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quonda"));
    QApplication::setOrganizationName(QStringLiteral("quonda"));
    // The store's version check compares against this.
    QApplication::setApplicationVersion(QStringLiteral(QUONDA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QObject::tr("Quonda北斗 vehicle tracking"));
    parser.addHelpOption();
    const QCommandLineOption shortScreen(QStringLiteral("short-screen"),
                                         QObject::tr("Use the short phone screen of 320 x 480 points."));
    parser.addOption(shortScreen);
    parser.process(app);
    if (parser.isSet(shortScreen))
        ScreenMetrics::setScreenSize(ScreenMetrics::shortScreen);
    // Reads the deployment file now, so that what is wrong with it is said at
    // start-up (on standard error and in the log), not as a later time-out.
    Deployment::problems();

    TimedAnimation::setEnabled(true);
    Reachability::start();
    AlertSink::setPresenter([](const AlertRequest &request) {
        AlertPresenter::shared().show(request.title, request.message, request.buttons, request.onButton);
    });
    PushService::sharedInstance().setEndpoint(QUrl(Deployment::value(Deployment::PushEndpoint)));

    int status = 0;
    {
        ApplicationRoutes::install();
        AppDelegate delegate(&ApplicationRoutes::makeLoginScreen);
        delegate.didFinishLaunchingWithOptions({});
        DesktopServices::install(delegate.window());
        status = app.exec();
    }
    // The alarm archive's last changes reach the disk before the process ends.
    AlarmManager::globalAlarmManager().waitForSaved();
    AlertSink::setPresenter({});
    return status;
}

#include "app/AppDelegate.h"
#include "app/ApplicationQuit.h"
#include "app/ApplicationRoutes.h"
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

namespace {
const QCommandLineOption shortScreen(QStringLiteral("short-screen"),
                                     QObject::tr("Use the short phone screen of 320 x 480 points."));

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QObject::tr("Quonda北斗 vehicle tracking"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(shortScreen);
}

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("quonda"));
    QCoreApplication::setOrganizationName(QStringLiteral("quonda"));
    // The store's version check compares against this.
    QCoreApplication::setApplicationVersion(QStringLiteral(QUONDA_VERSION));
}

// Help and the version are printed without a display: the widgets' platform
// is not opened for them (without one it would end the process).
bool asksOnlyToPrint(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "--help-all" || argument == "-v"
            || argument == "--version")
            return true;
    }
    return false;
}

int printHelpOrVersion(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setNames();
    QCommandLineParser parser;
    describe(parser);
    // The widgets' own options (-platform, -style, ...) are unknown here;
    // help and version are answered whatever else the line holds.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp();
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    LogDefaults::apply();
    if (asksOnlyToPrint(argc, argv))
        return printHelpOrVersion(argc, argv);
    QApplication app(argc, argv);
    setNames();

    QCommandLineParser parser;
    describe(parser);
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

    ApplicationQuit::install();
    int status = 0;
    {
        ApplicationRoutes::install();
        AppDelegate delegate(&ApplicationRoutes::makeLoginScreen);
        delegate.didFinishLaunchingWithOptions({});
        DesktopServices::install(delegate.window());
        status = app.exec();
    }
    status = ApplicationQuit::end(status);
    AlertSink::setPresenter({});
    return status;
}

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

#include <algorithm>
#include <array>
#include <cstdlib>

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

// Qt's own options, which the application object takes out of the command
// line before our parser sees it: those of the core, gui and widgets
// application objects, the first window and the X11 platform, written with
// one dash or two. Taking out more than Qt would does no harm: such a line is
// then left to the application object, which decides on it as always.
// Followed by a value:
constexpr std::array qtAppOptions { "qmljsdebugger", "platform", "platformpluginpath", "platformtheme", "plugin" };
constexpr std::array qtWindowOptions { "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon", "icon" };
constexpr std::array qtWidgetsAndX11Options { "session", "style", "stylesheet", "display", "name", "visual" };
// Also written with the value joined ("-style=fusion").
constexpr std::array qtOptionsWithJoinedValue { "style", "stylesheet", "qmljsdebugger" };
constexpr std::array qtSwitches { "reverse", "testability", "widgetcount", "qdevel", "qdebug", "nograb", "dograb" };

template<std::size_t N> bool isOneOf(const QByteArray &name, const std::array<const char *, N> &names)
{
    return std::any_of(names.begin(), names.end(), [&name](const char *known) { return name == known; });
}

QStringList withoutQtOptions(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (i > 0 && argument.startsWith('-')) {
            const QByteArray name = argument.mid(argument.startsWith("--") ? 2 : 1);
            if (isOneOf(name, qtSwitches))
                continue;
            if (isOneOf(name, qtAppOptions) || isOneOf(name, qtWindowOptions)
                || isOneOf(name, qtWidgetsAndX11Options)) {
                ++i;
                continue;
            }
            const qsizetype equals = name.indexOf('=');
            if (equals > 0 && isOneOf(name.left(equals), qtOptionsWithJoinedValue))
                continue;
        }
        arguments << QString::fromLocal8Bit(argument);
    }
    return arguments;
}

// Whether all the command line asks for is something printed: help, the
// version, or what is wrong with the line itself. The same parse as the
// application's decides it, however the options are written (-hv, --help
// --version, an unknown option beside --help, ...).
bool onlyPrints(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    return !parser.parse(arguments) || parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"));
}

// Prints what the command line asks for and ends the process, without a
// display: the widgets' platform is not opened for it (without a display it
// would end the process).
int print(int argc, char **argv, const QStringList &arguments)
{
    QCoreApplication app(argc, argv);
    setNames();
    QCommandLineParser parser;
    describe(parser);
    // Prints as for the application, then exits.
    parser.process(arguments);
    return EXIT_SUCCESS;
}
} // namespace

int main(int argc, char **argv)
{
    LogDefaults::apply();
    if (const QStringList arguments = withoutQtOptions(argc, argv); onlyPrints(arguments))
        return print(argc, argv, arguments);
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

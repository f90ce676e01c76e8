#include "core/util/AlertSink.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quonda"));
    QApplication::setOrganizationName(QStringLiteral("quonda"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QObject::tr("Quonda北斗 vehicle tracking"));
    parser.addHelpOption();
    const QCommandLineOption shortScreen(QStringLiteral("short-screen"),
                                         QObject::tr("Use the short phone screen of 320 x 480 points."));
    parser.addOption(shortScreen);
    parser.process(app);
    if (parser.isSet(shortScreen))
        ScreenMetrics::setScreenSize(ScreenMetrics::shortScreen);

    TimedAnimation::setEnabled(true);

    // Stands in for the login screen until it is built.
    auto *root = new Screen;
    root->setTitle(QObject::tr("Quonda北斗"));
    PhoneWindow window(root);
    DesktopServices::install(&window);
    AlertSink::setPresenter([](const AlertRequest &request) {
        AlertPresenter::shared().show(request.title, request.message, request.buttons, request.onButton);
    });
    window.show();
    const int status = app.exec();
    AlertSink::setPresenter({});
    return status;
}

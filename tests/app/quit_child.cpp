// The child process of the quit tests: an application with a web call in
// flight to a peer that accepts and never answers, and a new alarm on its way
// to the archive, whose window closes. It ends as main() ends the application.
// Argument: the folder that stands for the application's home.
#include "app/ApplicationQuit.h"
#include "core/entities/Alarm.h"
#include "core/manager/AlarmManager.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/HttpClient.h"

#include "SilentPeer.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppPaths::setRoot(QString::fromLocal8Bit(argv[1]));
    AlarmManager::globalAlarmManager();
    ApplicationQuit::install();

    SilentPeer peer;
    QWidget window;
    window.show();
    QObject context;
    runInBackground(
        &context,
        [url = peer.url(QStringLiteral("/getVehicleInfo?tid=13800138000"))] {
            HttpRequest request;
            request.url = url;
            request.timeoutMs = 150000;
            return HttpClient::get(request).received;
        },
        [](bool) {
            std::printf("completion delivered\n");
            std::fflush(stdout);
        });
    // Once the request has reached the peer, an alarm arrives and the user
    // closes the window.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!peer.received().contains("GET "))
            return;
        poll.stop();
        auto alarm = std::make_shared<Alarm>();
        alarm->vehicle = QStringLiteral("皖A12345");
        alarm->content = QStringLiteral("the last alarm");
        NotificationCenter::defaultCenter().post(
            QLatin1String(NotificationNames::alarm_receive_notification), QVariant(),
            { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(AlarmPtr(alarm)) } });
        std::printf("closing\n");
        std::fflush(stdout);
        window.close();
    });
    poll.start(5);
    const int status = app.exec();
    return ApplicationQuit::end(status);
}

// The child process of the quit tests, ended as main() ends the application
// once its window closes. Arguments: the folder that stands for the
// application's home, then what is under way when the window closes:
// - "web" (or nothing): a web call in flight to a peer that accepts and never
//   answers, and a new alarm on its way to the archive;
// - "tiles": a map whose tiles come from a tile server that accepts and never
//   answers, zoomed with the wheel while its tiles are on their way.
#include "app/ApplicationQuit.h"
#include "core/entities/Alarm.h"
#include "core/manager/AlarmManager.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/HttpClient.h"
#include "platform/ui/MapTileLoader.h"
#include "platform/ui/MapView.h"

#include "SilentPeer.h"

#include <QApplication>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdio>

namespace {
int quitWhileTilesDownload(QApplication &app, const QString &home)
{
    SilentPeer peer;
    const QString tiles = peer.url(QStringLiteral("/tiles/{z}/{x}/{y}.png")).toString(QUrl::FullyEncoded);
    MapTileLoader::setSourceProvider([tiles] { return MapTileLoader::Source { tiles, tiles, QString() }; });
    MapTileLoader::shared()->setDiskCacheDir(home + QStringLiteral("/tiles"));
    MapView map;
    map.resize(320, 480);
    map.setCenterCoordinate({ 31.82, 117.23 }, 12, false);
    map.show();
    // Once the first tiles are asked for, the user turns the wheel four steps
    // and, with every tile still on its way, closes the window.
    int steps = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!peer.received().contains("GET "))
            return;
        if (steps < 4) {
            ++steps;
            const QPointF at(160, 240);
            QWheelEvent wheel(at, map.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&map, &wheel);
            return;
        }
        if (MapTileLoader::shared()->pendingCount() == 0)
            return;
        poll.stop();
        std::printf("closing\n");
        std::fflush(stdout);
        map.close();
    });
    poll.start(20);
    const int status = app.exec();
    return ApplicationQuit::end(status);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppPaths::setRoot(QString::fromLocal8Bit(argv[1]));
    AlarmManager::globalAlarmManager();
    ApplicationQuit::install();
    if (argc > 2 && qstrcmp(argv[2], "tiles") == 0)
        return quitWhileTilesDownload(app, QString::fromLocal8Bit(argv[1]));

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

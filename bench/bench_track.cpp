// A long track through the playback tab: the web service's answer of 100,000
// steps is parsed and sorted, the line through it built and thinned for each
// zoom level, then the whole track is played at full speed on the real
// screen, offscreen. Each tick (what the step timer runs: the list, the
// slider, the markers, the line and the recentring) is timed; every 50th
// tick the window is also painted and that frame timed. The JSON text's own
// parse is the baseline measured beside the track's reading.

#include "core/manager/SettingManager.h"
#include "map/PolylineSimplifier.h"
#include "map/playback/CoursePlayListModel.h"
#include "map/playback/CourseTrack.h"
#include "map/playback/CourseTrackOverlay.h"
#include "map/playback/VEMCoursePlaybackView.h"
#include "peers/DemoTracks.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Reachability.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/MapView.h"
#include "platform/ui/TimedAnimation.h"

#include "BenchMeasure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Steps = 100000;
constexpr int RenderEvery = 50;

using BenchMeasure::ms;
using BenchMeasure::threadNs;

struct Figures
{
    std::vector<qint64> samples;
    void add(qint64 ns) { samples.push_back(ns); }
    double percentile(double p) { return BenchMeasure::percentileMs(samples, p); }
    double worst() { return samples.empty() ? 0 : ms(*std::max_element(samples.begin(), samples.end())); }
    size_t worstAt() { return size_t(std::max_element(samples.begin(), samples.end()) - samples.begin()); }
};

// The answer as the service sends it: a day at 0.85 s, arriving in
// blocks out of order as a server that merges its tables may send it.
QByteArray makeAnswer()
{
    QJsonArray rows = DemoTracks::windingTrack(QDateTime(QDate(2014, 5, 6), QTime(0, 0)), Steps, 850);
    QJsonArray shuffled;
    constexpr int block = 1000;
    for (int b = Steps / block - 1; b >= 0; b -= 2)
        for (int i = b * block; i < (b + 1) * block; ++i)
            shuffled.append(rows.at(i));
    for (int b = Steps / block - 2; b >= 0; b -= 2)
        for (int i = b * block; i < (b + 1) * block; ++i)
            shuffled.append(rows.at(i));
    return QJsonDocument(shuffled).toJson(QJsonDocument::Compact);
}
} // namespace

int main(int argc, char **argv)
{
    BenchMeasure::Application app(argc, argv);
    QTemporaryDir dir;
    AppPaths::setRoot(dir.path());
    Reachability::setOverride(true);
    TimedAnimation::setEnabled(false);
    QElapsedTimer clock;

    const QByteArray answer = makeAnswer();
    std::printf("track of %d steps, answer %.1f MB\n\n", Steps, answer.size() / 1e6);

    // Reading: the JSON text (baseline) and the steps (reading and sorting).
    clock.start();
    const QJsonArray rows = QJsonDocument::fromJson(answer).array();
    const qint64 jsonNs = clock.nsecsElapsed();
    clock.restart();
    const CourseTrack track = CourseTrack::fromAnswer(rows);
    const qint64 readNs = clock.nsecsElapsed();
    std::printf("%-44s %9.1f ms\n", "JSON text to array (baseline)", ms(jsonNs));
    std::printf("%-44s %9.1f ms\n", "steps read, corrected, sorted, line made", ms(readNs));

    // The line alone: points ranked once, then each zoom level's line.
    clock.restart();
    PolylineSimplifier line(track.line().points());
    line.indicesForZoom(PolylineSimplifier::maxLevel);
    const qint64 rankNs = clock.nsecsElapsed();
    std::printf("%-44s %9.1f ms\n\n", "line ranked, deepest level made", ms(rankNs));
    std::printf("%-8s %10s %10s\n", "zoom", "points", "ms");
    for (int level = 3; level <= 20; ++level) {
        PolylineSimplifier fresh = line;
        clock.restart();
        const qsizetype kept = fresh.indicesForZoom(level).size();
        std::printf("%-8d %10lld %10.2f\n", level, static_cast<long long>(kept), ms(clock.nsecsElapsed()));
    }

    // The whole download through the screen, against the fake service.
    FakeWebService service;
    if (!service.listenLocal()) {
        std::fprintf(stderr, "the fake web service cannot listen\n");
        return 1;
    }
    FakeVehicle vehicle;
    vehicle.plate = QStringLiteral("皖A12345");
    vehicle.terminalId = QStringLiteral("13912345678");
    vehicle.track = rows;
    service.addVehicle(vehicle);
    SettingManager &settings = SettingManager::sharedInstance();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), service.httpBaseUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                             SettingManager::standardGroupText());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey),
                             QStringLiteral("0"));

    VEMCoursePlaybackView screen;
    CarMsgEntity car;
    car.VehicleNO = vehicle.plate;
    car.TerminalID = vehicle.terminalId;
    screen.setCarMsg(car);
    screen.resize(320, 519);
    screen.loadViewIfNeeded();
    screen.show();
    screen.viewWillAppear(false);
    // The whole day of the track.
    screen.onSelectDate();
    screen.picker()->pick(QDateTime(QDate(2014, 5, 6), QTime(0, 0)));
    screen.showTime1();
    screen.picker()->pick(QDateTime(QDate(2014, 5, 6), QTime(0, 0)));
    screen.showTime2();
    screen.picker()->pick(QDateTime(QDate(2014, 5, 6), QTime(23, 59)));
    screen.hiddenDatePicker();
    clock.restart();
    screen.onQuery();
    // The turn of the event loop that hands the track to the screen: the
    // main thread's share of the download (the list, the slider, the map).
    qint64 handOverNs = 0;
    QElapsedTimer turn;
    while (screen.pathData().size() != Steps && clock.elapsed() < 120000) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (screen.pathData().size() == Steps)
            handOverNs = turn.nsecsElapsed();
    }
    const qint64 downloadNs = clock.nsecsElapsed();
    QCoreApplication::processEvents();
    std::printf("\n%-44s %9.1f ms (%lld steps)\n", "download through the screen (local service)", ms(downloadNs),
                static_cast<long long>(screen.pathData().size()));
    if (screen.pathData().size() != Steps)
        return 1;
    std::printf("%-44s %9.1f ms\n", "  of it the hand-over on the main thread", ms(handOverNs));

    // Full-speed play.
    screen.mapView()->setZoomLevel(15);
    Figures ticks;
    Figures renders;
    Figures frames;
    Figures wallFrames;
    QPixmap target(screen.size());
    for (int i = 0; i < Steps; ++i) {
        clock.restart();
        qint64 cpu = threadNs();
        screen.player()->playPath();
        const qint64 tickNs = threadNs() - cpu;
        const qint64 tickWallNs = clock.nsecsElapsed();
        ticks.add(tickNs);
        if (i % RenderEvery == 0) {
            clock.restart();
            cpu = threadNs();
            screen.render(&target);
            const qint64 renderNs = threadNs() - cpu;
            renders.add(renderNs);
            frames.add(tickNs + renderNs);
            wallFrames.add(tickWallNs + clock.nsecsElapsed());
            // Timers and posted work (the recentring animation) go on; the
            // window's own repaint is left out of the figures.
            QCoreApplication::processEvents();
        }
    }
    std::printf("\nfull-speed play of %d steps at zoom 15 (%d markers, %d lines drawn), processor time\n", Steps,
                int(screen.trackOverlay()->traceMarkers().size()), screen.trackOverlay()->lineCount());
    std::printf("%-30s %10s %10s %10s\n", "", "median", "99th pct", "worst");
    std::printf("%-30s %10.3f %10.3f %10.3f ms\n", "tick", ticks.percentile(0.5), ticks.percentile(0.99),
                ticks.worst());
    std::printf("%-30s %10.3f %10.3f %10.3f ms\n", "paint of the window", renders.percentile(0.5),
                renders.percentile(0.99), renders.worst());
    std::printf("%-30s %10.3f %10.3f %10.3f ms\n", "frame (tick + paint)", frames.percentile(0.5),
                frames.percentile(0.99), frames.worst());
    std::printf("%-30s %10.3f %10.3f %10.3f ms\n", "frame, wall clock", wallFrames.percentile(0.5),
                wallFrames.percentile(0.99), wallFrames.worst());
    std::printf("worst tick at step %zu, worst paint after step %zu\n", ticks.worstAt(),
                renders.worstAt() * RenderEvery);
    if (qEnvironmentVariableIsSet("BENCH_TRACK_SLOW")) {
        for (size_t k = 0; k < renders.samples.size(); ++k)
            if (renders.samples[k] > 16000000)
                std::printf("  slow paint after step %zu: %.1f ms\n", k * RenderEvery, ms(renders.samples[k]));
        for (size_t k = 0; k < ticks.samples.size(); ++k)
            if (ticks.samples[k] > 16000000)
                std::printf("  slow tick at step %zu: %.1f ms\n", k, ms(ticks.samples[k]));
    }

    // The finished track zoomed out: all of it in view at once.
    Figures wide;
    for (double zoom : { 10.0, 12.0, 13.0, 14.0 }) {
        screen.mapView()->setZoomLevel(zoom);
        Figures atZoom;
        for (int k = 0; k < 5; ++k) {
            const qint64 cpu = threadNs();
            screen.render(&target);
            wide.add(threadNs() - cpu);
            atZoom.add(wide.samples.back());
        }
        // The track's own share of the paint.
        QImage layer(screen.mapView()->size(), QImage::Format_ARGB32_Premultiplied);
        const QList<MapOverlayPtr> overlays = screen.mapView()->overlays();
        const MapOverlayRendererPtr renderer
            = overlays.isEmpty() ? nullptr : screen.mapView()->rendererForOverlay(overlays.first());
        QPainter painter(&layer);
        const qint64 cpu = threadNs();
        if (renderer)
            renderer->draw(painter, screen.mapView()->viewport());
        const qint64 trackNs = threadNs() - cpu;
        std::printf("  paint at zoom %-4g median %.3f ms, worst %.3f ms; the track alone %.3f ms\n", zoom,
                    atZoom.percentile(0.5), atZoom.worst(), ms(trackNs));
    }
    std::printf("%-30s %10.3f %10.3f %10.3f ms\n", "paint, whole track zoom 10-14", wide.percentile(0.5),
                wide.percentile(0.99), wide.worst());
    return 0;
}

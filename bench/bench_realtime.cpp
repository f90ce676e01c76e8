// A vehicle watched all day on its real-time map. The real screen, offscreen
// in a 320 x 568 window, is handed a position answer every 5 s of a virtual
// clock as the vehicle screen hands them over (setData, then
// refreshWithAddress, with no address lookup), for a vehicle that moves 10 m
// per report along a square spiral of streets, until the trace holds 17,280
// points (a day at one report per 5 s).
//
// A report's cost is this thread's processor time for the handing over, the
// clock's advance to the next report (the recentring animation's frames) and
// the repaint of the window it causes. It is measured at zoom 18 over the
// 200 reports before the trace reaches 1,000, 5,000 and 17,280 points, and
// at each of those sizes over 50 reports with the whole trace in view. The
// resident memory is read at each size (it grows over the runs).

#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "peers/FakeRelay.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/VirtualClock.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"

#include "BenchMeasure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int dayOfReports = 17280;
constexpr int checkpoints[] = { 1000, 5000, dayOfReports };
constexpr int zoomedInWindow = 200;
// BENCH_REALTIME_WHOLE sets fewer for a build that takes seconds per report.
constexpr int wholeTraceWindow = 50;
// Each run fills a trace on a new screen; the table shows each row's best
// run, since other work on the machine slows some runs down (BENCH_REALTIME_RUNS).
constexpr int defaultRuns = 3;
constexpr int reportIntervalMs = 5000;
constexpr double stepMetres = 10;
// Streets 50 m apart: the spiral's rings; some 50 to 80 markers are in view at
// zoom 18.
constexpr int blockSteps = 5;
const QString terminalNumber = QStringLiteral("013800000001");

using BenchMeasure::ms;
using BenchMeasure::threadNs;

struct Figures
{
    // The parts of each sample: handing over, clock advance, posted events.
    std::vector<qint64> parts[3];
    std::vector<qint64> samples;
    void add(qint64 ns) { samples.push_back(ns); }
    double percentile(double p) const { return BenchMeasure::percentileMs(samples, p); }
};

double residentMegabytes()
{
    return double(BenchMeasure::statusKiB("VmRSS:")) / 1024;
}

// The vehicle's way: a square spiral from the town centre outwards, one leg
// of k blocks twice for k = 1, 2, 3, ... (east, north, west, south).
class Spiral
{
public:
    FakeRelay::Terminal next()
    {
        static constexpr int east[] = { 1, 0, -1, 0 };
        static constexpr int north[] = { 0, 1, 0, -1 };
        static constexpr quint16 heading[] = { 90, 0, 270, 180 };
        const double latStep = stepMetres / 111320.0;
        const double lonStep = stepMetres / (111320.0 * std::cos(31.8596 * M_PI / 180));
        m_latitude += north[m_leg % 4] * latStep;
        m_longitude += east[m_leg % 4] * lonStep;
        FakeRelay::Terminal t;
        t.latitude = quint32(std::lround(m_latitude * 1e6));
        t.longitude = quint32(std::lround(m_longitude * 1e6));
        t.speed = 72;
        t.direction = heading[m_leg % 4];
        t.time = QDateTime(QDate(2025, 12, 31), QTime(0, 0)).addSecs(qint64(m_count) * reportIntervalMs / 1000);
        ++m_count;
        if (++m_onLeg == (m_leg / 2 + 1) * blockSteps) {
            m_onLeg = 0;
            ++m_leg;
        }
        return t;
    }

private:
    double m_latitude = 31.8596;
    double m_longitude = 117.271;
    int m_leg = 0;
    int m_onLeg = 0;
    int m_count = 0;
};

TerminalFrame frameOf(const FakeRelay::Terminal &terminal)
{
    QByteArray frame = FakeRelay::buildFrame(FakeRelay::PositionAnswer, terminalNumber, 7,
                                             QByteArray("\x00\x01", 2) + FakeRelay::positionReport(terminal));
    ByteUtility::dealByte7D(frame);
    return *TerminalFrame::fromBytes(frame);
}

MapPoint mapPointOf(const FakeRelay::Terminal &terminal)
{
    const double latitude = terminal.latitude / 1e6, longitude = terminal.longitude / 1e6;
    return MapGeometry::mapPointForCoordinate(
        { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 1),
          MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 0) });
}
} // namespace

int main(int argc, char **argv)
{
    BenchMeasure::Application app(argc, argv);
    QTemporaryDir dir;
    AppPaths::setRoot(dir.path());
    Reachability::setOverride(true);
    TimedAnimation::setEnabled(false);
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);

    FakeWebService service;
    if (!service.listenLocal()) {
        std::fprintf(stderr, "the fake web service cannot listen\n");
        return 1;
    }
    FakeVehicle vehicle;
    vehicle.plate = QStringLiteral("皖A12345");
    vehicle.terminalId = QStringLiteral("13800000001");
    vehicle.latitude = 31859600;
    vehicle.longitude = 117271000;
    vehicle.gpsTime = QStringLiteral("2025-12-31 00:00:00");
    service.addVehicle(vehicle);
    SettingManager &settings = SettingManager::sharedInstance();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), service.httpBaseUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                             SettingManager::standardGroupText());
    // Trace mode, with the line.
    settings.setSettingValue(QLatin1String(SettingManager::kSettingPositionShow), QStringLiteral("0"));
    settings.setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaybackStyleLineOnKey), QStringLiteral("0"));

    VirtualClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    const int wholeReports = qEnvironmentVariableIsSet("BENCH_REALTIME_WHOLE")
        ? std::max(1, qEnvironmentVariableIntValue("BENCH_REALTIME_WHOLE"))
        : wholeTraceWindow;
    const int runs = qEnvironmentVariableIsSet("BENCH_REALTIME_RUNS")
        ? std::max(1, qEnvironmentVariableIntValue("BENCH_REALTIME_RUNS"))
        : defaultRuns;

    // One row of the table: the figures of the run whose median was lowest.
    struct Row
    {
        int points = 0;
        QString view;
        Figures figures;
        qint64 inView = 0;
        double memory = 0;
        double zoomOutMs = -1;
        bool filled = false;
    };
    std::vector<Row> rows;
    auto keep = [&rows](size_t at, Row row) {
        // Each figure as it comes, for a build that takes hours to fill a day.
        std::fprintf(stderr, "  %d points, %s: median %.3f ms, 95th pct %.3f ms\n", row.points, qPrintable(row.view),
                     row.figures.percentile(0.5), row.figures.percentile(0.95));
        if (rows.size() <= at)
            rows.resize(at + 1);
        if (!rows[at].filled || row.figures.percentile(0.5) < rows[at].figures.percentile(0.5))
            rows[at] = std::move(row);
        rows[at].filled = true;
    };
    double fillSeconds = 0;

    for (int run = 0; run < runs; ++run) {
        QWidget window;
        window.resize(ScreenMetrics::screenSize());
        auto *screen = new VEMRealTimePositionView(&window);
        screen->setGeometry(0, 0, 320, 472);
        CarMsgEntity car;
        car.VehicleNO = vehicle.plate;
        car.TerminalID = vehicle.terminalId;
        car.DBHost = QStringLiteral("127.0.0.1");
        screen->setCarMsg(car);
        screen->setIsOnLine(true);
        AppMemoryData::sharedInstance().setIsOnLine(true);
        screen->hide();
        window.show();
        screen->loadViewIfNeeded();
        int answers = 0;
        QObject::connect(screen, &VEMRealTimePositionView::lastPositionTaken, [&answers] { ++answers; });
        screen->show();
        QElapsedTimer wait;
        wait.start();
        while (answers < 1 && wait.elapsed() < 5000) {
            while (!Background::pool().waitForDone(10))
                QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        MapView *map = screen->mapView();
        map->setZoomLevel(18);
        QCoreApplication::sendPostedEvents();

        Spiral spiral;
        MapRect traceBounds;
        bool anyPoint = false;
        std::vector<MapPoint> trace;
        auto inView = [&] {
            const MapRect visible = map->visibleMapRect();
            return qint64(
                std::count_if(trace.begin(), trace.end(), [&](const MapPoint &p) { return visible.contains(p); }));
        };
        auto report = [&](Figures *figures) {
            const FakeRelay::Terminal t = spiral.next();
            const MapPoint p = mapPointOf(t);
            traceBounds = anyPoint ? traceBounds.united({ p, {} }) : MapRect { p, {} };
            anyPoint = true;
            trace.push_back(p);
            const TerminalFrame frame = frameOf(t);
            const qint64 start = threadNs();
            screen->setData(frame);
            screen->refreshWithAddress(QString());
            const qint64 handed = threadNs();
            clock.advance(reportIntervalMs);
            const qint64 advanced = threadNs();
            // Queued work and the window's repaint of what changed.
            QCoreApplication::sendPostedEvents();
            const qint64 end = threadNs();
            if (figures) {
                figures->add(end - start);
                figures->parts[0].push_back(handed - start);
                figures->parts[1].push_back(advanced - handed);
                figures->parts[2].push_back(end - advanced);
            }
        };

        int reports = 0;
        size_t row = 0;
        const qint64 fillCpu = threadNs();
        for (const int checkpoint : checkpoints) {
            Row zoomed;
            zoomed.view = QStringLiteral("zoom 18");
            while (reports < checkpoint) {
                const bool timed = reports >= checkpoint - zoomedInWindow;
                report(timed ? &zoomed.figures : nullptr);
                if (timed)
                    zoomed.inView += inView();
                ++reports;
            }
            zoomed.points = int(screen->traceLocationDatas().size());
            zoomed.inView /= zoomedInWindow;
            zoomed.memory = residentMegabytes();
            keep(row++, std::move(zoomed));
            if (qEnvironmentVariableIsSet("BENCH_REALTIME_ZOOMED_ONLY"))
                continue;

            // The whole trace in view, as a user zooms out to see the day.
            Row whole;
            qint64 cpu = threadNs();
            map->setVisibleMapRect(traceBounds);
            QCoreApplication::sendPostedEvents();
            whole.zoomOutMs = ms(threadNs() - cpu);
            whole.view = QStringLiteral("zoom %1").arg(map->zoomLevel(), 0, 'f', 2);
            for (int i = 0; i < wholeReports; ++i) {
                report(&whole.figures);
                whole.inView += inView();
                ++reports;
            }
            whole.points = int(screen->traceLocationDatas().size());
            whole.inView /= wholeReports;
            whole.memory = residentMegabytes();
            keep(row++, std::move(whole));
            // Back to following the vehicle.
            map->setCenterCoordinate(screen->location(), 18, false);
            QCoreApplication::sendPostedEvents();
        }
        fillSeconds = ms(threadNs() - fillCpu) / 1000;
        std::fprintf(stderr, "run %d of %d done\n", run + 1, runs);
    }

    std::printf("real-time map, a report every 5 s, 10 m apart; processor time per report (handing over,\n"
                "recentring animation, repaint of what changed in the 320 x 568 window), best of %d runs\n\n",
                runs);
    std::printf("%-8s %-12s %8s %8s  %-24s %8s %10s\n", "points", "view", "median", "95th pct",
                "median: hand/clock/paint", "in view", "memory");
    for (const Row &row : rows) {
        auto median = [](const std::vector<qint64> &v) { return BenchMeasure::percentileMs(v, 0.5); };
        std::printf("%-8d %-12s %8.3f %8.3f  %6.3f %6.3f %6.3f ms  %8lld %7.1f MB", row.points, qPrintable(row.view),
                    row.figures.percentile(0.5), row.figures.percentile(0.95), median(row.figures.parts[0]),
                    median(row.figures.parts[1]), median(row.figures.parts[2]), static_cast<long long>(row.inView),
                    row.memory);
        if (row.zoomOutMs >= 0)
            std::printf("  (zooming out %.1f ms)", row.zoomOutMs);
        std::printf("\n");
    }
    std::printf("\nfilling the trace to %d points took %.1f s of processor time\n", dayOfReports, fillSeconds);
    return 0;
}

// The fleet list at the size of a real fleet: a fleet screen of 100, 1,000 and
// 10,000 vehicles is fed the frames its link reads (state answers at login,
// then position reports), and the list is reloaded and painted.
//
// A report's cost is measured as the main thread spends it: with the list on
// screen, the reports of one frame (a report per vehicle every 5 s) are fed,
// then the frame's repaints are made and painted; with the list hidden (a
// vehicle's screen over it), the same reports alone.
//
// Goals: a report with the list shown costs 6 us or less (10,000 vehicles
// reporting every 5 s then take about 1% of one core), 1,000 vehicles under
// 1%; a reload of 10,000 rows and the first paint of the list under 50 ms; the
// login's state answers keep the counters one by one.

#include "BenchMeasure.h"

#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "core/manager/AppMemoryData.h"
#include "core/service/SynchronousOperation.h"
#include "core/terminal/ByteUtility.h"
#include "core/util/Deployment.h"
#include "core/util/LogDefaults.h"
#include "peers/DemoPeers.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "session/fleet/FleetListModel.h"
#include "session/fleet/FleetTableView.h"
#include "session/fleet/VEMGroupUserMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString terminalId(int n)
{
    return QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0'));
}

void appendU16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v & 0xFF));
}

void appendU32(QByteArray &b, quint32 v)
{
    appendU16(b, quint16(v >> 16));
    appendU16(b, quint16(v & 0xFFFF));
}

// A frame as the relay writes it: flags, escaped, with its check code.
QByteArray frame(quint16 messageId, const QString &terminal, const QByteArray &body)
{
    QByteArray f(1, char(0x7E));
    appendU16(f, messageId);
    appendU16(f, quint16(body.size()));
    f.append(ByteUtility::terminalIDStringToBCD(terminal));
    appendU16(f, 1);
    f.append(body);
    char check = 0;
    for (qsizetype i = 1; i < f.size(); ++i)
        check ^= f.at(i);
    f.append(check).append(char(0x7E));
    ByteUtility::escapeMessage(f);
    return f;
}

QByteArray stateAnswer(const QString &terminal, bool online)
{
    return frame(0x8FE6, terminal, QByteArray(1, online ? 1 : 0));
}

QByteArray positionReport(const QString &terminal, quint16 speedTenths)
{
    QByteArray body;
    appendU32(body, 0);
    appendU32(body, 0x3);
    appendU32(body, 31860000);
    appendU32(body, 117270000);
    appendU16(body, 30);
    appendU16(body, speedTenths);
    appendU16(body, 90);
    body.append(QByteArray::fromHex("260101083000"));
    return frame(0x0200, terminal, body);
}

GroupMsgEntity fleetOf(int size)
{
    QVariantList cars;
    for (int i = 1; i <= size; ++i) {
        cars << QVariantMap { { QStringLiteral("VehicleNO"), QStringLiteral("皖AF%1").arg(i, 5, 10, QLatin1Char('0')) },
                              { QStringLiteral("TerminalID"), terminalId(i) },
                              { QStringLiteral("PHHost"), QString() },
                              { QStringLiteral("PHPort"), QStringLiteral("0") },
                              { QStringLiteral("Available"), QStringLiteral("true") } };
    }
    return GroupMsgEntity::initWithDictionary({ { QStringLiteral("UserID"), QStringLiteral("1001") },
                                                { QStringLiteral("Name"), QStringLiteral("bench") },
                                                { QStringLiteral("CarMsg"), cars } });
}

void feed(VEMGroupUserMain &screen, const QByteArray &bytes)
{
    screen.didReadData(screen.socket(), bytes, 0);
}

// Counts the paints of the list's rows.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct ReportCost
{
    double perReportUs = 0;
    int paints = 0;
};

// Feeds the reports frame by frame, as a fleet of this size sends them (one
// report per vehicle every 5 s, about 60 frames a second), each frame followed
// by its repaints and the paint: the main thread's whole cost per report.
ReportCost feedByFrames(VEMGroupUserMain &screen, const QList<QByteArray> &frames, int size, int reports)
{
    const int perFrame = std::max(1, int(std::lround(size / 5.0 / 60.0)));
    PaintCounter counter;
    screen.table()->viewport()->installEventFilter(&counter);
    const auto start = Clock::now();
    for (int i = 0; i < reports;) {
        for (int k = 0; k < perFrame && i < reports; ++k, ++i)
            feed(screen, frames.at(i % frames.size()));
        screen.table()->flushRepaints();
        QCoreApplication::processEvents();
    }
    ReportCost cost { msSince(start) * 1000 / reports, counter.paints };
    screen.table()->viewport()->removeEventFilter(&counter);
    return cost;
}

// Runs the event loop until done() or the time is up; the longest single pass
// of the loop is the worst stall a user would have seen.
template<typename Done> bool runUntil(Done done, int limitMs, qint64 *longestPassMs)
{
    QElapsedTimer total;
    total.start();
    while (!done()) {
        if (total.elapsed() > limitMs)
            return false;
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (longestPassMs)
            *longestPassMs = std::max(*longestPassMs, pass.elapsed());
    }
    return true;
}

// The demo as a user meets it: the application against the demo peers (in
// this process, real time) with a fleet of the given size; the fleet user
// logs in, the whole fleet answers, a search, a scroll to the end.
int demoRun(int size)
{
    QTemporaryDir root;
    AppPaths::setRoot(root.path());
    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.singleVehicles = 1;
    settings.world.fleetVehicles = size;
    settings.world.alarmIntervalMs = 0;
    QCoreApplication::setApplicationVersion(settings.storeVersion);
    DemoPeers peers(settings);
    QString error;
    if (!peers.start(&error)) {
        std::printf("peers did not start: %s\n", qPrintable(error));
        return 1;
    }
    for (const auto &[key, value] : peers.deploymentValues())
        Deployment::setValue(key.toUtf8().constData(), value);
    ApplicationRoutes::install();
    AppDelegate delegate(&ApplicationRoutes::makeLoginScreen);
    delegate.didFinishLaunchingWithOptions({});
    runUntil([] { return false; }, 500, nullptr);
    // The login screen takes fleets of up to 100 vehicles only, as the phone
    // client always did; the fleet screen is opened here with the answer of
    // the same login, as the login screen would open it for a smaller fleet.
    const DemoFleet fleet = peers.world()->fleet();
    std::optional<QVariantMap> answer;
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    runInBackground(
        &delegate,
        [name = fleet.name, password = fleet.password]() -> std::optional<QVariantMap> {
            const auto record = SynchronousOperation::sharedInstance().groupLoginWithGroupName(name, password);
            return record ? std::optional<QVariantMap>(record->toVariantMap()) : std::nullopt;
        },
        [&](std::optional<QVariantMap> result) {
            answer = std::move(result);
            answered = true;
        });
    if (!runUntil([&] { return answered; }, 60000, nullptr) || !answer) {
        std::printf("the fleet login gave no answer\n");
        return 1;
    }
    const qint64 loginMs = clock.elapsed();
    auto *opened = new VEMGroupUserMain;
    opened->setGroupMsg(GroupMsgEntity::initWithDictionary(*answer));
    delegate.window()->navigationController()->pushViewController(opened, false);
    const auto top = [&] {
        return qobject_cast<VEMGroupUserMain *>(delegate.window()->navigationController()->topViewController());
    };
    qint64 longest = 0;
    if (!runUntil([&] { return top() && top()->table()->rowCount() == size; }, 120000, &longest)) {
        Screen *shown = delegate.window()->navigationController()->topViewController();
        std::printf("the fleet list never showed %d rows (on %s, %d rows)\n", size,
                    shown ? shown->metaObject()->className() : "nothing", top() ? top()->table()->rowCount() : -1);
        for (const AlertPresenter::Record &alert : AlertPresenter::shared().history())
            std::printf("  alert: %s / %s\n", qPrintable(alert.title), qPrintable(alert.message));
        return 1;
    }
    const qint64 listed = clock.elapsed();
    if (!runUntil([&] { return top()->states().everyVehicleAnswered(); }, 120000, &longest)) {
        std::printf("the fleet never answered in full (%d of %d)\n", top()->states().allNum(), size);
        return 1;
    }
    const qint64 allAnswered = clock.elapsed();
    VEMGroupUserMain *group = top();
    QElapsedTimer step;
    step.start();
    group->searchTextDidChange(QStringLiteral("af9"));
    group->table()->viewport()->repaint();
    const qint64 searchMs = step.elapsed();
    const int matches = group->table()->rowCount();
    group->searchBarCancelButtonClicked();
    step.restart();
    QScrollBar *bar = group->table()->verticalScrollBar();
    for (int i = 1; i <= 20; ++i) {
        bar->setValue(bar->maximum() * i / 20);
        group->table()->viewport()->repaint();
    }
    const double scrollMs = step.elapsed() / 20.0;
    // Ten seconds of the fleet driving and reporting, with the timed orders.
    qint64 drivingLongest = 0;
    runUntil([] { return false; }, 10000, &drivingLongest);
    std::printf("demo, fleet of %d: login answer after %lld ms, listed after %lld ms, every state answered after "
                "%lld ms (longest event-loop pass %lld ms); search %lld ms (%d matches); scroll step %.1f ms; while "
                "driving the longest pass %lld ms\n",
                size, static_cast<long long>(loginMs), static_cast<long long>(listed),
                static_cast<long long>(allAnswered), static_cast<long long>(longest), static_cast<long long>(searchMs),
                matches, scrollMs, static_cast<long long>(drivingLongest));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    BenchMeasure::Application app(argc, argv);
    // The application's own logging rules: a debug line per frame would be
    // measured, not the list.
    LogDefaults::apply();
    if (app.arguments().contains(QStringLiteral("--demo")))
        return demoRun(10000);
    QTemporaryDir root;
    AppPaths::setRoot(root.path());
    Reachability::setOverride(true);

    std::printf("bench_fleet: a fleet screen fed its link's frames\n");
    std::printf("%8s %10s %10s %12s %12s %9s %12s %10s %10s %10s\n", "vehicles", "login ms", "answer us", "report us",
                "report us", "repaints", "core at 5 s", "order ms", "reload ms", "paint ms");
    std::printf("%8s %10s %10s %12s %12s %9s %12s %10s %10s %10s\n", "", "", "", "list shown", "list hidden", "",
                "% (shown)", "", "", "");
    for (int size : { 100, 1000, 10000 }) {
        AppMemoryData::sharedInstance().resetForTest();
        auto *rootScreen = new Screen;
        PhoneWindow window(rootScreen);
        window.show();
        auto *screen = new VEMGroupUserMain;
        screen->setGroupMsg(fleetOf(size));
        window.navigationController()->pushViewController(screen, false);
        QCoreApplication::processEvents();

        // Login: one state answer per vehicle, as the relay sends them.
        QList<QByteArray> answers;
        for (int i = 1; i <= size; ++i)
            answers << stateAnswer(terminalId(i), i % 7 != 0);
        auto start = Clock::now();
        for (const QByteArray &answer : std::as_const(answers))
            feed(*screen, answer);
        const double loginMs = msSince(start);
        screen->tableviewReload();
        screen->table()->flushRepaints();
        QCoreApplication::processEvents();

        // Reports of random vehicles at random speeds, each one new.
        QRandomGenerator random(7);
        constexpr int reports = 20000;
        QList<QByteArray> frames;
        for (int i = 0; i < reports; ++i)
            frames << positionReport(terminalId(1 + int(random.bounded(size))), quint16(random.bounded(1200)));
        // Warm: most vehicles have a speed and a frame once.
        feedByFrames(*screen, frames, size, reports);
        std::reverse(frames.begin(), frames.end());
        const ReportCost shown = feedByFrames(*screen, frames, size, reports);

        auto *cover = new Screen;
        window.navigationController()->pushViewController(cover, false);
        QCoreApplication::processEvents();
        std::reverse(frames.begin(), frames.end());
        const ReportCost hidden = feedByFrames(*screen, frames, size, reports);
        window.navigationController()->popViewControllerAnimated(false);
        QCoreApplication::processEvents();

        start = Clock::now();
        screen->sortingSpeed();
        const double orderMs = msSince(start);

        // A fleet of this size reporting every 5 s, with the timed order every 10 s.
        const double corePercent = (size / 5.0 * shown.perReportUs / 1e6 + orderMs / 1000 / 10) * 100;

        start = Clock::now();
        screen->tableviewReload();
        const double reloadMs = msSince(start);
        start = Clock::now();
        screen->table()->viewport()->repaint();
        const double paintMs = msSince(start);

        std::printf("%8d %10.1f %10.2f %12.2f %12.2f %9d %12.3f %10.2f %10.2f %10.2f\n", size, loginMs,
                    loginMs * 1000 / size, shown.perReportUs, hidden.perReportUs, shown.paints, corePercent, orderMs,
                    reloadMs, paintMs);
        if (screen->states().allNum() != size || screen->table()->rowCount() != size)
            std::printf("  unexpected: %d answered, %d rows\n", screen->states().allNum(), screen->table()->rowCount());
        if (hidden.paints != 0)
            std::printf("  unexpected: %d paints with the list hidden\n", hidden.paints);
    }
    std::printf("goals: a report with the list shown 6 us or less; core share under 1%% (1,000); reload and paint of "
                "10,000 under 50 ms\n");
    return 0;
}

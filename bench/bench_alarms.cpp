// What an incoming alarm costs the main thread while the archive holds 10,000
// alarms: the archive takes the record and announces the change at once; the
// whole file is written by the saving worker, once for a burst.

#include "BenchMeasure.h"

#include "core/entities/Alarm.h"
#include "core/manager/AlarmManager.h"
#include "core/util/FileUtility.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
// The alarm file is written with Kept alarms at AlarmManager::filePath() before the manager is
// reset. Each of the Incoming notifications is then posted and timed on its own. Afterwards the
// bench waits for the saving worker, which yields the flush time and the number of file writes the
// burst caused.
constexpr int Kept = 10000;
constexpr int Incoming = 500;

AlarmPtr makeAlarm(int i)
{
    auto alarm = std::make_shared<Alarm>();
    // Five digits of i % 100000 make each plate distinct: alarm 10499 becomes 皖A10499.
    alarm->vehicle = QStringLiteral("皖A%1").arg(i % 100000, 5, 10, QLatin1Char('0'));
    alarm->content = QStringLiteral("超速报警");
    alarm->title = QStringLiteral("报警");
    // Each alarm sits 1e-5 degrees beyond the previous one, so no two positions coincide.
    alarm->latitude = float(31.8 + i * 1e-5);
    alarm->longitude = float(117.2 + i * 1e-5);
    alarm->speed = 80;
    alarm->date = QDateTime::currentDateTime();
    return alarm;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchMeasure::plainNumbers();
    QTemporaryDir root;
    // The root is set before filePath() is used, so every file lands in the temporary directory,
    // which is removed when root goes out of scope.
    AppPaths::setRoot(root.path());

    QVariantList stored;
    for (int i = 0; i < Kept; ++i)
        stored.append(makeAlarm(i)->convertToDictionary());
    FileUtility::writePropertyList(AlarmManager::filePath(), stored);
    AlarmManager &archive = AlarmManager::globalAlarmManager();
    archive.resetForTest();

    std::vector<double> costs;
    costs.reserve(Incoming);
    // Counting from here leaves out any writes made before the burst.
    const int savesBefore = archive.savesWritten();
    for (int i = 0; i < Incoming; ++i) {
        const AlarmPtr alarm = makeAlarm(Kept + i);
        // Only the post is timed; making the alarm stays outside the measurement.
        const auto start = std::chrono::steady_clock::now();
        NotificationCenter::defaultCenter().post(
            QLatin1String(NotificationNames::alarm_receive_notification), QVariant(),
            { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(alarm) } });
        costs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    const auto flushStart = std::chrono::steady_clock::now();
    archive.waitForSaved();
    const double flushMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - flushStart).count();
    // With 500 sorted samples, the median is index 250, the 99th percentile is index 495, and
    // back() is the worst.
    std::sort(costs.begin(), costs.end());
    std::printf("archive of %d alarms, %d incoming in a burst\n", Kept, Incoming);
    std::printf("main thread per alarm: median %.1f us, 99th percentile %.1f us, worst %.1f us\n",
                costs[costs.size() / 2], costs[costs.size() * 99 / 100], costs.back());
    std::printf("file writes for the burst: %d; last write finished %.1f ms after the burst\n",
                archive.savesWritten() - savesBefore, flushMs);
    return 0;
}

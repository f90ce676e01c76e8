// What the statistics lists cost as their answers grow: the mileage and
// stop-period lists take their rows and add the values the rows show into the
// total row, and each value is read as every loose number is read. Times are
// this thread's processor time, the median of several runs, beside Qt's own
// C-locale reading of the same texts as a baseline.

#include "BenchMeasure.h"

#include "core/entities/RangeEntity.h"
#include "core/entities/StopRunResultEntity.h"
#include "core/util/LooseValue.h"
#include "stats/statistics/VEMRangeView.h"
#include "stats/statistics/VEMStopRuningView.h"

#include <QApplication>

#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int Rows = 100000;
constexpr int Runs = 15;

// The median of Runs timings of a piece of work, in milliseconds.
double medianMs(const std::function<void()> &work)
{
    std::vector<qint64> samples;
    for (int run = 0; run < Runs; ++run) {
        const qint64 start = BenchMeasure::threadNs();
        work();
        samples.push_back(BenchMeasure::threadNs() - start);
    }
    return BenchMeasure::percentileMs(samples, 0.5);
}

// Mileages and durations as the service writes them: whole numbers, tenths
// and hundredths, now and then a unit after the number.
QString valueText(int i)
{
    switch (i % 4) {
    case 0:
        return QString::number(i % 900);
    case 1:
        return QStringLiteral("%1.%2").arg(i % 900).arg(i % 10);
    case 2:
        return QStringLiteral("%1.%2").arg(i % 3000).arg(i % 100, 2, 10, QLatin1Char('0'));
    default:
        return QStringLiteral("%1.5公里").arg(i % 500);
    }
}
} // namespace

int main(int argc, char **argv)
{
    BenchMeasure::Application app(argc, argv);

    QStringList texts;
    QList<RangeEntity> days;
    QList<StopRunResultEntity> stops;
    for (int i = 0; i < Rows; ++i) {
        texts.append(valueText(i));
        days.append({ QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), texts.last() });
        StopRunResultEntity stop;
        stop.bTime = QStringLiteral("2026-12-13 08:00:00");
        stop.eTime = QStringLiteral("2026-12-13 08:30:00");
        stop.timeNum = texts.last();
        stops.append(stop);
    }

    double sink = 0;
    const double baseline = medianMs([&] {
        for (const QString &text : std::as_const(texts))
            sink += text.toDouble();
    });
    const double loose = medianMs([&] {
        for (const QString &text : std::as_const(texts))
            sink += LooseValue::doubleValue(text);
    });
    VEMRangeView range;
    const double mileage = medianMs([&] { range.setRangerData(days); });
    VEMStopRuningView stopView;
    const double stopPeriods = medianMs([&] { stopView.setStopRunData(stops); });

    std::printf("bench_statistics: %d rows, processor time, median of %d runs\n", Rows, Runs);
    std::printf("%-46s %9.2f ms\n", "QString::toDouble of each text (baseline)", baseline);
    std::printf("%-46s %9.2f ms\n", "LooseValue::doubleValue of each text", loose);
    std::printf("%-46s %9.2f ms (total %lld)\n", "mileage list: rows and total", mileage,
                static_cast<long long>(range.sumCount()));
    std::printf("%-46s %9.2f ms (total %lld)\n", "stop-period list: rows and total", stopPeriods,
                static_cast<long long>(stopView.sumTotalTime()));
    return sink == 42 ? 1 : 0;
}

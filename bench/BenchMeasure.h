#pragma once

// What the benchmarks measure with: this thread's processor time, percentiles
// of samples, and the process's memory as Linux reports it.

#include <QApplication>
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <ctime>
#include <vector>

namespace BenchMeasure {

// The application object takes the desktop's locale for C's formatting:
// the figures print with a point before the fraction all the same.
inline void plainNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}

// The application of a benchmark with widgets: off screen unless
// QT_QPA_PLATFORM names a platform, its figures printed as plainNumbers says.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv)
        : QApplication(offscreenByDefault(argc), argv)
    {
        plainNumbers();
    }

private:
    static int &offscreenByDefault(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

// This thread's processor time: a busy machine preempts the benchmark for
// tens of milliseconds now and then, which says nothing about the work timed.
inline qint64 threadNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The p-th percentile (0 to 1) of samples in nanoseconds, in milliseconds.
inline double percentileMs(const std::vector<qint64> &samples, double p)
{
    if (samples.empty())
        return 0;
    std::vector<qint64> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return ms(sorted[at]);
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 where there is none.
inline long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

} // namespace BenchMeasure

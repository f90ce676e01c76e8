/*
 * Builds each day's drive as a pure function of the vehicle's seed and the date. makePlan draws
 * the day's stops and legs from a generator seeded by the seed and the Julian day. noise hashes
 * the seed, day, leg and minute into each minute's share of top speed. Every public query first
 * checks drivesOn, then fetches the day's plan through plan(), which builds it once and keeps it
 * in m_plans. Distances come from legMetres at unscaled speeds, multiplied by the plan's scale.
 * metresAt adds midnightMetres, which sums whole days forward and remembers each midnight's total
 * in m_midnights.
 */
#include "DemoDrive.h"

#include <QRandomGenerator>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {
// 12 ticks of 5 s make a minute, the unit of the speed noise and of the plan's segment lengths.
constexpr int TicksPerMinute = 60 / DemoDrive::TickSeconds;
// Half a minute to gather speed or to come to a stop.
constexpr int RampTicks = 6;
// The share of its top speed a vehicle drives at lies in this range.
constexpr double SlowestShare = 0.45;
// A top speed this low would let a vehicle gathering speed seem to stand.
constexpr double LowestTopKmh = 20;
// No leg or stop is left shorter than this before midnight.
constexpr int ShortestTailTicks = 20 * TicksPerMinute;

// Local midnight of the day. Ticks are counted in elapsed time from it, so a day where the clock
// changes has more or fewer ticks (see ticksOn).
QDateTime midnightOf(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

// The tick of its day that holds the moment, the day's last one at the most.
int tickOf(const QDateTime &time, int ticks)
{
    // Elapsed milliseconds since midnight are divided into whole 5 s ticks: 08:00:07.5 is
    // 28,807,500 ms, which is tick 5,761. The clamp keeps a moment past the day's end on its last
    // tick.
    const qint64 intoDayMs = midnightOf(time.date()).msecsTo(time);
    return int(std::min<qint64>(intoDayMs / (DemoDrive::TickSeconds * 1000), ticks - 1));
}

// Scrambles a 64-bit value through an added constant and rounds of xor-shift and multiply, so
// inputs that differ by one give far-apart outputs. noise relies on this to keep neighbouring
// minutes, legs and days apart.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
} // namespace

QDate DemoDrive::firstDay()
{
    return QDate(2025, 1, 1);
}

// The floor on the top speed means a constructed drive never has m_topKmh of 0, so drivesOn then
// depends on the date alone. Only a default-constructed drive never drives.
DemoDrive::DemoDrive(quint32 randomStart, double topKmh, double lapMetres)
    : m_randomStart(randomStart)
    , m_topKmh(std::max(topKmh, LowestTopKmh))
    , m_lapMetres(std::max(lapMetres, 0.0))
{ }

QDateTime DemoDrive::serviceStart()
{
    return midnightOf(firstDay());
}

// Whole seconds since midnight are rounded down to a multiple of 5: 08:00:13.4 gives 08:00:10.
QDateTime DemoDrive::tickStart(const QDateTime &time)
{
    const QDateTime midnight = midnightOf(time.date());
    return midnight.addSecs(midnight.secsTo(time) / TickSeconds * TickSeconds);
}

// The seed fills the top 32 bits. The day is mixed on its own, and the leg is packed above bit 20
// with the minute below it before mixing. The top 53 bits of the result divided by 2^53 give a
// value in [0, 1), and the same arguments always give the same value.
double DemoDrive::noise(qint64 day, int leg, int minute) const
{
    const quint64 x
        = mix((quint64(m_randomStart) << 32) ^ mix(quint64(day)) ^ mix(quint64(leg) << 20 ^ quint64(minute)));
    return double(x >> 11) / double(1ull << 53);
}

bool DemoDrive::drivesOn(const QDate &day) const
{
    return day.isValid() && m_topKmh > 0 && day >= firstDay();
}

// upper_bound finds the first segment that starts after the tick, and the segment before it holds
// the tick. Segments must be sorted by their first tick. Example: with segments starting at 0, 240
// and 600, tick 300 puts upper_bound at index 2, giving index 1.
qsizetype DemoDrive::segmentIndex(const QList<Segment> &segments, int tick)
{
    const auto after = std::upper_bound(segments.cbegin(), segments.cend(), tick,
                                        [](int t, const Segment &segment) { return t < segment.first; });
    return std::max<qsizetype>(0, std::distance(segments.cbegin(), after) - 1);
}

const DemoDrive::Segment &DemoDrive::segmentOf(const QList<Segment> &segments, int tick) const
{
    return segments.at(segmentIndex(segments, tick));
}

// Maps noise onto [0.45, 1) of top speed: a noise of 0.5 gives 0.725.
double DemoDrive::share(qint64 day, int leg, int minute) const
{
    return SlowestShare + (1 - SlowestShare) * noise(day, leg, minute);
}

double DemoDrive::tickSpeed(const QDate &day, const Plan &plan, int tick) const
{
    return plan.scale * legTickSpeed(day, segmentOf(plan.segments, tick), tick);
}

// Within a minute, the share runs linearly from that minute's value to the next one's, halfway at
// the sixth tick. The leg's first tick keys the noise, so each leg has its own speed course. The
// ramp limits the first and last ticks of a leg to one sixth of full speed. At the 20 km/h floor
// and the slowest share of 0.45, that first tick runs at 1.5 km/h before the plan's scale.
double DemoDrive::legTickSpeed(const QDate &day, const Segment &segment, int tick) const
{
    if (segment.standing)
        return 0;
    const int into = tick - segment.first;
    const int left = segment.last - tick;
    const int minute = into / TicksPerMinute;
    const double along = double(into % TicksPerMinute) / TicksPerMinute;
    const qint64 jd = day.toJulianDay();
    const double shareNow
        = (1 - along) * share(jd, segment.first, minute) + along * share(jd, segment.first, minute + 1);
    const double ramp = std::min({ 1.0, (into + 1) / double(RampTicks), (left + 1) / double(RampTicks) });
    return m_topKmh * shareNow * ramp;
}

double DemoDrive::legMetres(const QDate &day, const Segment &leg, int upTo) const
{
    // Summed a minute at a time where the speed runs straight from one
    // minute's share to the next (the ticks of a minute add up to 6.5 times
    // the first share and 5.5 times the next), tick by tick where the
    // vehicle gathers speed or slows down.
    const qint64 jd = day.toJulianDay();
    // upTo is exclusive and capped just past the leg's last tick, so the tick upTo itself is never
    // counted.
    const int end = std::min(upTo, leg.last + 1);
    double kmhTicks = 0;
    int tick = leg.first;
    while (tick < end) {
        const int into = tick - leg.first;
        const int minuteEnd = tick + TicksPerMinute;
        // A minute is summed whole only when the ramp is 1 on all 12 of its ticks. It must start
        // on a minute boundary past the first 6 ticks, so the leg's first minute always goes tick
        // by tick. It must end before end. Its last tick must keep at least 5 ticks after it
        // within the leg.
        const bool wholeMinute = into % TicksPerMinute == 0 && into >= RampTicks && minuteEnd <= end
            && leg.last - (minuteEnd - 1) >= RampTicks - 1;
        if (wholeMinute) {
            const int minute = into / TicksPerMinute;
            kmhTicks += m_topKmh
                * (share(jd, leg.first, minute) * (TicksPerMinute + 1) / 2.0
                   + share(jd, leg.first, minute + 1) * (TicksPerMinute - 1) / 2.0);
            tick = minuteEnd;
        } else {
            kmhTicks += legTickSpeed(day, leg, tick);
            ++tick;
        }
    }
    // km/h times 5 s, divided by 3.6, gives metres: one tick at 36 km/h is 50 m.
    return kmhTicks * TickSeconds / 3.6;
}

DemoDrive::Plan DemoDrive::makePlan(const QDate &day) const
{
    Plan plan;
    plan.ticks = ticksOn(day);
    // Seeding from the drive's seed and the Julian day gives the same day the same segments
    // whenever it is built.
    QRandomGenerator random(m_randomStart ^ quint32(quint64(day.toJulianDay()) * 2654435761ull));
    const auto minutes
        = [&random](int least, int most) { return (least + int(random.bounded(most - least + 1))) * TicksPerMinute; };
    int tick = 0;
    const auto add = [&plan, &tick](int length, bool standing) {
        // Whatever would be left too short before midnight joins this one.
        if (plan.ticks - (tick + length) < ShortestTailTicks)
            length = plan.ticks - tick;
        // A segment that would run past midnight is cut to end on the day's last tick. The
        // segments therefore cover 0 to ticks − 1 without gaps, in start order, as segmentIndex's
        // search needs.
        plan.segments.append({ tick, tick + length - 1, standing });
        tick += length;
    };
    // The drivers change over at midnight.
    add(minutes(15, 40), true);
    bool lunch = false;
    bool supper = false;
    // Legs and stops alternate, and each leg is followed by a stop unless it reached midnight. The
    // first stop starting at or after 11:20 is the lunch break. The first later stop starting at
    // or after 17:30 is supper. Other stops last 5 to 30 minutes.
    while (tick < plan.ticks) {
        add(minutes(10, 45), false);
        if (tick >= plan.ticks)
            break;
        const int minuteOfDay = tick / TicksPerMinute;
        if (!lunch && minuteOfDay >= 11 * 60 + 20) {
            lunch = true;
            add(minutes(35, 65), true);
        } else if (!supper && minuteOfDay >= 17 * 60 + 30) {
            supper = true;
            add(minutes(30, 60), true);
        } else {
            add(minutes(5, 30), true);
        }
    }
    double unscaled = 0;
    for (const Segment &segment : std::as_const(plan.segments)) {
        // before[i] holds the unscaled metres of all segments ahead of segment i; a stop adds
        // nothing to the running sum.
        plan.before.append(unscaled);
        if (!segment.standing)
            unscaled += legMetres(day, segment, segment.last + 1);
    }
    // Rounds the day's distance down to whole laps, at least one. An unscaled 312,400 m with 5,000
    // m laps gives 62 laps, or 310,000 m, a scale of about 0.9923. A day shorter than one lap is
    // scaled up to a full lap. Without a lap or without driving, the scale stays 1.
    if (m_lapMetres > 0 && unscaled > 0) {
        const double laps = std::max(1.0, std::floor(unscaled / m_lapMetres));
        plan.scale = laps * m_lapMetres / unscaled;
    }
    for (double &before : plan.before)
        before *= plan.scale;
    plan.metres = unscaled * plan.scale;
    return plan;
}

const DemoDrive::Plan &DemoDrive::plan(const QDate &day) const
{
    // A plan is built on first request and kept for the object's life in m_plans, keyed by Julian
    // day. The returned reference points into that cache.
    const qint64 jd = day.toJulianDay();
    auto found = m_plans.constFind(jd);
    if (found == m_plans.cend())
        found = m_plans.insert(jd, makePlan(day));
    return *found;
}

double DemoDrive::midnightMetres(const QDate &day) const
{
    // Summed from the nearest midnight already summed before it, or from the
    // first day; only the days' totals are kept, not their plans.
    const qint64 jd = day.toJulianDay();
    // upperBound, then one step back, finds the latest summed midnight at or before the day.
    // Example: with day 10 known and day 13 asked, days 10, 11 and 12 are added, and midnights 11,
    // 12 and 13 are stored.
    auto known = m_midnights.upperBound(jd);
    qint64 from = firstDay().toJulianDay();
    double metres = 0;
    if (known != m_midnights.begin()) {
        --known;
        from = known.key();
        metres = known.value();
    }
    for (qint64 d = from; d < jd; ++d) {
        const auto cached = m_plans.constFind(d);
        // A day missing from m_plans is planned only for its total, and that plan is dropped, so
        // summing many days does not fill the plan cache.
        metres += cached != m_plans.cend() ? cached->metres : makePlan(QDate::fromJulianDay(d)).metres;
        m_midnights.insert(d + 1, metres);
    }
    return metres;
}

double DemoDrive::metresToTick(const QDate &day, int tick) const
{
    // Gives the metres before the tick starts: the scaled total before its segment plus the leg's
    // scaled metres up to the tick. A tick at or past the day's end gives the whole day.
    const Plan &dayPlan = plan(day);
    if (tick >= dayPlan.ticks)
        return dayPlan.metres;
    const qsizetype index = segmentIndex(dayPlan.segments, tick);
    const Segment &segment = dayPlan.segments.at(index);
    return dayPlan.before.at(index) + (segment.standing ? 0 : dayPlan.scale * legMetres(day, segment, tick));
}

int DemoDrive::ticksOn(const QDate &day)
{
    // A 24-hour day has 17,280 ticks, a 23-hour one 16,560 and a 25-hour one 18,000.
    return int(midnightOf(day).secsTo(midnightOf(day.addDays(1))) / TickSeconds);
}

double DemoDrive::speedAtTick(const QDate &day, int tick) const
{
    if (!drivesOn(day))
        return 0;
    const Plan &dayPlan = plan(day);
    // A tick outside the day is clamped to the day's first or last tick.
    return tickSpeed(day, dayPlan, std::clamp(tick, 0, dayPlan.ticks - 1));
}

double DemoDrive::dayMetresAtTick(const QDate &day, int tick) const
{
    if (!drivesOn(day))
        return 0;
    // The tick is clamped to 0..ticks, where ticks itself stands for the whole day.
    return metresToTick(day, std::clamp(tick, 0, plan(day).ticks));
}

double DemoDrive::speedAt(const QDateTime &time) const
{
    if (!drivesOn(time.date()))
        return 0;
    const Plan &dayPlan = plan(time.date());
    return tickSpeed(time.date(), dayPlan, tickOf(time, dayPlan.ticks));
}

double DemoDrive::dayMetres(const QDate &day, const QDateTime &upTo) const
{
    if (!drivesOn(day) || upTo.date() < day)
        return 0;
    const Plan &dayPlan = plan(day);
    if (upTo.date() > day)
        return dayPlan.metres;
    const qint64 intoDayMs = midnightOf(day).msecsTo(upTo);
    const int tick = tickOf(upTo, dayPlan.ticks);
    // Adds the part of the tick already run, at the tick's constant speed. It is capped at 5 s
    // because tickOf keeps late moments on the last tick. Example: 08:00:07.5 is tick 5,761 with
    // 2.5 s run, which at 36 km/h adds 25 m.
    const double intoTick = std::min((intoDayMs - qint64(tick) * TickSeconds * 1000) / 1000.0, double(TickSeconds));
    return metresToTick(day, tick) + tickSpeed(day, dayPlan, tick) * intoTick / 3.6;
}

double DemoDrive::metresAt(const QDateTime &time) const
{
    if (!drivesOn(time.date()))
        return 0;
    return midnightMetres(time.date()) + dayMetres(time.date(), time);
}

QList<DemoDrive::Stop> DemoDrive::stopsOn(const QDate &day) const
{
    QList<Stop> stops;
    if (!drivesOn(day))
        return stops;
    const QDateTime midnight = midnightOf(day);
    for (const Segment &segment : plan(day).segments) {
        if (segment.standing)
            stops.append({ midnight.addSecs(qint64(segment.first) * TickSeconds),
                           midnight.addSecs(qint64(segment.last) * TickSeconds) });
    }
    return stops;
}

QDateTime DemoDrive::lastStandstill(const QDateTime &time) const
{
    if (!drivesOn(time.date()))
        return time;
    const QDate day = time.date();
    const Plan &dayPlan = plan(day);
    const Segment &segment = segmentOf(dayPlan.segments, tickOf(time, dayPlan.ticks));
    if (segment.standing)
        return time;
    // Every day begins standing, so a leg always follows a stop.
    const Segment &before = segmentOf(dayPlan.segments, segment.first - 1);
    // For a moment on a leg, the result is the start of the last tick of the stop just before that
    // leg.
    return midnightOf(day).addSecs(qint64(before.last) * TickSeconds);
}

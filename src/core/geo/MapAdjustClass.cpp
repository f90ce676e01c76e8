/*
 * Corrects WGS-84 positions to GCJ-02 and loads the correction tables from a text file. The
 * correction depends only on the point passed in. Loading parses into a local pair of tables, then
 * moves it into a process-wide store under a mutex, so latLngTables() returns either the old pair
 * or the complete new one. A successful load also sets AppMemoryData's file-is-over flag.
 */
#include "core/geo/MapAdjustClass.h"

#include "core/manager/AppMemoryData.h"
#include "core/util/LooseValue.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

Q_LOGGING_CATEGORY(lcGeo, "quonda.core.geo")

namespace {
constexpr double A = 6378245.0;
constexpr double EE = 0.006693421622965943;
constexpr double A_ONE_MINUS_EE = 6335552.717000426;
constexpr double PI = 3.141592653589793;

constexpr double MinLongitude = 72.004;
constexpr double MaxLongitude = 137.8347;
constexpr double MinLatitude = 0.8293;
constexpr double MaxLatitude = 55.8271;

double shared(double x)
{
    return (20.0 * std::sin(6.0 * x * PI) + 20.0 * std::sin(2.0 * x * PI)) * 2.0 / 3.0;
}

double latitudeOffset(double x, double y)
{
    double d = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    d += shared(x);
    d += (20.0 * std::sin(y * PI) + 40.0 * std::sin(y / 3.0 * PI)) * 2.0 / 3.0;
    d += (160.0 * std::sin(y / 12.0 * PI) + 320.0 * std::sin(y * PI / 30.0)) * 2.0 / 3.0;
    return d;
}

double longitudeOffset(double x, double y)
{
    double d = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    d += shared(x);
    d += (20.0 * std::sin(x * PI) + 40.0 * std::sin(x / 3.0 * PI)) * 2.0 / 3.0;
    d += (150.0 * std::sin(x / 12.0 * PI) + 300.0 * std::sin(x / 30.0 * PI)) * 2.0 / 3.0;
    return d;
}

struct TableStore
{
    QMutex mutex;
    MapAdjustClass::LatLngTables tables;
};

TableStore &store()
{
    static TableStore instance;
    return instance;
}
} // namespace

double MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(double theoldWeidu, double theoldJingdu, int flag)
{
    const double lat = theoldWeidu;
    const double lon = theoldJingdu;
    if (lon < MinLongitude || lon > MaxLongitude || lat < MinLatitude || lat > MaxLatitude)
        return flag != 0 ? lat : lon;

    // Offsets are computed from the distance to the reference point 105 E, 35 N. Example:
    // longitude 116.4, latitude 39.9 gives x 11.4 and y 4.9.
    const double x = lon - 105.0;
    const double y = lat - 35.0;
    const double radLat = lat / 180.0 * PI;
    const double sinLat = std::sin(radLat);
    const double magic = 1.0 - EE * sinLat * sinLat;
    const double sqrtMagic = std::sqrt(magic);
    if (flag != 0)
        return lat + latitudeOffset(x, y) * 180.0 / (A_ONE_MINUS_EE / (magic * sqrtMagic) * PI);
    return lon + longitudeOffset(x, y) * 180.0 / (A / sqrtMagic * std::cos(radLat) * PI);
}

bool MapAdjustClass::initiLatLngArray(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcGeo) << "open file failed";
        return false;
    }

    LatLngTables tables;
    QByteArray number;
    bool tooLong = false;
    qsizetype count = 0;
    const qsizetype capacity = 2 * TableCapacity;
    bool ended = false;
    QByteArray chunk;
    // Reads 64 KiB at a time and stops at end of file, at a 0xFF byte, or once 2 × TableCapacity
    // numbers are stored.
    while (!ended && count < capacity) {
        chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        for (const char c : std::as_const(chunk)) {
            // A 0xFF byte ends the text just as end of file does; any number still being gathered
            // is dropped.
            if (quint8(c) == 0xFF || count == capacity) {
                ended = true;
                break;
            }
            if (c != ' ' && c != '\n') {
                // Characters past MaximumNumberLength mark the number as too long, so it is
                // dropped at the next separator instead of being cut short.
                if (number.size() < MaximumNumberLength)
                    number.append(c);
                else
                    tooLong = true;
                continue;
            }
            // Consecutive separators give an empty number, which is skipped without using a table
            // slot.
            if (!number.isEmpty() && !tooLong) {
                const double value = LooseValue::doubleValue(QString::fromLatin1(number)) / 100000.0;
                (count % 2 == 0 ? tables.first : tables.second).append(value);
                ++count;
            }
            number.clear();
            tooLong = false;
        }
    }
    file.close();

    {
        // The new tables replace the old ones only after the whole file is parsed, so a failed
        // read leaves shorter tables rather than mixed ones.
        QMutexLocker lock(&store().mutex);
        store().tables = std::move(tables);
    }
    // The flag is set only after the tables are in the store.
    AppMemoryData::sharedInstance().setFileIsOver(true);
    return true;
}

MapAdjustClass::LatLngTables MapAdjustClass::latLngTables()
{
    QMutexLocker lock(&store().mutex);
    // Returns a copy taken under the mutex, so a caller can go on reading it while a reload runs.
    return store().tables;
}

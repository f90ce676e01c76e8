#pragma once

#include <QList>
#include <QString>

// WGS-84 to GCJ-02 correction of one position, as the map tiles of China
// need it. Pure and thread-safe.
class MapAdjustClass
{
public:
    MapAdjustClass() = delete;

    // The corrected latitude when flag is not 0, the corrected longitude when it
    // is 0. Points outside the rectangle longitude 72.004 to 137.8347, latitude
    // 0.8293 to 55.8271 (bounds included) come back unchanged, so 0, 0 stays 0,
    // which the screens take as no position.
    static double returnNewJingduOrWeiduValue_theoldWeidu(double theoldWeidu, double theoldJingdu, int flag);

    // The correction tables: numbers divided by 100000, alternately into the
    // first and the second table. Nothing reads them.
    struct LatLngTables
    {
        QList<double> first;
        QList<double> second;
    };
    static constexpr qsizetype TableCapacity = 297000;
    static constexpr qsizetype MaximumNumberLength = 16;

    // Loads the tables from a text of numbers separated by blanks or line feeds.
    // A number longer than MaximumNumberLength characters is skipped, numbers
    // past TableCapacity per table are ignored, and a number not followed by a
    // separator is dropped. Sets AppMemoryData::fileIsOver when done. False
    // (and "open file failed" in the log) when the file cannot be opened.
    static bool initiLatLngArray(const QString &path = QStringLiteral(":/tables.txt"));
    static LatLngTables latLngTables();
};

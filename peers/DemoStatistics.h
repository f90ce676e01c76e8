#pragma once

#include "DemoWorld.h"
#include "FakeWebService.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

// What the demo world's vehicles did, as the web service's statistics
// queries report it: the distance driven per day, the stops, the oil, speed
// and mileage chart, the alarms raised and the pictures taken. The distance,
// the stops and the chart come from each vehicle's drive (DemoDrive), the
// same drive its track and its live reports come from, so the figures agree.
// The alarms and pictures of the month before the world started are made up
// per vehicle and day where the drive had the vehicle then, from the vehicle,
// the day and the world number alone, so a restart tells the same past; since
// the start, the world's alarms and pictures are recorded as they happen.
class DemoStatistics : public QObject
{
    Q_OBJECT
public:
    // Days of records before today.
    static constexpr int HistoryDays = DemoWorld::HistoryDays;
    // Live records kept per vehicle and kind.
    static constexpr int MaxLiveRecords = 5000;

    struct Stop
    {
        QDateTime begin;
        QDateTime end;
    };
    struct AlarmRecord
    {
        QDateTime time;
        int bit = 0; // the alarm bit: the standard group's code
        QPointF lonLat; // WGS-84
        int speedKmh = 0;
        int direction = 0;
    };
    struct Picture
    {
        QString id;
        QDateTime time;
        QPointF lonLat;
        QByteArray image; // empty: drawn when asked for
    };
    struct Day
    {
        double km = 0;
        QList<Stop> stops;
        QList<AlarmRecord> alarms;
        QList<Picture> pictures;
    };

    using Camera = std::function<QByteArray(const QString &plate, const QDateTime &time)>;

    DemoStatistics(DemoWorld &world, quint32 worldNumber, QObject *parent = nullptr);

    // The pictures of made-up days are drawn by this camera.
    void setCamera(Camera camera) { m_camera = std::move(camera); }
    // A picture the vehicle's terminal has just taken.
    void recordPicture(const QString &terminalId, const QDateTime &time, const QByteArray &image);

    // What the vehicle did on a day, up to now.
    Day day(const QString &terminalId, const QDate &date) const;

    // The service's answer to a statistics operation for a world vehicle;
    // nothing for another operation or vehicle.
    std::optional<QString> answer(FakeWebService::Dialect dialect, const QString &operation,
                                  const QHash<QString, QString> &arguments) const;

private:
    struct Live
    {
        QList<AlarmRecord> alarms;
        QList<Picture> pictures;
    };

    void onAlarm(const QString &terminalId, quint32 alarmWord);
    // The alarms and pictures of a day before the start.
    Day madeUpDay(const DemoVehicle &vehicle, const QDate &date) const;
    QString chart(const QString &terminalId, const QDateTime &from, const QDateTime &to, qint64 minimumSpeed) const;
    QList<Day> daysBetween(const QString &terminalId, const QDateTime &from, const QDateTime &to) const;
    // The picture of that ID, its image drawn when it was made up.
    std::optional<Picture> findPicture(const QString &terminalId, const QString &id) const;

    DemoWorld &m_world;
    quint32 m_worldNumber;
    QDateTime m_start;
    QHash<QString, Live> m_live;
    Camera m_camera;
};

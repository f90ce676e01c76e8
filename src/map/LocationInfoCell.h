#pragma once

#include <QWidget>

class DetailAnnotation;
class QLabel;

// The information inside a vehicle position's bubble: time, speed, address,
// heading and vehicle. The labels show plain text only.
class LocationInfoCell : public QWidget
{
    Q_OBJECT
public:
    // The cell fills a bubble's content (240 - 15 points wide) and its labels
    // keep 5 points from either side, so no line of text runs past the
    // content, which would cut its last characters.
    static constexpr int cellWidth = 225;
    static constexpr int labelLeft = 5;
    static constexpr int labelWidth = cellWidth - 2 * labelLeft;

    explicit LocationInfoCell(QWidget *parent = nullptr);
    explicit LocationInfoCell(const QRect &frame, QWidget *parent = nullptr);

    // The texts of a vehicle position, alike in every map screen; the
    // screens vary some of them afterwards.
    void fillWithAnnotation(const DetailAnnotation &annotation, const QString &vehicleNO);

    QLabel *GPSTimeLabel() const { return m_GPSTimeLabel; }
    QLabel *speedLabel() const { return m_speedLabel; }
    QLabel *addressLabel() const { return m_addressLabel; }
    QLabel *direction() const { return m_direction; }
    QLabel *currentVehicle() const { return m_currentVehicle; }

private:
    QLabel *m_GPSTimeLabel;
    QLabel *m_speedLabel;
    QLabel *m_addressLabel;
    QLabel *m_direction;
    QLabel *m_currentVehicle;
};

#pragma once

#include <QWidget>

class PositionAnnotation;
class QLabel;

// The information inside a route step's bubble. The labels show plain text.
class PositionInfoCell : public QWidget
{
    Q_OBJECT
public:
    explicit PositionInfoCell(QWidget *parent = nullptr);
    explicit PositionInfoCell(const QRect &frame, QWidget *parent = nullptr);

    // The texts of a route step; an empty field shows "无".
    void fillWithAnnotation(const PositionAnnotation &annotation);

    QLabel *instructionLabel() const { return m_instructionLabel; }
    QLabel *orientationLabel() const { return m_orientationLabel; }
    QLabel *roadLabel() const { return m_roadLabel; }
    QLabel *distanceLable() const { return m_distanceLable; }
    QLabel *tollRoadLable() const { return m_tollRoadLable; }
    QLabel *durationLable() const { return m_durationLable; }

private:
    QLabel *m_instructionLabel;
    QLabel *m_orientationLabel;
    QLabel *m_roadLabel;
    QLabel *m_distanceLable;
    QLabel *m_tollRoadLable;
    QLabel *m_durationLable;
};

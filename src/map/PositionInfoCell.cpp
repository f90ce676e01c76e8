#include "map/PositionInfoCell.h"

#include "map/InfoLabels.h"

#include <QLabel>

PositionInfoCell::PositionInfoCell(QWidget *parent)
    : PositionInfoCell(QRect(0, 0, 230, 108), parent)
{ }

PositionInfoCell::PositionInfoCell(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_instructionLabel(InfoLabels::make(this, { 5, 0, 225, 36 }))
    , m_orientationLabel(InfoLabels::make(this, { 5, 36, 110, 18 }))
    , m_roadLabel(InfoLabels::make(this, { 5, 54, 225, 18 }))
    , m_distanceLable(InfoLabels::make(this, { 5, 72, 110, 18 }))
    , m_tollRoadLable(InfoLabels::make(this, { 120, 36, 110, 18 }))
    , m_durationLable(InfoLabels::make(this, { 5, 90, 225, 18 }))
{
    setGeometry(frame);
    m_instructionLabel->setWordWrap(true);
    m_instructionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

#include "map/LocationInfoCell.h"

#include "map/InfoLabels.h"

#include <QLabel>

LocationInfoCell::LocationInfoCell(QWidget *parent)
    : LocationInfoCell(QRect(0, 0, 230, 108), parent)
{ }

LocationInfoCell::LocationInfoCell(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    // The screens move the time and address labels themselves; the others
    // sit above and below them.
    , m_GPSTimeLabel(InfoLabels::make(this, { 5, 21, 225, 19 }))
    , m_speedLabel(InfoLabels::make(this, { 5, 74, 120, 19 }))
    , m_addressLabel(InfoLabels::make(this, { 5, 37, 225, 36 }))
    , m_direction(InfoLabels::make(this, { 130, 74, 95, 19 }))
    , m_currentVehicle(InfoLabels::make(this, { 5, 2, 225, 19 }))
{
    setGeometry(frame);
    m_addressLabel->setWordWrap(true);
    m_addressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

#include "map/LocationInfoCell.h"

#include "map/CharWrapLabel.h"
#include "map/DetailAnnotation.h"
#include "map/InfoLabels.h"

#include "common/CommUtility.h"

#include <QLabel>

#include <cmath>

LocationInfoCell::LocationInfoCell(QWidget *parent)
    : LocationInfoCell(QRect(0, 0, cellWidth, 108), parent)
{ }

LocationInfoCell::LocationInfoCell(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    // The screens move the time and address labels themselves; the others
    // sit above and below them.
    , m_GPSTimeLabel(InfoLabels::make(this, { labelLeft, 21, labelWidth, 19 }))
    , m_speedLabel(InfoLabels::make(this, { labelLeft, 74, 120, 19 }))
    , m_addressLabel(InfoLabels::setUp(new CharWrapLabel(this), { labelLeft, 37, labelWidth, 36 }))
    , m_direction(InfoLabels::make(this, { 130, 74, labelLeft + labelWidth - 130, 19 }))
    , m_currentVehicle(InfoLabels::make(this, { labelLeft, 2, labelWidth, 19 }))
{
    setGeometry(frame);
    m_addressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void LocationInfoCell::fillWithAnnotation(const DetailAnnotation &annotation, const QString &vehicleNO)
{
    // An absent or unreadable time shows as nothing rather than as "(null)".
    const QString time = CommUtility::gpsTime2newTime(annotation.GPSTime().value_or(QString())).value_or(QString());
    const float speed = annotation.speed();
    // Cut towards zero, as a cast would; a speed beyond any vehicle's is shown as 0.
    const int wholeSpeed = std::isfinite(speed) && std::abs(speed) < 1e6f ? int(speed) : 0;
    m_GPSTimeLabel->setText(QStringLiteral("卫星时间:%1").arg(time));
    m_speedLabel->setText(QStringLiteral("速度:%1 公里/小时").arg(wholeSpeed));
    m_addressLabel->setText(QStringLiteral("地址:%1").arg(annotation.address().value_or(QString())));
    m_direction->setText(QStringLiteral("方向:%1").arg(annotation.direction()));
    m_currentVehicle->setText(QStringLiteral("当前车辆:%1").arg(vehicleNO.toUpper()));
}

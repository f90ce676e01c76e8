/*
 * Lays out the route-step bubble as a fixed grid of labels and fills four of them (instruction,
 * road, distance, duration) from a PositionAnnotation, each with a fixed prefix.
 */
#include "map/PositionInfoCell.h"

#include "map/CharWrapLabel.h"
#include "map/InfoLabels.h"
#include "map/PositionAnnotation.h"

#include <QLabel>

// The default frame is exactly the labels' extent: the widest reach 5 + 225 = 230 across, and the
// lowest ends at 90 + 18 = 108.
PositionInfoCell::PositionInfoCell(QWidget *parent)
    : PositionInfoCell(QRect(0, 0, 230, 108), parent)
{ }

PositionInfoCell::PositionInfoCell(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_instructionLabel(InfoLabels::setUp(new CharWrapLabel(this), { 5, 0, 225, 36 }))
    , m_orientationLabel(InfoLabels::make(this, { 5, 36, 110, 18 }))
    , m_roadLabel(InfoLabels::make(this, { 5, 54, 225, 18 }))
    , m_distanceLable(InfoLabels::make(this, { 5, 72, 110, 18 }))
    , m_tollRoadLable(InfoLabels::make(this, { 120, 36, 110, 18 }))
    , m_durationLable(InfoLabels::make(this, { 5, 90, 225, 18 }))
{
    setGeometry(frame);
    // Top alignment keeps a one-line instruction at the top of its two-row box instead of centred
    // in it.
    m_instructionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PositionInfoCell::fillWithAnnotation(const PositionAnnotation &annotation)
{
    // Applied to each field separately, so an empty road still shows "无" while the other labels
    // keep their text.
    auto orNone = [](const QString &text) { return text.isEmpty() ? QStringLiteral("无") : text; };
    m_instructionLabel->setText(QStringLiteral("行驶指示:%1").arg(orNone(annotation.instruction())));
    m_roadLabel->setText(QStringLiteral("道路名称:%1").arg(orNone(annotation.road())));
    m_distanceLable->setText(QStringLiteral("行驶距离:%1米").arg(orNone(annotation.distances())));
    m_durationLable->setText(QStringLiteral("此段预计耗时:%1秒").arg(orNone(annotation.duration())));
}

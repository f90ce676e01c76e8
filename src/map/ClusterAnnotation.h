#pragma once

#include "map/VEMPio.h"
#include "platform/ui/MapAnnotation.h"

#include <QList>

#include <functional>

// Several vehicles drawn as one marker: at the mean of their positions, with
// their number. Two clusters are equal when their keys are: the same position
// to five decimals and the same size, so the fleet map keeps an unchanged
// cluster on the map when it reclusters.
class ClusterAnnotation : public MapAnnotation
{
public:
    ClusterAnnotation(const MapCoordinate &coordinate, qint64 count);

    MapCoordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(const MapCoordinate &coordinate) { m_coordinate = coordinate; }
    qint64 count() const { return m_count; }
    void setCount(qint64 count) { m_count = count; }
    // The records, gathered on first use when a source was given (main
    // thread only once the cluster is on a map).
    QList<VEMPioPtr> pois() const;
    void setPois(const QList<VEMPioPtr> &pois);
    // Where the records come from when they are first asked for: a view of
    // many vehicles draws thousands of clusters and opens at most one.
    void setPoisSource(std::function<QList<VEMPioPtr>()> source);
    std::optional<QString> title() const override { return m_title; }
    void setTitle(const std::optional<QString> &title) { m_title = title; }
    std::optional<QString> subtitle() const override { return m_subtitle; }
    void setSubtitle(const std::optional<QString> &subtitle) { m_subtitle = subtitle; }

    // "%.5F%.5F%d" of latitude, longitude and count, rounded as C's printf
    // rounds (an exact half at the last digit goes to the even digit).
    QString key() const;
    size_t hash() const;
    bool isEqual(const ClusterAnnotation &other) const { return key() == other.key(); }
    friend bool operator==(const ClusterAnnotation &a, const ClusterAnnotation &b) { return a.isEqual(b); }

    // Equality as the fleet map's update needs it: clusters by their keys,
    // every other annotation by identity.
    static bool isEqual(const MapAnnotationPtr &a, const MapAnnotationPtr &b);

private:
    MapCoordinate m_coordinate;
    qint64 m_count = 0;
    mutable QList<VEMPioPtr> m_pois;
    mutable std::function<QList<VEMPioPtr>()> m_poisSource;
    std::optional<QString> m_title;
    std::optional<QString> m_subtitle;
};

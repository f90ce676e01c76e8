#include "map/ClusterAnnotation.h"

#include <QHash>

ClusterAnnotation::ClusterAnnotation(const MapCoordinate &coordinate, qint64 count)
    : m_coordinate(coordinate)
    , m_count(count)
{
    m_pois.reserve(qsizetype(std::clamp<qint64>(count, 0, 1024)));
}

QString ClusterAnnotation::key() const
{
    return QString::asprintf("%.5F%.5F%lld", m_coordinate.latitude, m_coordinate.longitude,
                             static_cast<long long>(m_count));
}

size_t ClusterAnnotation::hash() const
{
    return qHash(key());
}

bool ClusterAnnotation::isEqual(const MapAnnotationPtr &a, const MapAnnotationPtr &b)
{
    if (a == b)
        return true;
    const auto *ca = dynamic_cast<const ClusterAnnotation *>(a.get());
    const auto *cb = dynamic_cast<const ClusterAnnotation *>(b.get());
    return ca && cb && ca->isEqual(*cb);
}

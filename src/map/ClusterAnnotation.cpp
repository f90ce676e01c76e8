/*
 * Holds a cluster's position, size, titles and records, and builds the text key that decides its
 * equality and hash. Records either come directly through setPois or come lazily from a source
 * that pois() runs once and then drops. Setting either one clears the other.
 */
#include "map/ClusterAnnotation.h"

#include <QHash>

#include <charconv>
#include <cmath>

namespace {
// Locale-free and correctly rounded, like printf in the C locale; Qt's own
// formatting rounds an exact half away from zero instead.
void appendFixed5(QByteArray &out, double value)
{
    char buffer[400];
    if (!std::isfinite(value)) {
        // Non-finite values are written as upper-case words.
        out += std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
        return;
    }
    // Fixed format with precision 5 matches %.5F. The buffer holds the widest double, which has
    // 309 integer digits plus sign, point and decimals.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    out.append(buffer, result.ptr - buffer);
}
} // namespace

ClusterAnnotation::ClusterAnnotation(const MapCoordinate &coordinate, qint64 count)
    : m_coordinate(coordinate)
    , m_count(count)
{
    // The reserve is capped at 1024 and floored at 0, so a huge or negative count reserves nothing
    // unreasonable.
    m_pois.reserve(qsizetype(std::clamp<qint64>(count, 0, 1024)));
}

QString ClusterAnnotation::key() const
{
    QByteArray key;
    appendFixed5(key, m_coordinate.latitude);
    appendFixed5(key, m_coordinate.longitude);
    // The parts have no separator: latitude 1.5, longitude 2.25 and count 3 give
    // "1.500002.250003".
    key += QByteArray::number(m_count);
    return QString::fromLatin1(key);
}

size_t ClusterAnnotation::hash() const
{
    return qHash(key());
}

bool ClusterAnnotation::isEqual(const MapAnnotationPtr &a, const MapAnnotationPtr &b)
{
    // The same pointer, including two nulls, is equal without a key comparison.
    if (a == b)
        return true;
    const auto *ca = dynamic_cast<const ClusterAnnotation *>(a.get());
    const auto *cb = dynamic_cast<const ClusterAnnotation *>(b.get());
    // A null or non-cluster on either side is unequal unless the pointers were identical.
    return ca && cb && ca->isEqual(*cb);
}

QList<VEMPioPtr> ClusterAnnotation::pois() const
{
    if (m_poisSource) {
        // The source runs at most once. The members are mutable so this can happen in a const
        // call, and the list is returned by value.
        m_pois = m_poisSource();
        m_poisSource = nullptr;
    }
    return m_pois;
}

void ClusterAnnotation::setPois(const QList<VEMPioPtr> &pois)
{
    m_poisSource = nullptr;
    m_pois = pois;
}

void ClusterAnnotation::setPoisSource(std::function<QList<VEMPioPtr>()> source)
{
    m_pois.clear();
    m_poisSource = std::move(source);
}

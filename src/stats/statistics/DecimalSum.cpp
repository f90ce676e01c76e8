#include "stats/statistics/DecimalSum.h"

#include "core/util/LooseValue.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr qint64 maxWhole = std::numeric_limits<qint64>::max() / 4;

qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? maxWhole : -maxWhole;
    return std::clamp(sum, -maxWhole, maxWhole);
}
} // namespace

void DecimalSum::add(const QString &text)
{
    const double value = LooseValue::doubleValue(text);
    if (!std::isfinite(value) || std::fabs(value) >= double(maxWhole)) {
        // Past any real total: it stays large, and never wraps round.
        m_whole = saturatedAdd(m_whole, value < 0 ? -maxWhole : maxWhole);
        return;
    }
    const double integral = std::trunc(value);
    m_whole = saturatedAdd(m_whole, qint64(integral));
    // The double of "416.9" lies a hair off 0.9 after its whole part; rounded
    // to millionths, the fraction is the one the text shows.
    m_fraction += std::llround((value - integral) * double(fractionUnit));
    // The fraction stays within one unit of a whole, carried as it goes.
    m_whole = saturatedAdd(m_whole, m_fraction / fractionUnit);
    m_fraction %= fractionUnit;
}

qint64 DecimalSum::integerPart() const
{
    // The sum is m_whole + m_fraction / fractionUnit, |m_fraction| < fractionUnit.
    if (m_whole > 0 && m_fraction < 0)
        return m_whole - 1;
    if (m_whole < 0 && m_fraction > 0)
        return m_whole + 1;
    return m_whole;
}

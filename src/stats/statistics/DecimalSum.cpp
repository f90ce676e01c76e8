#include "stats/statistics/DecimalSum.h"

#include "core/util/LooseValue.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr qint64 maxWhole = std::numeric_limits<qint64>::max() / 4;

// The blanks that the loose values skip in front of a number.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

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
    int i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 whole = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i)
        whole = whole > maxWhole / 10 ? maxWhole : std::min(maxWhole, whole * 10 + (text.at(i).unicode() - u'0'));
    qint64 fraction = 0;
    if (i < text.size() && text.at(i) == u'.') {
        qint64 unit = fractionUnit / 10;
        for (++i; i < text.size() && isDigit(text.at(i)); ++i) {
            fraction += (text.at(i).unicode() - u'0') * unit;
            unit /= 10;
        }
    }
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        // A number with an exponent is rare enough to be taken as the double it reads as.
        const double value = std::fabs(LooseValue::doubleValue(text));
        if (!std::isfinite(value) || value >= double(maxWhole)) {
            whole = maxWhole;
            fraction = 0;
        } else {
            const double integral = std::trunc(value);
            whole = qint64(integral);
            fraction = std::min(fractionUnit - 1, qint64(std::llround((value - integral) * double(fractionUnit))));
        }
    }
    if (negative) {
        whole = -whole;
        fraction = -fraction;
    }
    m_whole = saturatedAdd(m_whole, whole);
    m_fraction += fraction;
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

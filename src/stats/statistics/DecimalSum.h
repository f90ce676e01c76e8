#pragma once

#include <QString>
#include <QtGlobal>

// Adds the numbers that a list shows as texts ("416.9", "12.5") as written:
// each is read as every loose number is read (LooseValue::doubleValue), and
// its whole part and its fraction, to millionths, are kept apart in integers,
// so a total of tenths never comes out a hair below a whole number, as a sum
// of doubles can (0.1 + 0.2 + 0.7 is 1, not 0.999...).
class DecimalSum
{
public:
    void add(const QString &text);
    // The integer part of the sum (cut toward zero), as a total row shows it.
    qint64 integerPart() const;

private:
    static constexpr qint64 fractionUnit = 1000000; // millionths
    qint64 m_whole = 0;
    // In units of 1 / fractionUnit; carried into m_whole as it grows.
    qint64 m_fraction = 0;
};

#pragma once

#include <QLocale>
#include <QTest>

#include <clocale>
#include <string>

// For its lifetime, the process reads and writes numbers as a desktop of the
// chosen kind does: C's LC_NUMERIC and Qt's default locale put a comma (a
// German desktop) or a point (the C locale) before the fraction. The test
// command runs every test under a decimal-comma locale already; this makes a
// test about the locale hold when it is run on its own, and lets a file
// written under one locale be read under the other.
class NumberLocale
{
public:
    enum Kind { DecimalPoint, DecimalComma };

    explicit NumberLocale(Kind kind)
        : m_before(std::setlocale(LC_NUMERIC, nullptr) ? std::setlocale(LC_NUMERIC, nullptr) : "C")
        , m_qtBefore(QLocale())
    {
        if (kind == DecimalComma) {
            for (const char *name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" }) {
                if (std::setlocale(LC_NUMERIC, name))
                    break;
            }
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        } else {
            std::setlocale(LC_NUMERIC, "C");
            QLocale::setDefault(QLocale::c());
        }
    }
    ~NumberLocale()
    {
        std::setlocale(LC_NUMERIC, m_before.c_str());
        QLocale::setDefault(m_qtBefore);
    }
    NumberLocale(const NumberLocale &) = delete;
    NumberLocale &operator=(const NumberLocale &) = delete;

    // What C's own formatting now writes before a fraction: ',' once a
    // decimal-comma locale is in force (the machine has one).
    static char decimalPoint()
    {
        const std::lconv *conventions = std::localeconv();
        return conventions && conventions->decimal_point ? conventions->decimal_point[0] : '.';
    }

    // The rows of a test that writes a file under one kind of locale and
    // reads it under the other, both ways round: the columns "written" and
    // "read" hold a Kind each.
    static void addWrittenAndReadRows()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("read");
        QTest::newRow("written with a comma, read with a point") << int(DecimalComma) << int(DecimalPoint);
        QTest::newRow("written with a point, read with a comma") << int(DecimalPoint) << int(DecimalComma);
    }

private:
    std::string m_before;
    QLocale m_qtBefore;
};

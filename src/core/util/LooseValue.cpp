/*
 * Converts loosely typed values, as they come from JSON or property lists, into integers, doubles,
 * booleans, text, maps and lists. An unusable input yields 0, false, an empty container or a null
 * text. Each QVariant overload first unwraps a QJsonValue into its plain variant and then
 * dispatches on the type. Numbers convert directly, and texts go to the QString overloads, which
 * scan a leading prefix by hand rather than requiring the whole text to be a number.
 */
#include "core/util/LooseValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace {
bool isBlank(QChar c)
{
    // These are the blanks of isspace in the C locale; other Unicode spaces such as U+00A0 are not
    // skipped.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

int skipBlanks(const QString &text)
{
    int i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return i;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    // Bool counts as a number, so true reads as 1 in intValue and doubleValue; stringValue catches
    // Bool before this test.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QVariant unwrapJson(const QVariant &value)
{
    if (value.typeId() == QMetaType::QJsonValue)
        return value.toJsonValue().toVariant();
    return value;
}
} // namespace

qint64 LooseValue::intValue(const QString &text)
{
    int i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    // Digits stop at the first non-digit, so "35km" gives 35 and "1.9" gives 1; with no digits at
    // all the value stays 0, even after a sign.
    for (; i < text.size() && isAsciiDigit(text.at(i)); ++i) {
        const int digit = text.at(i).unicode() - u'0';
        // Overflow is caught before it happens. With value 922337203685477580, a last digit of 8
        // or 9 exceeds the limit and the result saturates at the maximum, or at the minimum when
        // negative, so "-9223372036854775808" yields exactly the minimum.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

qint64 LooseValue::intValue(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Truncated toward zero as the platform did (QVariant itself would round 60.9 to 61).
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        // These bounds lie a little inside the qint64 range so the cast below stays defined;
        // anything at or beyond them, infinities included, saturates.
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    if (isNumber(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::QString)
        return intValue(value.toString());
    return 0;
}

double LooseValue::doubleValue(const QString &text)
{
    // The number's characters are gathered as ASCII and read by from_chars,
    // which keeps the C locale's form (a point before the fraction) whatever
    // the desktop's locale; strtod would follow LC_NUMERIC.
    QVarLengthArray<char, 64> number;
    int i = skipBlanks(text);
    // The sign is kept aside and applied at the end, so the buffer handed to from_chars never
    // starts with one.
    const bool negative = i < text.size() && text.at(i) == u'-';
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    bool wholePartZero = true;
    int digits = 0;
    for (; i < text.size() && isAsciiDigit(text.at(i)); ++i, ++digits) {
        wholePartZero = wholePartZero && text.at(i) == u'0';
        number.append(char(text.at(i).unicode()));
    }
    if (i < text.size() && text.at(i) == u'.') {
        // Only one point is taken; in "1.2.3" the scan stops at the second point, giving 1.2.
        number.append('.');
        for (++i; i < text.size() && isAsciiDigit(text.at(i)); ++i, ++digits)
            number.append(char(text.at(i).unicode()));
    }
    // No whole and no fractional digits means no number, so "-", "." and "e5" all give 0.
    if (digits == 0)
        return 0.0;
    // Whether a number too far from 1 to be held is tiny rather than huge.
    bool tiny = wholePartZero;
    // An exponent is used only when a digit follows the e and its sign, so "2e" and "2e+" read as
    // 2; a plus sign is skipped rather than copied.
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        int j = i + 1;
        const bool negativeExponent = j < text.size() && text.at(j) == u'-';
        if (j < text.size() && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        if (j < text.size() && isAsciiDigit(text.at(j))) {
            // With an exponent, its sign alone decides: "1e-400" is tiny and gives 0, while
            // "1e400" is huge and gives infinity. Without an exponent, a number whose digits
            // before the point are all zeros is the tiny case.
            tiny = negativeExponent;
            number.append('e');
            if (negativeExponent)
                number.append('-');
            for (; j < text.size() && isAsciiDigit(text.at(j)); ++j)
                number.append(char(text.at(j).unicode()));
        }
    }
    double value = 0.0;
    // Out of range, as strtod: infinity past the largest number, zero below
    // the smallest.
    if (std::from_chars(number.cbegin(), number.cend(), value).ec == std::errc::result_out_of_range)
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    // Negating afterwards gives -0.0 for "-0".
    return negative ? -value : value;
}

double LooseValue::doubleValue(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString)
        return doubleValue(value.toString());
    return 0.0;
}

bool LooseValue::boolValue(const QString &text)
{
    const int i = skipBlanks(text);
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    // Only the first character is looked at, so "yes", "Y" and "true" are true, while "no",
    // "false" and "off" fall through to the number test and are false.
    if (c == u'y' || c == u'Y' || c == u't' || c == u'T')
        return true;
    // A sign or leading zeros may come before the first non-zero digit.
    return intValue(text) != 0;
}

bool LooseValue::boolValue(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString)
        return boolValue(value.toString());
    return false;
}

QString LooseValue::stringValue(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    if (value.typeId() == QMetaType::QString) {
        // A text that is there, even an empty one, is never the absent (null) text.
        const QString text = value.toString();
        // A QVariant holding a null QString would otherwise yield a null text, which callers could
        // not tell apart from a non-text value.
        return text.isNull() ? QStringLiteral("") : text;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // The window lies inside the range where doubles hold every integer exactly, so 60.0 gives
        // "60"; NaN and infinities fail the comparison and take the shortest form below.
        if (d >= -9.0e15 && d <= 9.0e15 && d == double(qint64(d)))
            return QString::number(qint64(d));
        // The shortest text that reads back as the same number ("0.1", not "0.10000000000000001").
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(value))
        return value.toString();
    return QString();
}

bool LooseValue::isMap(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    const int type = value.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash || type == QMetaType::QJsonObject;
}

bool LooseValue::isList(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList || type == QMetaType::QJsonArray;
}

QVariantMap LooseValue::mapValue(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    // QVariantHash converts to a map through QVariant::toMap, and anything isMap does not
    // recognise gives an empty map.
    return isMap(value) ? value.toMap() : QVariantMap();
}

QVariantList LooseValue::listValue(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    if (value.typeId() == QMetaType::QJsonArray)
        return value.toJsonArray().toVariantList();
    return isList(value) ? value.toList() : QVariantList();
}

bool LooseValue::isNullOrEmpty(const QVariant &raw)
{
    const QVariant value = unwrapJson(raw);
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QString)
        return isNullOrEmpty(value.toString());
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isEmpty();
    return false;
}

bool LooseValue::isNullOrEmpty(const QString &text)
{
    return text.isEmpty() || text == QLatin1String("(null)") || text == QLatin1String("null");
}

QString LooseValue::formatF(double value)
{
    return QString::asprintf("%f", value);
}

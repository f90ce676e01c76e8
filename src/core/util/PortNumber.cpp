/*
 * Checks that the trimmed text is only decimal digits, then converts it with toULongLong and
 * accepts the result only within 1 to 65535. Leading zeros are allowed, so "080" gives 80.
 */
#include "core/util/PortNumber.h"

#include <algorithm>

bool PortNumber::isDigits(const QString &text)
{
    const QString digits = text.trimmed();
    return !digits.isEmpty()
        && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<quint16> PortNumber::fromText(const QString &text)
{
    if (!isDigits(text))
        return std::nullopt;
    bool ok = false;
    // Too many digits for any integer fail here rather than wrap.
    const qulonglong port = text.trimmed().toULongLong(&ok);
    if (!ok || port < 1 || port > 0xFFFF)
        return std::nullopt;
    return quint16(port);
}

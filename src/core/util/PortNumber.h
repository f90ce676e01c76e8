#pragma once

#include <QString>

#include <optional>

// A TCP or UDP port as a person types it into a form or a configuration file:
// decimal digits, blanks around them aside, from 1 to 65535. Nothing else is
// taken for a port, so that no port goes out that was not written (70000 is
// no port, not 4464; "0" is no port either).
namespace PortNumber {
// Decimal digits only, blanks around them aside (whatever their value).
bool isDigits(const QString &text);
// The port written, or absent when the text is not digits or lies outside 1 to 65535.
std::optional<quint16> fromText(const QString &text);
} // namespace PortNumber

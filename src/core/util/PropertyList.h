#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// Property lists (XML or binary) to and from QVariant. Dictionaries are
// QVariantMap, arrays QVariantList, texts QString, integers qint64, reals
// double, booleans bool, dates QDateTime (local time), data QByteArray.
namespace PropertyList {
enum class Format { Xml, Binary };

// The value of an XML or binary property list; nullopt when the bytes are not one.
std::optional<QVariant> fromData(const QByteArray &data);

// The property list of value, or empty bytes when value has no property-list
// form. Values of other types inside dictionaries and arrays are left out.
QByteArray toData(const QVariant &value, Format format = Format::Xml);
} // namespace PropertyList

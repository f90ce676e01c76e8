#pragma once

#include <QString>
#include <QVariant>

// The web service and the settings file mix numbers and texts for the same
// field. These read such values the way the phone platform did, so that "35公里/小时"
// is 35 and a stored "1" counts as true.
namespace LooseValue {
// Leading blanks skipped, an optional sign, then the leading decimal digits; 0 when there are none.
qint64 intValue(const QString &text);
qint64 intValue(const QVariant &value);
// The leading decimal number (sign, digits, one point, exponent); 0 when there is none.
double doubleValue(const QString &text);
double doubleValue(const QVariant &value);
// True for a non-zero number, or a text whose first non-blank character is 1-9, y, Y, t or T.
bool boolValue(const QString &text);
bool boolValue(const QVariant &value);
// The value as text: texts as they are (an empty text is empty, never null),
// numbers in decimal (integers without a fraction, others in their shortest
// exact form), booleans as "1" or "0", everything else absent (null).
QString stringValue(const QVariant &value);

// The dictionary or list held by a value (QVariantMap or QVariantHash, QJsonObject;
// QVariantList, QStringList, QJsonArray); empty for anything else.
QVariantMap mapValue(const QVariant &value);
QVariantList listValue(const QVariant &value);
// Whether the value holds a dictionary or a list in one of those forms.
bool isMap(const QVariant &value);
bool isList(const QVariant &value);

// True when the value is absent, null, the empty text, or the text "(null)" or "null".
bool isNullOrEmpty(const QVariant &value);
bool isNullOrEmpty(const QString &text);

// printf's "%f" (six decimals) in the C locale, whatever the user's locale.
QString formatF(double value);
} // namespace LooseValue

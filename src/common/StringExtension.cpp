/*
 * Classifies the text of a single keystroke. Because of the size checks, "12" or ".." fail every
 * test, and backspace is recognised purely by emptiness.
 */
#include "common/StringExtension.h"

bool StringExtension::isDigit(const QString &text)
{
    return text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
}

bool StringExtension::isDot(const QString &text)
{
    return text == QLatin1String(".");
}

bool StringExtension::isDigitOrDot(const QString &text)
{
    return isDigit(text) || isDot(text);
}

bool StringExtension::isBackspace(const QString &text)
{
    return text.isEmpty();
}

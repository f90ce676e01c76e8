#pragma once

#include <QString>

// Tests of one keyboard input: a single character, or the empty text that
// the delete key reports.
namespace StringExtension {
// Exactly one of "0" to "9".
bool isDigit(const QString &text);
// Exactly ".".
bool isDot(const QString &text);
bool isDigitOrDot(const QString &text);
bool isBackspace(const QString &text);
} // namespace StringExtension

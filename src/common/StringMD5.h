#pragma once

#include <QString>

namespace StringMD5 {
// The upper-case hexadecimal MD5 digest of the text's UTF-8 bytes (32 characters).
QString md5HexDigest(const QString &text);
} // namespace StringMD5

/*
 * Hashes the UTF-8 encoding, so non-ASCII text is hashed by its multibyte bytes.
 */
#include "common/StringMD5.h"

#include <QCryptographicHash>

QString StringMD5::md5HexDigest(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

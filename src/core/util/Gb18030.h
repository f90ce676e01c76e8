#pragma once

#include <QByteArray>
#include <QString>

// GB 18030 text, the encoding of every text on the relay link and of the
// upgrade server's answers.
namespace Gb18030 {
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
} // namespace Gb18030

#include "core/util/Gb18030.h"

#include <QStringDecoder>
#include <QStringEncoder>

// Encoders keep state between calls, so each call takes its own.
QByteArray Gb18030::encode(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString Gb18030::decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

#pragma once

#include <QByteArray>
#include <QtGlobal>

// Received frames for the reader and splitter tests, laid out by hand so that
// the tests do not depend on the builders.
namespace FrameFixtures {

inline QByteArray u16(quint16 v)
{
    QByteArray bytes;
    bytes.append(char(v >> 8)).append(char(v & 0xFF));
    return bytes;
}

inline QByteArray u32(quint32 v)
{
    return u16(quint16(v >> 16)) + u16(quint16(v & 0xFFFF));
}

// An unescaped frame: flags, header, body, XOR check code. The body properties
// default to the body length.
inline QByteArray frame(quint16 id, const QByteArray &body, quint16 flow = 7,
                        const QByteArray &terminal = QByteArray::fromHex("013511221122"), int properties = -1)
{
    QByteArray f(1, char(0x7E));
    f += u16(id) + u16(properties < 0 ? quint16(body.size()) : quint16(properties)) + terminal + u16(flow) + body;
    char check = 0;
    for (qsizetype i = 1; i < f.size(); ++i)
        check ^= f.at(i);
    f.append(check).append(char(0x7E));
    return f;
}

// The 28 bytes of a position report body.
inline QByteArray report(quint32 alarm, quint32 status, quint32 lat, quint32 lon, quint16 speed, quint16 direction,
                         const QByteArray &bcdTime, quint16 altitude = 40)
{
    return u32(alarm) + u32(status) + u32(lat) + u32(lon) + u16(altitude) + u16(speed) + u16(direction) + bcdTime;
}

} // namespace FrameFixtures

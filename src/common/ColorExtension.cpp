#include "common/ColorExtension.h"

QColor ColorExtension::colorWithRGBHex(quint32 hex)
{
    const int red = (hex >> 16) & 0xFF;
    const int green = (hex >> 8) & 0xFF;
    const int blue = hex & 0xFF;
    return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
}

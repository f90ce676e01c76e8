/*
 * Renders map tiles in Web Mercator and serves them as PNG images. A tile is filled with land
 * colour, and the satellite style adds a texture seeded by the tile's coordinates. A graticule,
 * the added roads in four passes and a z/x/y label follow. answer() matches the path, renders the
 * tile, encodes it and caches the PNG under its path. Adding or clearing roads empties the cache,
 * so a tile is never served with old roads.
 */
#include "FakeTileServer.h"

#include "platform/LineClipping.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Latitudes are clamped to this limit, the edge of the square Web Mercator world, so tan never
// reaches the pole.
constexpr double MercatorLimit = 85.0511287798066;
// A road is drawn a little past the tile's edge, so that its round ends
// do not show where tiles meet.
constexpr double EdgeMargin = 32;
// Cache costs are counted in KiB, so this holds about 8 MiB of encoded tiles.
constexpr int CacheKiB = 8 * 1024;

struct Palette
{
    QColor land;
    QColor graticule;
    QColor streetCasing;
    QColor street;
    QColor mainCasing;
    QColor main;
    QColor label;
};

const Palette &palette(FakeTileServer::Style style)
{
    // Satellite roads are light lines on dark casings; its graticule is translucent white.
    static const Palette standard { QColor(0xEF, 0xEB, 0xE2), QColor(0xC4, 0xBC, 0xAC), QColor(0xCF, 0xC6, 0xB6),
                                    QColor(0xFF, 0xFF, 0xFF), QColor(0xD9, 0x9A, 0x3C), QColor(0xFF, 0xD5, 0x80),
                                    QColor(0x80, 0x78, 0x6C) };
    static const Palette satellite { QColor(0x3E, 0x55, 0x30), QColor(255, 255, 255, 70), QColor(0x2A, 0x2A, 0x26),
                                     QColor(0xB4, 0xAE, 0xA0), QColor(0x22, 0x22, 0x20),  QColor(0xD8, 0xCF, 0xB8),
                                     QColor(0xF0, 0xF0, 0xE8) };
    return style == FakeTileServer::Style::Standard ? standard : satellite;
}

// The world's width in pixels is TileSize times 2^z; at z = 3 it is eight tiles across.
double worldSize(int z)
{
    return std::ldexp(double(FakeTileServer::TileSize), z);
}

double worldX(double longitude, int z)
{
    // Longitude -180 maps to 0 and +180 to the world's width, so longitude 0 lands at the middle.
    return (longitude + 180.0) / 360.0 * worldSize(z);
}

double worldY(double latitude, int z)
{
    const double rad = std::clamp(latitude, -MercatorLimit, MercatorLimit) * std::numbers::pi / 180.0;
    // y runs from 0 at the northern limit to worldSize at the southern one; the equator lands at
    // the middle.
    return (1.0 - std::asinh(std::tan(rad)) / std::numbers::pi) / 2.0 * worldSize(z);
}

double latitudeAt(double y, int z)
{
    // This inverts worldY, turning a pixel row back into a latitude.
    const double n = std::numbers::pi * (1.0 - 2.0 * y / worldSize(z));
    return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

// A round step (5, 2 or 1 times a power of ten) that puts two to five lines
// of the graticule on a tile.
double graticuleStep(int z)
{
    // The target is half a tile's width in degrees. At z = 0 the target is 180, and the first
    // candidate, 50, is returned. At z = 5 the target is 5.625; 50, 20 and 10 are too large, so 5
    // is returned.
    const double target = 360.0 / std::ldexp(1.0, z) / 2.0;
    for (double power = 10; power > 1e-8; power /= 10) {
        for (double mantissa : { 5.0, 2.0, 1.0 }) {
            if (mantissa * power <= target)
                return mantissa * power;
        }
    }
    return 1e-8;
}

double streetWidth(int z)
{
    // The width is 1.5 px at z = 15 and doubles with each zoom level, clamped to 0.8–18. At z = 17
    // it is 6; at z = 13, 0.375 is raised to 0.8.
    return std::clamp(std::ldexp(1.5, z - 15), 0.8, 18.0);
}

void paintSatelliteTexture(QPainter &painter, int z, int x, int y)
{
    static const QColor tones[] = { QColor(0x4A, 0x63, 0x38), QColor(0x35, 0x4A, 0x2A), QColor(0x6B, 0x6A, 0x48),
                                    QColor(0x5C, 0x52, 0x3E), QColor(0x2F, 0x42, 0x30) };
    // Seeding with z, x and y gives a tile the same texture every time it is rendered.
    QRandomGenerator random(quint32(z) * 73856093u ^ quint32(x) * 19349663u ^ quint32(y) * 83492791u);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 28; ++i) {
        QColor tone = tones[random.bounded(int(std::size(tones)))];
        tone.setAlpha(110);
        painter.setBrush(tone);
        // Each blob is 20 to 129 px wide and high.
        const double w = 20 + random.bounded(110);
        const double h = 20 + random.bounded(110);
        painter.drawEllipse(QRectF(random.bounded(FakeTileServer::TileSize) - w / 2,
                                   random.bounded(FakeTileServer::TileSize) - h / 2, w, h));
    }
}
} // namespace

FakeTileServer::FakeTileServer(QObject *parent)
    : FakeHttpServer(parent)
    , m_cache(CacheKiB)
{ }

QString FakeTileServer::standardTemplate() const
{
    return baseUrl() + QStringLiteral("/tiles/{z}/{x}/{y}.png");
}

QString FakeTileServer::satelliteTemplate() const
{
    return baseUrl() + QStringLiteral("/satellite/{z}/{x}/{y}.png");
}

void FakeTileServer::addRoad(const QList<QPointF> &points, RoadKind kind)
{
    if (points.size() < 2)
        return;
    m_roads.append(Road { points, kind });
    // Cached tiles drawn before this road would otherwise be served without it.
    m_cache.clear();
}

void FakeTileServer::clearRoads()
{
    m_roads.clear();
    m_cache.clear();
}

QImage FakeTileServer::renderTile(Style style, int z, int x, int y) const
{
    // An empty image stands for a tile outside the zoom's grid; answer() turns it into a 404.
    if (z < 0 || z > MaxZoom || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z))
        return {};
    const Palette &colors = palette(style);
    QImage image(TileSize, TileSize, QImage::Format_RGB32);
    image.fill(colors.land);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (style == Style::Satellite)
        paintSatelliteTexture(painter, z, x, y);

    // This is the tile's top-left corner in world pixels; toTile shifts world points by it.
    const QPointF origin(double(x) * TileSize, double(y) * TileSize);
    auto toTile = [&](const QPointF &lonLat) { return QPointF(worldX(lonLat.x(), z), worldY(lonLat.y(), z)) - origin; };

    // Graticule, counted in whole steps so that neighbouring tiles agree.
    const double step = graticuleStep(z);
    painter.setPen(QPen(colors.graticule, 1, Qt::DashLine));
    // The longitudes of the tile's west and east edges.
    const double west = double(x) / std::ldexp(1.0, z) * 360.0 - 180.0;
    const double east = double(x + 1) / std::ldexp(1.0, z) * 360.0 - 180.0;
    // Lines are drawn at whole multiples of step, so neighbouring tiles draw the same meridians.
    for (double k = std::ceil(west / step); k * step <= east; ++k) {
        const double px = worldX(k * step, z) - origin.x();
        painter.drawLine(QPointF(px, 0), QPointF(px, TileSize));
    }
    // North is at the top, where y is smallest.
    const double north = latitudeAt(origin.y(), z);
    const double south = latitudeAt(origin.y() + TileSize, z);
    for (double k = std::ceil(south / step); k * step <= north; ++k) {
        const double py = worldY(k * step, z) - origin.y();
        painter.drawLine(QPointF(0, py), QPointF(TileSize, py));
    }

    // Casings first and main roads last, so that crossings look joined.
    const QRectF visible(-EdgeMargin, -EdgeMargin, TileSize + 2 * EdgeMargin, TileSize + 2 * EdgeMargin);
    const double street = streetWidth(z);
    // Streets are skipped below zoom 11. Main roads are 1.6 times the street width, capped at 26.
    // A casing is 2 px wider than its road, leaving a 1 px rim on each side, and is left out under
    // width 2.
    auto drawRoads = [&](RoadKind kind, bool casing) {
        const bool main = kind == RoadKind::MainRoad;
        if (!main && z < 11)
            return;
        const double width = main ? std::min(street * 1.6, 26.0) : street;
        if (casing && width < 2)
            return;
        QPen pen(casing ? (main ? colors.mainCasing : colors.streetCasing) : (main ? colors.main : colors.street),
                 casing ? width + 2 : width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        for (const Road &road : m_roads) {
            if (road.kind != kind)
                continue;
            // Each segment is clipped to the tile plus its margin; a segment wholly outside is
            // skipped.
            for (qsizetype i = 1; i < road.points.size(); ++i) {
                const auto part
                    = LineClipping::clipped(QLineF(toTile(road.points.at(i - 1)), toTile(road.points.at(i))), visible);
                if (part)
                    painter.drawLine(*part);
            }
        }
    };
    drawRoads(RoadKind::Street, true);
    drawRoads(RoadKind::MainRoad, true);
    drawRoads(RoadKind::Street, false);
    drawRoads(RoadKind::MainRoad, false);

    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(colors.label);
    painter.drawText(QRectF(4, 4, TileSize - 8, TileSize - 8), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    painter.end();
    return image;
}

QString FakeTileServer::routeKey(const RecordedRequest &request) const
{
    // The key is the first path segment, so "/tiles/3/1/2.png" gives "/tiles"; a path with no
    // second slash is kept whole.
    const qsizetype second = request.path.indexOf(u'/', 1);
    return second > 0 ? request.path.left(second) : request.path;
}

FakeAnswer FakeTileServer::answer(const RecordedRequest &request)
{
    // The pattern limits the digit counts only; renderTile checks the coordinates against the
    // zoom.
    static const QRegularExpression pattern(
        QStringLiteral("^/(tiles|satellite)/(\\d{1,2})/(\\d{1,8})/(\\d{1,8})\\.png$"));
    const QRegularExpressionMatch match = pattern.match(request.path);
    if (!match.hasMatch())
        return text("Not Found", 404);
    // The path is checked first, so an unknown path gets a 404 before any 405.
    if (request.method != "GET")
        return text("Method Not Allowed", 405);

    // The full path is the key, which keeps standard and satellite tiles apart.
    const QString key = request.path;
    if (const QByteArray *cached = m_cache.object(key))
        return FakeAnswer { 200, "image/png", *cached };
    const Style style = match.captured(1) == QLatin1String("tiles") ? Style::Standard : Style::Satellite;
    const QImage tile
        = renderTile(style, match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    if (tile.isNull())
        return text("Not Found", 404);
    // The array is on the heap because the cache takes ownership of it on insert. The answer's
    // copy is made first, since QCache deletes an object at once when its cost exceeds the cache's
    // capacity.
    auto *png = new QByteArray;
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    const FakeAnswer out { 200, "image/png", *png };
    m_cache.insert(key, png, int(std::max<qsizetype>(1, png->size() / 1024)));
    return out;
}

#pragma once

#include "FakeHttpServer.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QPointF>

// A map tile server that draws its tiles on the fly: Web Mercator tiles of
// 256 x 256 pixels in the usual z/x/y scheme (y from the north), as PNG, at
// "/tiles/{z}/{x}/{y}.png" (a street map) and "/satellite/{z}/{x}/{y}.png"
// (an aerial look); a query (a service key) is ignored. Each tile shows a land
// colour, a graticule, the roads it was given and its own coordinates. Roads
// are given on the grid of the tiles, which for a map of China is GCJ-02: the
// application corrects its markers to that grid, so corrected positions of a
// road's WGS-84 points land on the road drawn here.
class FakeTileServer : public FakeHttpServer
{
    Q_OBJECT
public:
    enum class Style { Standard, Satellite };
    enum class RoadKind { Street, MainRoad };

    static constexpr int TileSize = 256;
    static constexpr int MaxZoom = 22;

    explicit FakeTileServer(QObject *parent = nullptr);

    // The address templates of the deployment configuration.
    QString standardTemplate() const;
    QString satelliteTemplate() const;

    // A road through points given as x longitude, y latitude (degrees).
    void addRoad(const QList<QPointF> &points, RoadKind kind = RoadKind::Street);
    void clearRoads();

    // The tile as drawn; a null image for a tile that does not exist.
    QImage renderTile(Style style, int z, int x, int y) const;

protected:
    QString routeKey(const RecordedRequest &request) const override;
    FakeAnswer answer(const RecordedRequest &request) override;

private:
    struct Road
    {
        QList<QPointF> points;
        RoadKind kind;
    };

    QList<Road> m_roads;
    // Encoded tiles by "style/z/x/y", cost in KiB.
    QCache<QString, QByteArray> m_cache;
};

#pragma once

#include <QHashFunctions>

// One tile of the 256-point tile grid: zoom z has 2^z x 2^z tiles.
struct MapTileKey
{
    int mapType = 0;
    int z = 0;
    int x = 0;
    int y = 0;

    bool isValid() const { return z >= 0 && z <= 30 && x >= 0 && y >= 0 && x < (1 << z) && y < (1 << z); }
    // The tile of the next lower zoom level that covers this one.
    MapTileKey parent() const { return { mapType, z - 1, x >> 1, y >> 1 }; }

    friend bool operator==(const MapTileKey &, const MapTileKey &) = default;
};

inline size_t qHash(const MapTileKey &key, size_t salt = 0)
{
    return qHashMulti(salt, key.mapType, key.z, key.x, key.y);
}

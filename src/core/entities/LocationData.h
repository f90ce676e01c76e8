#pragma once

// One point of the real-time trace, already corrected to GCJ-02.
struct LocationData
{
    struct Coordinate
    {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Coordinate &) const = default;
    };
    Coordinate coordinate;

    bool operator==(const LocationData &) const = default;
};

#pragma once

// What a place search would report to its screen.
class PlaceSearchDelegate
{
public:
    virtual ~PlaceSearchDelegate();
};

#pragma once

// What the single-vehicle main screen asks of its statistics tab.
class StatisticsTab
{
public:
    virtual ~StatisticsTab() = default;

    // The query dialog has closed: the statistics menu accepts touches again.
    virtual void releaseTableView() = 0;
};

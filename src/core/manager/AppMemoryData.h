#pragma once

#include <QByteArray>

// The state of the running session, one instance for the process.
class AppMemoryData
{
public:
    static AppMemoryData &sharedInstance();

    // Reassembly buffer of the relay links: the unfinished frame that the last
    // read left behind. Used on the main thread only, by the frame splitter and
    // by a link that opens a new connection (which empties it).
    QByteArray &subfferData() { return m_subfferData; }

private:
    AppMemoryData() = default;
    QByteArray m_subfferData;
};

#pragma once

#include <QByteArray>

#include <atomic>

// The state of the running session, one instance for the process.
class AppMemoryData
{
public:
    static AppMemoryData &sharedInstance();

    // Reassembly buffer of the relay links: the unfinished frame that the last
    // read left behind. Used on the main thread only, by the frame splitter and
    // by a link that opens a new connection (which empties it).
    QByteArray &subfferData() { return m_subfferData; }

    // Set once the coordinate table loader has read its file to the end.
    bool fileIsOver() const { return m_fileIsOver.load(); }
    void setFileIsOver(bool over) { m_fileIsOver.store(over); }

private:
    AppMemoryData() = default;
    QByteArray m_subfferData;
    std::atomic<bool> m_fileIsOver { false };
};

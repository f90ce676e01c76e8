#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The phone's photo album: pictures are kept as files in the user's pictures
// folder (AppPaths::picturesDir()), each written whole and atomically under a
// new name, readable by the owner only. The bytes are kept as they came, so
// the file is the picture the terminal sent. Tests may record the saves with
// a Recorder in place of the folder.
class PhotoAlbum
{
public:
    // The encoded picture and the file suffix of its format ("jpg", "png");
    // true when it was kept.
    using Backend = std::function<bool(const QByteArray &data, const QString &suffix)>;

    // Main thread. False for empty data, a suffix that is no plain word, or
    // a failed write.
    static bool saveImageData(const QByteArray &data, const QString &suffix);
    // Writes the picture into folder under a name made from the clock's time
    // ("IMG_yyyyMMdd_HHmmss.jpg", with "_2", "_3", ... while that name is
    // taken); the path written, empty on failure.
    static QString saveToFolder(const QByteArray &data, const QString &suffix, const QString &folder);
    // An empty backend goes back to the pictures folder.
    static void setBackend(Backend backend);

    // Keeps the saved pictures in place of the installed backend while it lives.
    class Recorder
    {
    public:
        struct Saved
        {
            QByteArray data;
            QString suffix;
        };
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;
        QList<Saved> saved() const { return m_saved; }
        // Saves made while failing report a failure.
        void setFailing(bool failing) { m_failing = failing; }

    private:
        Backend m_previous;
        QList<Saved> m_saved;
        bool m_failing = false;
    };
};

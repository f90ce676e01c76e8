#pragma once

#include "core/terminal/TerminalFrame.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>

#include <optional>

// The packages of the picture that a terminal is sending, one transfer for
// the whole application. It keeps each package's picture bytes by its index,
// knows which indices have come and which are missing, and joins the picture
// in the order of the indices once all have come. The main screen feeds it,
// runs the re-request and give-up timers and shows the picture.
//
// Packages that cannot belong to the picture are ignored: an index of 0 or
// above the total, a total that differs from the one of package 1, and a
// duplicate. A package that belongs but whose bytes cannot be used (empty, or
// a package 1 too short for its multimedia header) is left missing, to be
// asked for again. A picture of more than maximumPackages packages is refused
// whole. A transfer completes only once its package 1 has come, so packages
// left from an abandoned transfer never complete the next one. Main thread
// only.
class PictureTransfer
{
public:
    // More packages than this (about a megabyte of picture) are refused.
    static constexpr int maximumPackages = 1024;
    // The multimedia header in front of the picture bytes of package 1.
    static constexpr int mediaHeaderSize = 36;

    static PictureTransfer &shared();

    struct Step
    {
        // Ignored: not a package of this picture. Missing: of this picture,
        // but left to be asked for again. Refused: the picture cannot be
        // taken in at all, the transfer must end.
        enum class Kind { Ignored, Missing, Refused, Progress, Complete };
        Kind kind = Kind::Ignored;
        // Package 1: the transfer (re)starts with it.
        bool first = false;
        // Packages counted in this transfer, and the picture's total.
        int received = 0;
        int total = 0;
        // From the multimedia header of package 1, when it is there.
        std::optional<quint32> multimediaId;
    };
    Step take(const TerminalFrame::MultimediaPackage &package);

    // A new picture was asked for and the terminal agreed: nothing of an
    // earlier transfer counts any more.
    void begin();
    // The missing indices from 1 to the total, ascending, at most limit.
    QList<quint16> missingPackages(int limit) const;
    // After a Complete step: the picture's bytes, the packages joined in the
    // order of their indices. The count and the received list start afresh.
    QByteArray finish();
    // A new empty package store (the main screen renews it while no transfer runs).
    void renewStore();
    // Leaving the vehicle.
    void resetCounter() { m_counter = 0; }
    void resetForTest();

    // A package of the picture under way has been taken in.
    bool hasBegun() const;
    int total() const { return m_total; }
    int index() const { return m_index; }
    int counter() const { return m_counter; }
    QList<quint16> receivedPackages() const;
    QByteArray joinedPicture() const { return m_joined; }

private:
    PictureTransfer() = default;

    QMap<quint16, QByteArray> m_store;
    QSet<quint16> m_received;
    int m_total = 0;
    int m_index = 0;
    int m_counter = 0;
    bool m_haveFirst = false;
    QByteArray m_joined;
};

#pragma once

#include <QString>

#include <optional>

// What the store lookup found for this application.
struct StoreVersion
{
    QString versionNum;
    // The store page of that version; empty unless it is an http or https address.
    QString versionUrl;
};

// The check for a newer version in the app store. Blocking, worker threads only.
class VersionCheck
{
public:
    struct Result
    {
        // Absent when the lookup failed or listed nothing.
        std::optional<StoreVersion> found;
        bool isNewer = false;
    };

    // Asks the store lookup (up to 150 s) and compares its last listed
    // version with ownVersion.
    static Result lookupStore(const QString &ownVersion);
    // The check against this application's own version. Worker thread.
    static Result CheckNewVersion() { return lookupStore(ownVersion()); }
    // Main thread: records what was found in VersionManager (a failed lookup
    // leaves it as it was) and tells whether the store has a newer version.
    static bool apply(const Result &result);
    // The application's own version number.
    static QString ownVersion();

    // Compares part by part as whole numbers, so 1.10 is newer than 1.9 and
    // 2.0.1 newer than 2.0; missing parts count as 0.
    static bool isNewerVersion(const QString &storeVersion, const QString &ownVersion);
    static bool isOpenableUrl(const QString &url);
};

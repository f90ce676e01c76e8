#pragma once

#include <QNetworkInformation>
#include <QString>

#include <optional>

// Whether the internet can be reached, from the platform's network
// information. Only a reported Disconnected counts as down: without a backend,
// or with Local or Unknown, requests are tried and fail on their own.
class Reachability
{
public:
    // Any thread. The first call loads the platform backend on the main thread.
    static bool isReachable();
    // The same, and the host can be looked up (names resolve on workers only;
    // on the main thread a name counts as reachable with the network).
    static bool isHostReachable(const QString &host);

    // Loads the backend and follows its changes. Main thread; called at
    // start-up, or by the first isReachable().
    static void start();

    static bool countsAsReachable(QNetworkInformation::Reachability reachability);

    // Test form: forces the answer; nullopt returns to the platform's.
    static void setOverride(std::optional<bool> reachable);
};

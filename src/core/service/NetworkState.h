#pragma once

#include <QCoreApplication>

// The reachability gate in front of every web-service call. The alerting form
// hands its alert to the alert sink and answers at once, so it may run on a
// worker thread.
class NetworkState
{
    Q_DECLARE_TR_FUNCTIONS(NetworkState)
public:
    // The internet is reachable; when it is not, shows "网络状态" and answers false.
    static bool isNetworkEnabled();
    // The same check without an alert.
    static bool isNetworkEnabled2();
    // The configured probe host is reachable; the alert as isNetworkEnabled.
    static bool isNetworkEnabled_back();

private:
    static void showUnreachableAlert();
};

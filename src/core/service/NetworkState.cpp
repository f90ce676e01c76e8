/*
 * Answers reachability through the platform check; the alerting forms post one fixed alert to the
 * sink whenever the answer is no.
 */
#include "core/service/NetworkState.h"

#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "platform/Reachability.h"

bool NetworkState::isNetworkEnabled()
{
    if (Reachability::isReachable())
        return true;
    showUnreachableAlert();
    return false;
}

bool NetworkState::isNetworkEnabled2()
{
    return Reachability::isReachable();
}

// Probes the configured host rather than general internet reachability.
bool NetworkState::isNetworkEnabled_back()
{
    if (Reachability::isHostReachable(Deployment::value(Deployment::ProbeHost)))
        return true;
    showUnreachableAlert();
    return false;
}

void NetworkState::showUnreachableAlert()
{
    AlertSink::show({ tr("网络状态"), tr("网络不存在,请检查网络"), { tr("确定") }, {} });
}

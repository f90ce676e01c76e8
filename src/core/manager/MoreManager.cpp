/*
 * Gives the single in-memory instance, created on first use.
 */
#include "core/manager/MoreManager.h"

MoreManager &MoreManager::sharedInstance()
{
    static MoreManager instance;
    return instance;
}

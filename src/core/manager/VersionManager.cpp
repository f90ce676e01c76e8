/*
 * Gives the one process-wide instance, constructed on first call.
 */
#include "core/manager/VersionManager.h"

VersionManager &VersionManager::sharedInstance()
{
    static VersionManager instance;
    return instance;
}

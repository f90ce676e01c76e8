/*
 * Gives the one process-wide instance, constructed on first call.
 */
#include "core/manager/TerminalIDManager.h"

TerminalIDManager &TerminalIDManager::sharedInstance()
{
    static TerminalIDManager instance;
    return instance;
}

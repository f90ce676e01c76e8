#include "core/manager/AppMemoryData.h"

AppMemoryData &AppMemoryData::sharedInstance()
{
    static AppMemoryData instance;
    return instance;
}

/*
 * Gives the single in-memory instance, created on first use.
 */
#include "core/manager/PictureImageManage.h"

PictureImageManage &PictureImageManage::sharedInstance()
{
    static PictureImageManage instance;
    return instance;
}

/*
 * Registers a factory that makes a new SettingCell under the name SettingCell.
 */
#include "session/more/MoreNibs.h"

#include "common/BundleExtension.h"
#include "session/more/SettingCell.h"

void MoreNibs::registerAll()
{
    BundleExtension::registerNib(QStringLiteral("SettingCell"), [] { return new SettingCell; });
}

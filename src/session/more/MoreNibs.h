#pragma once

// Registers the views of the More family that are loaded by their interface
// file's name (BundleExtension): "SettingCell".
namespace MoreNibs {
void registerAll();
}

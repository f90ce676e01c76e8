#pragma once

namespace DeviceExtension {
// True when the application's screen is exactly 568 points high (the tall phone).
bool isIPhone5();
} // namespace DeviceExtension

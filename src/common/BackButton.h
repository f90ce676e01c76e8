#pragma once

#include <functional>

class ImageButton;

// The back button of the pushed screens' navigation bars: 88 x 40 on
// "new_back.png", the title "返回   " in white, system font 14.
namespace BackButton {
ImageButton *make(std::function<void()> onBack);
} // namespace BackButton

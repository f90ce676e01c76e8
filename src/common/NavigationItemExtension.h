#pragma once

#include <QString>

#include <functional>

class ImageButton;
class ImageView;
class NavigationItem;

// Shortcuts for filling a navigation item with pictures and picture buttons.
// The buttons carry a title in the system font of 12 points, white, on the
// normal and the highlighted picture, and call action when tapped.
namespace NavigationItemExtension {
// The title view becomes a view of the named picture.
ImageView *setTitleViewWithImageName(NavigationItem *item, const QString &imageName);
// A 32 x 20 left button.
ImageButton *setLeftButtonTitle(NavigationItem *item, const QString &title, const QString &normalImageName,
                                const QString &hilightImageName, std::function<void()> action);
// A 44 x 28 right button.
ImageButton *setRightButtonTitle(NavigationItem *item, const QString &title, const QString &normalImageName,
                                 const QString &hilightImageName, std::function<void()> action);
// Both at once.
void setLeftButtonTitle(NavigationItem *item, const QString &leftTitle, const QString &leftNormalImageName,
                        const QString &leftHilightImageName, std::function<void()> leftAction,
                        const QString &rightTitle, const QString &rightNormalImageName,
                        const QString &rightHilightImageName, std::function<void()> rightAction);
} // namespace NavigationItemExtension

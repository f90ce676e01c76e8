/*
 * Fills a NavigationItem's title view and bar buttons. Every button comes from one local factory,
 * pictureButton, which sets the font, the title colour, both background pictures, a fixed size and
 * the tap action. The public functions differ only in that size and in which slot of the item
 * receives the button. The combined overload fills the left slot and then the right one, moving
 * each action into its own button.
 */
#include "common/NavigationItemExtension.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"

namespace {
ImageButton *pictureButton(const QString &title, const QString &normalImageName, const QString &hilightImageName,
                           std::function<void()> action, QSize size)
{
    auto *button = new ImageButton(title);
    button->setFont(SystemFont::ofSize(12));
    button->setTitleColor(Qt::white);
    button->setBackgroundImage(normalImageName);
    button->setBackgroundImage(hilightImageName, ImageButton::State::Highlighted);
    button->resize(size);
    // A null action leaves the button unconnected. The button is also the receiver context, so the
    // connection ends when the button is destroyed.
    if (action)
        QObject::connect(button, &ImageButton::clicked, button, std::move(action));
    return button;
}
} // namespace

ImageView *NavigationItemExtension::setTitleViewWithImageName(NavigationItem *item, const QString &imageName)
{
    auto *view = new ImageView(imageName);
    const QPixmap image = Images::pixmap(imageName);
    // A missing picture gives a zero-size view rather than a default size. Otherwise the size is
    // in device-independent points, so a 2x picture of 200x60 pixels gives 100x30.
    view->resize(image.isNull() ? QSize(0, 0) : image.deviceIndependentSize().toSize());
    item->setTitleView(view);
    return view;
}

ImageButton *NavigationItemExtension::setLeftButtonTitle(NavigationItem *item, const QString &title,
                                                         const QString &normalImageName,
                                                         const QString &hilightImageName, std::function<void()> action)
{
    ImageButton *button = pictureButton(title, normalImageName, hilightImageName, std::move(action), QSize(32, 20));
    // item is used without a null check here and in the other setters, so callers must pass a live
    // item.
    item->setLeftBarButton(button);
    return button;
}

ImageButton *NavigationItemExtension::setRightButtonTitle(NavigationItem *item, const QString &title,
                                                          const QString &normalImageName,
                                                          const QString &hilightImageName, std::function<void()> action)
{
    ImageButton *button = pictureButton(title, normalImageName, hilightImageName, std::move(action), QSize(44, 28));
    item->setRightBarButton(button);
    return button;
}

void NavigationItemExtension::setLeftButtonTitle(NavigationItem *item, const QString &leftTitle,
                                                 const QString &leftNormalImageName,
                                                 const QString &leftHilightImageName, std::function<void()> leftAction,
                                                 const QString &rightTitle, const QString &rightNormalImageName,
                                                 const QString &rightHilightImageName,
                                                 std::function<void()> rightAction)
{
    setLeftButtonTitle(item, leftTitle, leftNormalImageName, leftHilightImageName, std::move(leftAction));
    setRightButtonTitle(item, rightTitle, rightNormalImageName, rightHilightImageName, std::move(rightAction));
}

#include "common/BackButton.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/SystemFont.h"

ImageButton *BackButton::make(std::function<void()> onBack)
{
    // The blanks keep the title clear of the arrow drawn on the picture.
    auto *button = new ImageButton(QStringLiteral("返回   "));
    button->resize(88, 40);
    button->setBackgroundImage(QStringLiteral("new_back.png"));
    button->setTitleColor(Qt::white);
    button->setFont(SystemFont::ofSize(14));
    QObject::connect(button, &ImageButton::clicked, button, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    return button;
}

/*
 * Shows the picture held by PictureImageManage across the whole screen, scaled to fit without
 * distortion, with a back button in the navigation bar that pops this screen.
 */
#include "session/vehicle/VEMPicturesImageView.h"

#include "common/NavigaTitleView.h"
#include "core/manager/PictureImageManage.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>

VEMPicturesImageView::VEMPicturesImageView(QWidget *parent)
    : Screen(parent)
{
    // The title view is set in the constructor, so it is already in place before the screen loads.
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

void VEMPicturesImageView::viewDidLoad()
{
    auto *back = new ImageButton(tr("返回   "));
    back->resize(88, 40);
    back->setBackgroundImage(QStringLiteral("new_back.png"));
    back->setTitleColor(Qt::white);
    back->setFont(SystemFont::ofSize(14));
    connect(back, &ImageButton::clicked, this, &VEMPicturesImageView::onBack);
    navigationItem()->setLeftBarButton(back);

    m_picturesImage = new ImageView(this);
    m_picturesImage->setGeometry(rect());
    m_picturesImage->setContentMode(ImageView::ContentMode::AspectFit);
    PictureImageManage &pictures = PictureImageManage::sharedInstance();
    // The image is converted to a pixmap before the shared copy is cleared on the next line;
    // reversing the two steps would show an empty image.
    m_picturesImage->setImage(QPixmap::fromImage(pictures.pictureImage()));
    pictures.setPictureImage(QImage());
}

void VEMPicturesImageView::onBack()
{
    // Without a navigation controller, the back button does nothing.
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void VEMPicturesImageView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The image view is null until viewDidLoad runs, so an earlier resize skips it.
    if (m_picturesImage)
        m_picturesImage->setGeometry(rect());
}

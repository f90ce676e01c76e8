#pragma once

#include "platform/ui/Screen.h"

class ImageView;

// A screen that shows the last picture received from the terminal once: the
// picture is taken out of PictureImageManage when the screen loads, so the
// screen opened again finds none.
class VEMPicturesImageView : public Screen
{
    Q_OBJECT
public:
    explicit VEMPicturesImageView(QWidget *parent = nullptr);

    ImageView *picturesImage() const { return m_picturesImage; }

    void viewDidLoad() override;
    void onBack();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ImageView *m_picturesImage = nullptr;
};

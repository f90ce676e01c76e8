#pragma once

#include "platform/ui/ImageButton.h"

// A check box drawn from two pictures: "xuanzhong.png" (ticked) and
// "weixuanzhong.png" (empty). The normal state shows the picture of the flag,
// the pressed state the other one. Tapping does not change the flag; the
// screen that owns the button decides. It starts not selected.
class CheckButton : public ImageButton
{
    Q_OBJECT
public:
    explicit CheckButton(QWidget *parent = nullptr);

    // The check flag. It hides ImageButton's "selected" look, which a check
    // button never uses.
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);

private:
    bool m_isSelected = false;
};

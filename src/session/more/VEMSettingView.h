#pragma once

#include "platform/ui/Screen.h"

class SettingCell;

// An editor of the web-service address as free text, one row; the address is
// stored when the screen has gone. Nothing in the application opens it.
class VEMSettingView : public Screen
{
    Q_OBJECT
public:
    explicit VEMSettingView(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    SettingCell *cell() const { return m_cell; }

protected:
    // A touch anywhere on the screen ends editing.
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    SettingCell *m_cell = nullptr;
};

#pragma once

#include "core/entities/CarMsgEntity.h"
#include "platform/ui/Screen.h"

#include <optional>

class QLabel;
class VEMSingleUserMain;

// A base for screens of one vehicle: a translucent caption strip at the top
// naming the vehicle and whether it is online, and a content view below it
// on the background pattern "info_bg.png".
class VEMBaseViewController : public Screen
{
    Q_OBJECT
public:
    static constexpr int captionHeight = 40;

    explicit VEMBaseViewController(QWidget *parent = nullptr);

    // The vehicle named in the caption; set it before the screen loads.
    std::optional<CarMsgEntity> carMsg() const { return m_carMsg; }
    void setCarMsg(const std::optional<CarMsgEntity> &carMsg) { m_carMsg = carMsg; }
    // The main screen that shows this one; kept only, never owned.
    VEMSingleUserMain *parentView() const { return m_parentView; }
    void setParentView(VEMSingleUserMain *parentView) { m_parentView = parentView; }

    QLabel *curCarInfoLabel() const { return m_curCarInfoLabel; }
    QWidget *contentView() const { return m_contentView; }
    QWidget *captionStrip() const { return m_strip; }

    void viewDidLoad() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<CarMsgEntity> m_carMsg;
    VEMSingleUserMain *m_parentView = nullptr;
    QWidget *m_strip = nullptr;
    QLabel *m_curCarInfoLabel = nullptr;
    QWidget *m_contentView = nullptr;
};

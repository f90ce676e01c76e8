#pragma once

#include "session/fleet/VEMGroupUserMain.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// A fleet list row with its own labels: plate, speed and online state, and
// the screen that shows it. The fleet list draws its rows itself; nothing
// makes one of these, it is kept for screens that want a row as a widget.
class GroupViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;

    explicit GroupViewCell(QWidget *parent = nullptr);

    QLabel *vehicleNumber() const { return m_vehicleNumber; }
    QLabel *speed() const { return m_speed; }
    QLabel *isOnline() const { return m_isOnline; }
    // Not owned: the screen outlives its rows, and a row never keeps it alive.
    VEMGroupUserMain *userMain() const { return m_userMain; }
    void setUserMain(VEMGroupUserMain *userMain) { m_userMain = userMain; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_vehicleNumber;
    QLabel *m_speed;
    QLabel *m_isOnline;
    QPointer<VEMGroupUserMain> m_userMain;
};

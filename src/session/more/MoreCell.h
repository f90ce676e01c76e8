#pragma once

#include <QWidget>

class QLabel;

// One row of the More tab: the row's name on the left and its current value
// on the right. A disabled row shows a grey name and takes no touches; an
// enabled one reports a tap (press and release on the row) with tapped().
class MoreCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 38;

    explicit MoreCell(QWidget *parent = nullptr);

    QLabel *buttonNameLable() const { return m_name; }
    QLabel *buttonStateLable() const { return m_state; }

    void setName(const QString &name);
    void setValue(const QString &value, const QColor &color);
    // Enabled rows have a black name and take touches.
    void setRowEnabled(bool enabled);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_name;
    QLabel *m_state;
    bool m_pressed = false;
};

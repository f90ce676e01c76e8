#pragma once

#include <QColor>
#include <QWidget>

class Timer;

// The spinning activity indicator: twelve spokes, the bright one turning.
// It turns on Timer while animations are on and stands still otherwise.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr, int diameter = 37);

    void setColor(const QColor &color);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    // Hidden while not animating, as the phone's indicator is by default.
    void setHidesWhenStopped(bool hides);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    Timer *m_timer;
    QColor m_color = Qt::white;
    int m_diameter;
    int m_step = 0;
    bool m_animating = false;
    bool m_hidesWhenStopped = false;
};

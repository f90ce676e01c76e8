/*
 * Draws a twelve-spoke indicator whose brightest spoke moves one place on each Timer tick. Each
 * tick advances m_step modulo twelve and repaints. startAnimating, stopAnimating, showEvent and
 * hideEvent all call updateTimer, the only place the timer is started or stopped. The timer
 * therefore runs only while the spinner is animating, visible, and TimedAnimation reports
 * animations enabled.
 */
#include "platform/ui/Spinner.h"

#include "platform/Timer.h"
#include "platform/ui/TimedAnimation.h"

#include <QPainter>

namespace {
constexpr int spokes = 12;
}

Spinner::Spinner(QWidget *parent, int diameter)
    : QWidget(parent)
    , m_timer(new Timer(80, false, this))
    , m_diameter(diameter)
{
    // The spinner never takes mouse events; they go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
    connect(m_timer, &Timer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Spinner::startAnimating()
{
    m_animating = true;
    if (m_hidesWhenStopped)
        show();
    // Showing the widget already leads to updateTimer through showEvent; this call covers a
    // spinner whose visibility did not change.
    updateTimer();
}

void Spinner::stopAnimating()
{
    m_animating = false;
    if (m_hidesWhenStopped)
        hide();
    updateTimer();
}

void Spinner::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (hides && !m_animating)
        hide();
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

// Only a visible, animating spinner keeps a timer armed: a hidden one must
// not keep the clock busy.
void Spinner::updateTimer()
{
    const bool turn = m_animating && isVisible() && TimedAnimation::enabled();
    // A running timer is left alone rather than started again.
    if (turn && !m_timer->isActive())
        m_timer->start();
    else if (!turn)
        m_timer->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = qMin(width(), height()) / 2.0;
    const qreal inner = outer * 0.45;
    // The pen never gets thinner than 2 points; at the default diameter of 37 it is 18.5 × 0.2 =
    // 3.7.
    const qreal thickness = qMax(2.0, outer * 0.2);
    for (int i = 0; i < spokes; ++i) {
        QColor color = m_color;
        // The spoke at m_step is brightest; the ones behind it fade out.
        const int behind = (m_step - i + spokes) % spokes;
        // The divisor is 14, not 12, so even the spoke furthest behind keeps some colour. At 2
        // behind, alpha is scaled by 1 − 2/14 ≈ 0.86; at 11 behind, by 1 − 11/14 ≈ 0.21.
        color.setAlphaF(m_color.alphaF() * (1.0 - behind / qreal(spokes + 2)));
        QPen pen(color, thickness, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / spokes);
        // Each spoke runs outward from 45% of the radius. It stops half a pen width short of the
        // edge so the round cap stays inside the widget.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        painter.restore();
    }
}

#include "platform/ui/ModalPanel.h"

#include "platform/ui/ScreenMetrics.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// The white card with rounded corners that holds the panel's content.
class Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = property("cornerRadius").isValid() ? property("cornerRadius").toReal() : 10.0;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, QColor(0xF7, 0xF7, 0xF7));
    }
};
} // namespace

ModalPanel::ModalPanel(QWidget *host)
    : QWidget(host)
    , m_host(host)
    , m_card(new Card(this))
{
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    } else {
        resize(ScreenMetrics::screenSize());
    }
    hide();
}

void ModalPanel::present()
{
    layoutCard();
    show();
    raise();
}

void ModalPanel::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    if (m_host)
        m_host->removeEventFilter(this);
    hide();
    deleteLater();
}

bool ModalPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    return QWidget::eventFilter(watched, event);
}

void ModalPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void ModalPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

// The dimmed layer keeps touches from the screens below.
void ModalPanel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ModalPanel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ModalPanel::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

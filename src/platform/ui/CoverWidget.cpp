/*
 * Covers its host and swallows pointer input. The constructor sizes the cover to the host and
 * filters the host's events so every resize is followed. The mouse and wheel handlers accept their
 * events, so these do not propagate up to the host beneath. releaseHost removes the filter.
 */
#include "platform/ui/CoverWidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

CoverWidget::CoverWidget(QWidget *host)
    : QWidget(host)
    , m_host(host)
{
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
}

void CoverWidget::releaseHost()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

bool CoverWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    return QWidget::eventFilter(watched, event);
}

void CoverWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void CoverWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void CoverWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void CoverWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void CoverWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

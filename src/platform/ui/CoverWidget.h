#pragma once

#include <QPointer>
#include <QWidget>

// A widget laid over the whole of its host: it follows the host's size and
// takes every touch meant for the host while it is shown (the base of the
// progress overlay and of the panels that wait for an answer).
class CoverWidget : public QWidget
{
    Q_OBJECT
public:
    // host null: a widget of its own, sized by the caller.
    explicit CoverWidget(QWidget *host);

    QWidget *host() const { return m_host; }

protected:
    // Stops following the host (the cover is leaving it).
    void releaseHost();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointer<QWidget> m_host;
};

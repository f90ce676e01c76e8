#pragma once

#include <QPointer>
#include <QWidget>

// The base of the panels that sit over the window until answered (alerts,
// action sheets, the picker sheet): a dimmed layer over the whole host that
// takes every touch, with a card on it. Nothing waits for the answer; the
// panel reports it through a callback and then removes itself.
class ModalPanel : public QWidget
{
    Q_OBJECT
public:
    // host null: the panel is a window of the phone screen's size.
    explicit ModalPanel(QWidget *host);

    QWidget *card() const { return m_card; }
    bool isDismissed() const { return m_dismissed; }

    void present();

protected:
    // Places the card within the panel's rectangle.
    virtual void layoutCard() = 0;
    // Hides the panel and destroys it from the event loop.
    void dismiss();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointer<QWidget> m_host;
    QWidget *m_card;
    bool m_dismissed = false;
};

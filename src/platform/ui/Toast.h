#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class Spinner;
class Timer;

// A small banner over a widget: a text, optionally with a spinner, at the top
// or the bottom of the widget. It slides in and removes itself 2.6 s after it
// was shown (on Timer); a new banner on the same widget replaces the old one.
// It lets touches through to the widget below.
class Toast : public QWidget
{
    Q_OBJECT
public:
    static constexpr int visibleMs = 2600;
    static constexpr int slideMs = 250;

    static Toast *showOn(QWidget *host, const QString &text, bool loading, bool bottom);
    // The banner on show over host, else null.
    static Toast *find(QWidget *host);

    QString text() const;
    bool isLoading() const { return m_loading; }
    bool isAtBottom() const { return m_bottom; }
    // Removes the banner now.
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Toast(QWidget *host, const QString &text, bool loading, bool bottom);
    QRect finalGeometry() const;

    QPointer<QWidget> m_host;
    QLabel *m_label;
    Spinner *m_spinner = nullptr;
    Timer *m_hideTimer;
    bool m_loading;
    bool m_bottom;
    bool m_dismissed = false;
};

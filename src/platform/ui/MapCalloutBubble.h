#pragma once

#include <QWidget>

class QLabel;

// The map's own callout: a white bubble with the selected annotation's title
// and subtitle, shown above its view when the view allows callouts.
class MapCalloutBubble : public QWidget
{
    Q_OBJECT
public:
    explicit MapCalloutBubble(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

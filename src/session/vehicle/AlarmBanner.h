#pragma once

#include "core/entities/Alarm.h"

#include <QWidget>

class QLabel;

// The in-app alarm banner: a white card with rounded corners holding the
// alarm's text in red, centred vertically on the screen that shows it. A tap
// on it reports tapped().
class AlarmBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 300;
    static constexpr int textWidth = 270;
    static constexpr int left = 10;
    static constexpr int inset = 5;
    static constexpr int cornerRadius = 5;

    // Laid out over parent, which must be set.
    AlarmBanner(const AlarmPtr &alarm, QWidget *parent);

    AlarmPtr alarm() const { return m_alarm; }
    QLabel *label() const { return m_label; }
    // "您的爱车：%@在%@发生以下报警信息：%@ 请关注" with the vehicle, the date and the content.
    static QString text(const Alarm &alarm);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AlarmPtr m_alarm;
    QLabel *m_label;
};

/*
 * The constructor builds the alarm banner. It puts the alarm's message in a word-wrapped label,
 * measures it at 270 points wide, then sizes the banner to it and centres it vertically over the
 * parent. paintEvent fills the white rounded card, and mouseReleaseEvent turns a release inside it
 * into tapped().
 */
#include "session/vehicle/AlarmBanner.h"

#include "platform/ui/SystemFont.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <limits>

AlarmBanner::AlarmBanner(const AlarmPtr &alarm, QWidget *parent)
    : QWidget(parent)
    , m_alarm(alarm)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("alarmView"));
    const QString shown = alarm ? text(*alarm) : QString();
    const QFont font = SystemFont::ofSize(14);
    m_label->setFont(font);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    m_label->setPalette(palette);
    m_label->setText(shown);
    // The banner takes the tap, not the label.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The height is left effectively unbounded, so the measured rectangle takes the full height of
    // the wrapped text.
    const QRect measured = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, std::numeric_limits<int>::max() / 2),
                                                           Qt::TextWordWrap | Qt::AlignLeft, shown);
    const int textHeight = measured.height();
    const int viewHeight = parent ? parent->height() : 0;
    // Adds 5 points above and below the text. With 51 points of text on a 480-point parent, the
    // banner sits at y = (480 − 51 − 10) / 2 = 209 and is 61 points high.
    setGeometry(left, (viewHeight - textHeight - 10) / 2, cardWidth, textHeight + 10);
    m_label->setGeometry(inset, inset, measured.width() + 12, textHeight);

    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The mask makes the area outside the rounded corners ignore touches and hides anything
    // painted there.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

QString AlarmBanner::text(const Alarm &alarm)
{
    return tr("您的爱车：%1在%2发生以下报警信息：%3 请关注")
        .arg(alarm.vehicle, alarm.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), alarm.content);
}

void AlarmBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void AlarmBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release still inside the banner counts, so a press dragged off it does not tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

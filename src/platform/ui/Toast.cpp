/*
 * Builds a dark rounded banner as a child of the host widget, with an elided plain-text label and
 * an optional spinner. showOn first dismisses the live banner found on the host. It sizes the new
 * one to the host's width less the margins, at the top or the bottom, and centres label and
 * spinner inside it. It then slides the banner in with TimedAnimation and starts the one-shot hide
 * timer. find walks the host's children newest first and skips dismissed banners. dismiss runs
 * once: it hides, unparents and schedules deletion, so a dismissed banner no longer counts.
 */
#include "platform/ui/Toast.h"

#include "platform/Timer.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int sideMargin = 20;
constexpr int edgeGap = 10;
constexpr int padding = 12;
constexpr int bannerHeight = 36;
constexpr int spinnerSize = 20;
} // namespace

Toast::Toast(QWidget *host, const QString &text, bool loading, bool bottom)
    : QWidget(host)
    , m_host(host)
    , m_label(new QLabel(this))
    , m_hideTimer(new Timer(visibleMs, true, this))
    , m_loading(loading)
    , m_bottom(bottom)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(SystemFont::ofSize(14));
    m_label->setAlignment(Qt::AlignCenter);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(pal);
    if (loading) {
        m_spinner = new Spinner(this, spinnerSize);
        m_spinner->startAnimating();
    }
    // This is the width left for text: the host's width less both margins and both paddings, and
    // with a spinner its size plus an 8-pixel gap. For a 375-wide host with a spinner that is
    // 375-40-24-28 = 283. At least 20 is kept, so a narrow host never yields a negative width.
    const int room = host->width() - 2 * sideMargin - 2 * padding - (loading ? spinnerSize + 8 : 0);
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideRight, qMax(20, room)));
    // The label shows the elided text, so the full text is stored apart; text() returns it.
    m_label->setProperty("fullText", text);
    connect(m_hideTimer, &Timer::timeout, this, &Toast::dismiss);
}

Toast *Toast::showOn(QWidget *host, const QString &text, bool loading, bool bottom)
{
    if (!host)
        return nullptr;
    if (Toast *old = find(host))
        old->dismiss();
    auto *toast = new Toast(host, text, loading, bottom);
    const QRect target = toast->finalGeometry();
    toast->setGeometry(target);
    const int textWidth = toast->m_label->fontMetrics().horizontalAdvance(toast->m_label->text());
    const int contentWidth = textWidth + (loading ? spinnerSize + 8 : 0);
    // Label and spinner are centred together as one block inside the banner.
    int x = (target.width() - contentWidth) / 2;
    if (toast->m_spinner) {
        toast->m_spinner->move(x, (bannerHeight - spinnerSize) / 2);
        x += spinnerSize + 8;
    }
    toast->m_label->setGeometry(x, 0, textWidth + 2, bannerHeight);
    toast->show();
    toast->raise();
    // Slides in from the edge it sits at.
    const int startY = bottom ? host->height() : -bannerHeight;
    // The step moves the banner only while it still exists.
    QPointer<Toast> guard(toast);
    TimedAnimation::run(toast, slideMs, [guard, target, startY](qreal p) {
        if (guard)
            guard->move(target.x(), qRound(startY + (target.y() - startY) * p));
    });
    toast->m_hideTimer->start();
    return toast;
}

Toast *Toast::find(QWidget *host)
{
    if (!host)
        return nullptr;
    const QObjectList &children = host->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *toast = qobject_cast<Toast *>(*it);
        if (toast && !toast->m_dismissed)
            return toast;
    }
    return nullptr;
}

QString Toast::text() const
{
    return m_label->property("fullText").toString();
}

QRect Toast::finalGeometry() const
{
    const int w = m_host->width() - 2 * sideMargin;
    const int y = m_bottom ? m_host->height() - bannerHeight - edgeGap : edgeGap;
    return QRect(sideMargin, y, w, bannerHeight);
}

void Toast::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_hideTimer->stop();
    hide();
    // Unparenting removes the banner from the host's children now rather than at deletion.
    setParent(nullptr);
    deleteLater();
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, QColor(0x22, 0x22, 0x22, 215));
}

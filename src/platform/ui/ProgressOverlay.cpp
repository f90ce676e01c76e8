/*
 * Draws a centred dark box holding a spinner and/or two text lines over a host widget; without a
 * host it uses the key window. A file-wide list keeps shown overlays in showing order. Showing one
 * hides the other visible overlays of its window, and hiding the one on screen brings back the
 * newest one set aside. Layout is redone on each change of mode, text or size. A timer allows a
 * delayed hide, which may also delete the overlay.
 */
#include "platform/ui/ProgressOverlay.h"

#include "platform/Timer.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <vector>

namespace {
// Every overlay shown and not hidden since, in the order they were shown.
std::vector<QPointer<ProgressOverlay>> &shownOverlays()
{
    static std::vector<QPointer<ProgressOverlay>> overlays;
    return overlays;
}

void forget(ProgressOverlay *overlay)
{
    auto &overlays = shownOverlays();
    // Also drops entries whose overlay has been destroyed, so the list holds no dead pointers.
    overlays.erase(std::remove_if(overlays.begin(), overlays.end(),
                                  [overlay](const QPointer<ProgressOverlay> &o) { return !o || o == overlay; }),
                   overlays.end());
}

// margin pads the box inside and keeps text clear of the overlay's edges, gap separates stacked
// parts, and minBox is the least width and height of the box.
constexpr int margin = 20;
constexpr int gap = 4;
constexpr int minBox = 60;

QLabel *makeLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    // Stays hidden until layoutBox() finds text for it.
    label->hide();
    return label;
}
} // namespace

ProgressOverlay::ProgressOverlay(QWidget *host)
    : CoverWidget(host ? host : KeyWindow::get())
    , m_spinner(new Spinner(this))
    , m_label(makeLabel(SystemFont::boldOfSize(16), this))
    , m_details(makeLabel(SystemFont::boldOfSize(12), this))
    , m_hideTimer(new Timer(0, true, this))
{
    // A delayed hide ends in the same path as an immediate one.
    connect(m_hideTimer, &Timer::timeout, this, [this] { hideOverlay(); });
    hide();
}

ProgressOverlay *ProgressOverlay::showOn(QWidget *host, const QString &text, Mode mode)
{
    auto *overlay = new ProgressOverlay(host);
    overlay->setMode(mode);
    overlay->setLabelText(text);
    overlay->showOverlay();
    return overlay;
}

ProgressOverlay *ProgressOverlay::find(QWidget *host)
{
    if (!host)
        return nullptr;
    const QObjectList &children = host->children();
    // Walks from the last child, so the overlay added to the host most recently wins.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto *overlay = qobject_cast<ProgressOverlay *>(*it))
            return overlay;
    }
    return nullptr;
}

bool ProgressOverlay::covers(const QWidget *widget)
{
    // Checks the widget and each of its ancestors for a direct overlay child that reports showing,
    // so an overlay on any enclosing widget counts.
    for (const QWidget *around = widget; around; around = around->parentWidget()) {
        for (const ProgressOverlay *overlay : around->findChildren<ProgressOverlay *>(Qt::FindDirectChildrenOnly)) {
            if (overlay->isShowing())
                return true;
        }
    }
    return false;
}

ProgressOverlay *ProgressOverlay::findOrCreate(QWidget *host)
{
    if (ProgressOverlay *overlay = find(host ? host : KeyWindow::get()))
        return overlay;
    return new ProgressOverlay(host);
}

void ProgressOverlay::setMode(Mode mode)
{
    m_mode = mode;
    layoutBox();
}

void ProgressOverlay::setLabelText(const QString &text)
{
    m_label->setText(text);
    layoutBox();
}

QString ProgressOverlay::labelText() const
{
    return m_label->text();
}

void ProgressOverlay::setDetailsText(const QString &text)
{
    m_details->setText(text);
    layoutBox();
}

QString ProgressOverlay::detailsText() const
{
    return m_details->text();
}

void ProgressOverlay::setDimBackground(bool dim)
{
    m_dim = dim;
    update();
}

void ProgressOverlay::showOverlay()
{
    m_hideTimer->stop();
    m_showing = true;
    m_givingWay = false;
    // Removing and then appending moves a re-shown overlay to the newest place in the list.
    forget(this);
    shownOverlays().push_back(this);
    if (host())
        setGeometry(host()->rect());
    layoutBox();
    standAlone();
    show();
    raise();
    if (m_mode == Mode::Spinner)
        m_spinner->startAnimating();
}

void ProgressOverlay::standAlone()
{
    QWidget *top = window();
    for (const QPointer<ProgressOverlay> &other : std::as_const(shownOverlays())) {
        // Overlays in other windows, or already hidden, are left alone. Those hidden here keep
        // m_showing and are marked as giving way.
        if (!other || other == this || other->window() != top || !other->isVisible())
            continue;
        other->m_givingWay = true;
        other->hide();
    }
}

void ProgressOverlay::restoreLatest(QWidget *top)
{
    const auto &overlays = shownOverlays();
    for (auto it = overlays.crbegin(); it != overlays.crend(); ++it) {
        ProgressOverlay *overlay = *it;
        if (!overlay || overlay->window() != top)
            continue;
        if (overlay->m_givingWay) {
            overlay->m_givingWay = false;
            overlay->show();
            overlay->raise();
        }
        // Stops at the window's newest overlay whether or not it was set aside, so only that one
        // can come back.
        return;
    }
}

void ProgressOverlay::hideOverlay()
{
    m_hideTimer->stop();
    const bool wasShowing = m_showing;
    // An overlay that was giving way was not visible, so hiding it must not bring another one
    // back.
    const bool wasOnScreen = wasShowing && !m_givingWay;
    QWidget *top = window();
    m_showing = false;
    m_givingWay = false;
    forget(this);
    m_spinner->stopAnimating();
    hide();
    if (wasOnScreen)
        restoreLatest(top);
    // Unparented at once so that find() and covers() on the host stop seeing it, then deleted from
    // the event loop.
    if (m_removeOnHide && parent()) {
        releaseHost();
        setParent(nullptr);
        deleteLater();
    }
    // Only the hide of a showing overlay emits, so repeated hides emit once.
    if (wasShowing)
        Q_EMIT wasHidden();
}

void ProgressOverlay::hideOverlay(int delayMs)
{
    // The spinner gives way to text, so the box shows its message alone until it goes. A negative
    // delay counts as zero.
    if (m_mode == Mode::Spinner)
        setMode(Mode::Text);
    m_hideTimer->start(qMax(0, delayMs));
}

QRect ProgressOverlay::boxRect() const
{
    const bool spin = m_mode == Mode::Spinner;
    const bool hasLabel = !m_label->text().isEmpty();
    const bool hasDetails = !m_details->text().isEmpty();
    // Example in Text mode on an overlay 320 wide: text wraps at 240, and a label measuring 100
    // wide gives w = max(60, 140) = 140, placed at x = 90.
    const int maxText = qMax(40, width() - 4 * margin);
    const QSize label = hasLabel
        ? m_label->fontMetrics().boundingRect(QRect(0, 0, maxText, 1000), Qt::TextWordWrap, m_label->text()).size()
        : QSize();
    const QSize details = hasDetails
        ? m_details->fontMetrics().boundingRect(QRect(0, 0, maxText, 1000), Qt::TextWordWrap, m_details->text()).size()
        : QSize();
    int w = qMax(spin ? m_spinner->width() : 0, qMax(label.width(), details.width()));
    int h = (spin ? m_spinner->height() : 0) + label.height() + details.height();
    const int parts = int(spin) + int(hasLabel) + int(hasDetails);
    h += qMax(0, parts - 1) * gap;
    w = qMax(minBox, w + 2 * margin);
    h = qMax(minBox, h + 2 * margin);
    if (spin)
        w = qMax(w, h); // a box with a spinner is at least square
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void ProgressOverlay::layoutBox()
{
    const QRect box = boxRect();
    const bool spin = m_mode == Mode::Spinner;
    const int maxText = box.width() - 2 * margin;
    int contentHeight = 0;
    // Heights come from each label's word-wrapped height at the box's inner width. The stack of
    // spinner, label and details is centred vertically in the box.
    const int labelH = m_label->text().isEmpty() ? 0 : m_label->heightForWidth(maxText);
    const int detailsH = m_details->text().isEmpty() ? 0 : m_details->heightForWidth(maxText);
    contentHeight = (spin ? m_spinner->height() : 0) + labelH + detailsH;
    const int parts = int(spin) + int(labelH > 0) + int(detailsH > 0);
    contentHeight += qMax(0, parts - 1) * gap;
    int y = box.top() + (box.height() - contentHeight) / 2;
    m_spinner->setVisible(spin);
    if (spin) {
        m_spinner->move(box.left() + (box.width() - m_spinner->width()) / 2, y);
        y += m_spinner->height() + gap;
    } else {
        // Leaving Spinner mode also stops the animation, not just hides the spinner.
        m_spinner->stopAnimating();
    }
    m_label->setVisible(labelH > 0);
    m_label->setGeometry(box.left() + margin, y, maxText, labelH);
    y += labelH + (labelH > 0 ? gap : 0);
    m_details->setVisible(detailsH > 0);
    m_details->setGeometry(box.left() + margin, y, maxText, detailsH);
    update();
}

void ProgressOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBox();
}

void ProgressOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dim) {
        // The dim runs from clear at the centre to mostly opaque black at two thirds of the longer
        // side, so the corners are darkest.
        QRadialGradient gradient(rect().center(), qMax(width(), height()) / 1.5);
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        gradient.setColorAt(1, QColor(0, 0, 0, 190));
        painter.fillRect(rect(), gradient);
    }
    QPainterPath box;
    // The box is painted here, from the same boxRect() that layoutBox() places the parts in.
    box.addRoundedRect(QRectF(boxRect()), 10, 10);
    painter.fillPath(box, QColor(0, 0, 0, 204));
}

/*
 * Builds the dimmed modal layer and its rounded card, makes one button per title, and turns a
 * press into a single answer, whether it comes by touch, key or press(). A press first checks that
 * the panel is still unanswered and that the index is in range. It then dismisses the panel, emits
 * finished and calls the callback, in that order, so the callback may present another panel.
 * Dismissal marks the panel answered, releases the host, hides it and schedules its deletion, so
 * any later press does nothing.
 */
#include "platform/ui/ModalPanel.h"

#include "platform/ui/DialogKeys.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ScreenMetrics.h"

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
        // The radius comes from a dynamic property named cornerRadius when one is set, and is 10
        // otherwise.
        const qreal radius = property("cornerRadius").isValid() ? property("cornerRadius").toReal() : 10.0;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, QColor(0xF7, 0xF7, 0xF7));
    }
};
} // namespace

ModalPanel::ModalPanel(QWidget *host)
    : CoverWidget(host)
    , m_card(new Card(this))
    , m_keys(DialogKeys::install(this, nullptr, nullptr))
{
    // Without a host the panel is a top-level window, so it must size itself; it stays hidden
    // until present().
    if (!host)
        resize(ScreenMetrics::screenSize());
    hide();
}

void ModalPanel::present()
{
    // The card is placed before showing so it appears already in place; raise lifts the panel
    // above siblings added after it.
    layoutCard();
    show();
    raise();
}

void ModalPanel::setButtons(const QStringList &titles, std::function<void(int)> onButton,
                            const std::function<QWidget *(int)> &parentFor)
{
    m_titles = titles;
    m_onButton = std::move(onButton);
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new ImageButton(titles.at(i), parentFor(i));
        // Each button captures its own index, which is what finished and the callback report.
        connect(button, &ImageButton::clicked, this, [this, i] { press(i); });
        m_buttons.append(button);
    }
}

void ModalPanel::setKeyButtons(int defaultIndex, int cancelIndex)
{
    // button() uses value(), so -1 or any index out of range gives null and leaves that key
    // without a button.
    m_keys->setDefaultButton(button(defaultIndex));
    m_keys->setCancelButton(button(cancelIndex));
}

ImageButton *ModalPanel::button(int index) const
{
    return m_buttons.value(index);
}

void ModalPanel::press(int index)
{
    if (m_dismissed || index < 0 || index >= m_titles.size())
        return;
    dismiss();
    Q_EMIT finished(index);
    if (m_onButton)
        m_onButton(index);
}

bool ModalPanel::press(const QString &buttonText)
{
    const int index = int(m_titles.indexOf(buttonText));
    if (index < 0)
        return false;
    press(index);
    return true;
}

void ModalPanel::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    releaseHost();
    hide();
    deleteLater();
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

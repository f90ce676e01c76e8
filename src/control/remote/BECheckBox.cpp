/*
 * Builds a picture button and, when there is a title, a label to its right, and turns each click
 * into a toggle or a radio choice before telling the delegate. Group members are held through
 * QPointer, so a destroyed one becomes null and is skipped. setIsChecked only swaps the picture
 * and never tells the delegate.
 */
#include "control/remote/BECheckBox.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QMouseEvent>

namespace {
// The largest title font; a title that does not fit is drawn smaller.
constexpr int titlePoints = 17;
// The floor of the shrinking loop: a title still too wide at this size stays at it.
constexpr int smallestPoints = 9;

void fitTitle(QLabel *label)
{
    // Tries each size downward and stops at the first that fits, e.g. a title measuring 150 at 17
    // points in a 120-wide label steps down until it measures 120 or less.
    for (int points = titlePoints; points >= smallestPoints; --points) {
        const QFont font = SystemFont::ofSize(points);
        label->setFont(font);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= label->width())
            return;
    }
}
} // namespace

BECheckBox::BECheckBox(const QRect &frame, const QString &offName, const QString &onName, const QString &title,
                       int offset, QWidget *parent)
    : QWidget(parent)
    , m_offName(offName)
    , m_onName(onName)
    , m_button(new ImageButton(this))
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    const QPixmap off = Images::pixmap(offName);
    // A missing off picture gives a zero size, so the title then starts at offset from the left
    // edge.
    const int imageWidth = off.isNull() ? 0 : int(off.deviceIndependentSize().width());
    const int imageHeight = off.isNull() ? 0 : int(off.deviceIndependentSize().height());
    m_button->setImage(offName);
    if (title.isEmpty()) {
        m_button->setGeometry(0, 0, frame.width(), frame.height());
    } else {
        // The picture sits at the left, centred in the box's height.
        m_button->setGeometry(0, (frame.height() - imageHeight) / 2, imageWidth, imageHeight);
        m_label = new QLabel(title, this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_label->setGeometry(offset + imageWidth, 0, frame.width() - imageWidth - offset, frame.height());
        fitTitle(m_label);
    }
    connect(m_button, &ImageButton::clicked, this, &BECheckBox::click);
}

QString BECheckBox::title() const
{
    return m_label ? m_label->text() : QString();
}

void BECheckBox::setIsChecked(bool checked)
{
    m_isChecked = checked;
    m_button->setImage(checked ? m_onName : m_offName);
}

void BECheckBox::setGroups(const QList<BECheckBox *> &groups)
{
    // Replaces the whole group rather than adding to it.
    m_groups.clear();
    for (BECheckBox *box : groups)
        m_groups.append(box);
}

void BECheckBox::click()
{
    if (m_groups.isEmpty()) {
        setIsChecked(!m_isChecked);
    } else if (!m_isChecked) {
        for (const QPointer<BECheckBox> &box : std::as_const(m_groups)) {
            if (box)
                box->setIsChecked(box == this);
        }
    }
    if (m_checkBoxDelegate)
        m_checkBoxDelegate->checkBoxClicked(this);
}

void BECheckBox::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from reaching the parent, so the release comes back to this
    // box.
    event->accept();
}

void BECheckBox::mouseReleaseEvent(QMouseEvent *event)
{
    // A touch of the title counts as one of the picture.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

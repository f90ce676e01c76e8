/*
 * Builds one row of the vehicle status screen as a widget holding a bold plain-text title label
 * and a grey, centred value label. configure() places both labels and sets the title, and
 * setStringValueString() replaces the value. Both labels are created with the row as parent, so Qt
 * deletes them with it.
 */
#include "control/status/VehicleStatusViewCell.h"

#include "map/CharWrapLabel.h"
#include "platform/ui/SystemFont.h"

namespace {
// Horizontal layout in pixels: the value starts 10 past the title's right edge (10 + 70 = 80).
constexpr int keyX = 10;
constexpr int keyWidth = 70;
constexpr int valueX = 90;
constexpr int valueWidth = 200;
constexpr int labelHeight = 43;
} // namespace

VehicleStatusViewCell::VehicleStatusViewCell(QWidget *parent)
    : QWidget(parent)
    , m_key(new QLabel(this))
    , m_value(new CharWrapLabel(this))
{
    setObjectName(QStringLiteral("VehicleStatusViewCell"));
    m_key->setTextFormat(Qt::PlainText);
    m_key->setFont(SystemFont::boldOfSize(15));
    m_key->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_value->setFont(SystemFont::ofSize(14));
    m_value->setAlignment(Qt::AlignCenter);
    QPalette palette = m_value->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    m_value->setPalette(palette);
    // A tap on a row selects nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QLabel *VehicleStatusViewCell::stringKey() const
{
    return m_key;
}

QLabel *VehicleStatusViewCell::stringValue() const
{
    return m_value;
}

void VehicleStatusViewCell::configure(const QString &title, int height)
{
    // A row taller than rowHeight gets labels addressRowHeight tall, otherwise 43. Example: height
    // 60 gives 60-high labels at top 0, while height 40 gives 43-high labels at top (40 - 43) / 2
    // = -1, because integer division truncates toward zero.
    const int labels = height > rowHeight ? addressRowHeight : labelHeight;
    const int top = (height - labels) / 2;
    m_key->setGeometry(keyX, top, keyWidth, labels);
    m_value->setGeometry(valueX, top, valueWidth, labels);
    m_key->setText(title);
}

void VehicleStatusViewCell::setStringValueString(const QString &text)
{
    m_value->setText(text);
    m_value->update();
}

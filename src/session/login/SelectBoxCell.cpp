/*
 * Lays out one drop-down row: a name label with a delete button at its right. It paints the row
 * grey while pressed, with a separator on its bottom pixel row, and turns a full left click on the
 * row into chosen(name). The delete button first removes the name from the login history and only
 * then posts the deleteUser notice, so observers that re-read the history no longer find the name.
 */
#include "session/login/SelectBoxCell.h"

#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/SystemFont.h"
#include "session/login/LoginHistory.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int deleteSize = 36;
} // namespace

SelectBoxCell::SelectBoxCell(QWidget *parent)
    : QWidget(parent)
    , m_userName(new QLabel(this))
    , m_deleteButton(new ImageButton(this))
{
    m_userName->setTextFormat(Qt::PlainText);
    m_userName->setFont(SystemFont::ofSize(16));
    m_deleteButton->setImage(QStringLiteral("select_delete.png"));
    m_deleteButton->setAccessibleName(tr("删除"));
    connect(m_deleteButton, &ImageButton::clicked, this, &SelectBoxCell::deleteUser);
    resize(263, rowHeight);
}

void SelectBoxCell::setUserNames(const QString &name)
{
    m_userName->setText(name);
}

QString SelectBoxCell::userNameText() const
{
    return m_userName->text();
}

void SelectBoxCell::deleteUser()
{
    LoginHistory::deleteUser(userNameText());
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::deleteUser));
}

void SelectBoxCell::resizeEvent(QResizeEvent *)
{
    // The label stops 4 px plus the 36 px button short of the right edge and one pixel above the
    // bottom, so the separator line stays uncovered.
    m_userName->setGeometry(15, 0, width() - 15 - deleteSize - 4, height() - 1);
    m_deleteButton->setGeometry(width() - deleteSize - 4, (height() - deleteSize) / 2, deleteSize, deleteSize);
}

void SelectBoxCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_pressed ? QColor(0xd9, 0xd9, 0xd9) : QColor(Qt::white));
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void SelectBoxCell::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void SelectBoxCell::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    // Only a left press that began on the row and a release still inside it choose the name;
    // dragging off the row cancels the choice.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT chosen(userNameText());
}

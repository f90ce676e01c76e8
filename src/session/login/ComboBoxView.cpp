/*
 * Builds the drop-down of remembered login names. initCompentWithFrame creates a hidden container,
 * and reloadData fills it with one SelectBoxCell per name, each cell's chosen signal calling
 * didSelectRowAtIndexPath with its row. show and hidden switch the container, the flag and the
 * pull-down button's picture together. Choosing a row closes the list, fills the fields from
 * LoginHistory, posts selectUserType and copies the entry's server address and label into the
 * settings. A mouse-transparent overlay draws the rounded border, and resizeEvent clips the widget
 * to the same rounded shape.
 */
#include "session/login/ComboBoxView.h"

#include "core/manager/SettingManager.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/ImageButton.h"
#include "session/login/SelectBoxCell.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int cornerRadius = 10;
const QColor borderColor(0x99, 0x99, 0x99);

// The grey rounded border, drawn over the rows.
class BorderOverlay : public QWidget
{
public:
    explicit BorderOverlay(QWidget *parent)
        : QWidget(parent)
    {
        // Clicks pass through the border to the rows beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(borderColor, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel stroke on pixel centres, inside the rounded mask.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
};
} // namespace

const QString ComboBoxView::pulldownClosedImage = QStringLiteral("user_select_1.png");
const QString ComboBoxView::pulldownOpenImage = QStringLiteral("user_select_2.png");

ComboBoxView::ComboBoxView(QWidget *parent)
    : QWidget(parent)
    , m_border(new BorderOverlay(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ComboBoxView::initCompentWithFrame(const QRect &rect)
{
    // A second call replaces the list; deleting the old container deletes its cells with it, as
    // they are its children.
    delete m_comboBoxTableView;
    m_comboBoxTableView = new QWidget(this);
    m_comboBoxTableView->setGeometry(0, 1, rect.width(), rect.height());
    m_comboBoxTableView->hide();
    // The new container was created after the border and would otherwise be stacked above it.
    m_border->raise();
    reloadData();
}

void ComboBoxView::setSelectContent(QLineEdit *field)
{
    m_selectContent = field;
}

void ComboBoxView::setPassTextField(QLineEdit *field)
{
    m_passTextField = field;
}

void ComboBoxView::setPulldownButton(ImageButton *button)
{
    m_pulldownButton = button;
}

void ComboBoxView::setComboBoxDatasource(const QStringList &names)
{
    m_comboBoxDatasource = names;
    // Before initCompentWithFrame there is no container, so the names are only stored until then.
    reloadData();
}

void ComboBoxView::reloadData()
{
    if (!m_comboBoxTableView)
        return;
    // Only direct children of the container are taken, so the old rows are deleted before the new
    // ones are made.
    qDeleteAll(cells());
    for (int row = 0; row < m_comboBoxDatasource.size(); ++row) {
        auto *cell = new SelectBoxCell(m_comboBoxTableView);
        // Rows stack downwards: row 2 starts at y = 2 × SelectBoxCell::rowHeight.
        cell->setGeometry(0, row * SelectBoxCell::rowHeight, m_comboBoxTableView->width(), SelectBoxCell::rowHeight);
        cell->setUserNames(m_comboBoxDatasource[row]);
        // The row is captured by value; a reload rebuilds the cells with fresh indices, and
        // out-of-range rows are ignored on selection.
        connect(cell, &SelectBoxCell::chosen, this, [this, row] { didSelectRowAtIndexPath(row); });
        cell->show();
    }
}

QList<SelectBoxCell *> ComboBoxView::cells() const
{
    if (!m_comboBoxTableView)
        return {};
    return m_comboBoxTableView->findChildren<SelectBoxCell *>(Qt::FindDirectChildrenOnly);
}

void ComboBoxView::show()
{
    if (m_comboBoxTableView)
        m_comboBoxTableView->show();
    m_showComboBox = true;
    // The button is held through QPointer, so a button that has been destroyed is skipped.
    if (m_pulldownButton)
        m_pulldownButton->setImage(pulldownOpenImage);
    update();
}

void ComboBoxView::hidden()
{
    if (m_comboBoxTableView)
        m_comboBoxTableView->hide();
    m_showComboBox = false;
    if (m_pulldownButton)
        m_pulldownButton->setImage(pulldownClosedImage);
    update();
}

void ComboBoxView::pulldownButtonWasClicked()
{
    if (m_showComboBox)
        hidden();
    else
        show();
}

void ComboBoxView::setContent(const QString &text)
{
    if (m_selectContent)
        m_selectContent->setText(text);
}

void ComboBoxView::didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= m_comboBoxDatasource.size())
        return;
    // The name is copied before the list is hidden and the fields change.
    const QString name = m_comboBoxDatasource[row];
    hidden();
    // The widget shrinks to zero size, so resizeEvent clears its mask.
    setGeometry(110, 129, 0, 0);

    setContent(name);
    if (m_passTextField)
        m_passTextField->setText(m_loginDic.password(name).value_or(QString()));
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::selectUserType));

    // A name without a readable entry leaves the server settings as they are.
    if (const auto entry = m_loginDic.entry(name)) {
        SettingManager &settings = SettingManager::sharedInstance();
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), entry->address);
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), entry->label);
        settings.save();
    }
}

void ComboBoxView::resizeEvent(QResizeEvent *)
{
    m_border->setGeometry(rect());
    // With a zero-sized widget, the mask is cleared instead of being built from an empty outline.
    if (width() <= 0 || height() <= 0) {
        clearMask();
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The rounded outline becomes a polygon region, so nothing is painted or clicked outside the
    // rounded corners.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

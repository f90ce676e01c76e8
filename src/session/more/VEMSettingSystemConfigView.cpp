/*
 * Lets the user pick one of two server groups and stores that group's label and base address in
 * the settings. viewDidLoad builds a title label, a select field that opens an action sheet, and
 * OK and cancel buttons. viewWillAppear loads the stored label and address into the field and
 * m_address. The sheet's answer changes only the field's text and m_address; nothing reaches the
 * settings until saveConfig writes both keys and saves. saveConfig and cancelConfig both end in
 * leave, and resizeEvent lays the widgets out in fixed rows, shrinking the title font to fit.
 */
#include "session/more/VEMSettingSystemConfigView.h"

#include "common/ColorExtension.h"
#include "common/NavigaTitleView.h"
#include "core/manager/SettingManager.h"
#include "core/util/Deployment.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QPainter>

namespace {
// These texts are shown on the field and stored as the setting's text. They are also the sheet's
// buttons in this order, so index 0 and index 1 in clickedButtonAtIndex match them.
const QString standardGroup = QStringLiteral("部标");
const QString otherGroup = QStringLiteral("C 组");

constexpr int sideMargin = 20;
constexpr int titleMinimumFont = 9;

// The smallest font size, down from size, at which text fits the label in at
// most two lines.
int fittingFontSize(const QLabel *label, const QString &text, int size)
{
    // The loop stops at titleMinimumFont without checking that size. If 15 already fits, 15 is
    // returned. If nothing fits down to 10, the loop drops to 9 and returns 9 even though the text
    // may still overflow.
    for (; size > titleMinimumFont; --size) {
        QFont font = label->font();
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        // The 10000 height leaves the wrap unbounded, so the rect reports the full wrapped height.
        // The width check catches a single word wider than the label.
        const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, text);
        if (needed.height() <= 2 * metrics.lineSpacing() && needed.width() <= label->width())
            break;
    }
    return size;
}

// The group button: a white field with the chosen group and a down arrow.
class SelectField : public ImageButton
{
public:
    explicit SelectField(QWidget *parent)
        : ImageButton(parent)
    {
        setBackgroundColor(Qt::white);
        setCornerRadius(6);
    }

protected:
    // The outline and arrow are drawn over the base button. The half-pixel inset puts the 1px
    // outline on pixel centres so it is not cut at the edges. For a 44px-high field, the arrow's
    // tip is at y 26 and 20px from the right edge, and its 12px-wide base is at y 18.
    void paintEvent(QPaintEvent *event) override
    {
        ImageButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ColorExtension::colorWithRGBHex(0x7BB5D7), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QPointF tip(width() - 20, height() / 2.0 + 4);
        const QPolygonF arrow { tip + QPointF(-6, -8), tip + QPointF(6, -8), tip };
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorExtension::colorWithRGBHex(0x0E74C1));
        painter.drawPolygon(arrow);
    }
};

ImageButton *makeButton(const QString &title, quint32 colour, QWidget *parent)
{
    auto *button = new ImageButton(title, parent);
    button->setBackgroundColor(ColorExtension::colorWithRGBHex(colour));
    button->setCornerRadius(6);
    button->setTitleColor(Qt::white);
    button->setFont(SystemFont::boldOfSize(16));
    return button;
}
} // namespace

VEMSettingSystemConfigView::VEMSettingSystemConfigView(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMSettingSystemConfigView"));
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

void VEMSettingSystemConfigView::viewDidLoad()
{
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false);

    m_titleLable = new QLabel(this);
    m_titleLable->setTextFormat(Qt::PlainText);
    m_titleLable->setWordWrap(true);
    m_titleLable->setAlignment(Qt::AlignCenter);
    QFont titleFont;
    titleFont.setFamilies({ QStringLiteral("Arial"), SystemFont::family() });
    titleFont.setPixelSize(15);
    m_titleLable->setFont(titleFont);
    m_titleLable->setText(QStringLiteral("请选择车辆所在服务器"));

    m_selectButton = new SelectField(this);
    connect(m_selectButton, &ImageButton::clicked, this, &VEMSettingSystemConfigView::selectConfig);
    m_selectButtonLabel = new QLabel(m_selectButton);
    m_selectButtonLabel->setTextFormat(Qt::PlainText);
    m_selectButtonLabel->setFont(SystemFont::ofSize(16));
    // Clicks on the text pass through to the SelectField, so they still open the sheet.
    m_selectButtonLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_okButton = makeButton(QStringLiteral("确定"), 0x009FE3, this);
    connect(m_okButton, &ImageButton::clicked, this, &VEMSettingSystemConfigView::saveConfig);
    m_cancelButton = makeButton(QStringLiteral("取消"), 0x8E9BA6, this);
    connect(m_cancelButton, &ImageButton::clicked, this, &VEMSettingSystemConfigView::cancelConfig);

    // A button of no size in place of the back button: the screen is left by OK or cancel only.
    auto *noBack = new ImageButton(QString());
    noBack->setBackgroundImage(QStringLiteral("back.png"));
    noBack->setTitleColor(Qt::white);
    noBack->setFont(SystemFont::ofSize(16));
    noBack->resize(0, 0);
    navigationItem()->setLeftBarButton(noBack);
    // With no way back, Escape is cancel, as on a dialog.
    setEscapeButton(m_cancelButton);

    // Lays out the new widgets at the current size; resizeEvent never reads its argument.
    resizeEvent(nullptr);
}

void VEMSettingSystemConfigView::viewWillAppear(bool)
{
    SettingManager &settings = SettingManager::sharedInstance();
    // The label exists only after viewDidLoad. Loading m_address here means that OK pressed
    // without a new choice writes the stored address back unchanged.
    if (m_selectButtonLabel)
        m_selectButtonLabel->setText(settings.getUpdateServerAddressText());
    m_address = settings.getUpdateServerAddress();
}

void VEMSettingSystemConfigView::selectConfig()
{
    // The sheet's buttons give indices 0 and 1 in the order listed. The QPointer reads null once
    // the sheet is destroyed.
    m_actionSheet
        = ActionSheet::showIn(nullptr, QStringLiteral("请选择车辆所在服务器"), QStringLiteral("取消"), QString(),
                              { standardGroup, otherGroup }, [this](int index) { clickedButtonAtIndex(index); });
}

void VEMSettingSystemConfigView::clickedButtonAtIndex(int buttonIndex)
{
    // Each group's base address is a deployment value.
    if (buttonIndex == 0) {
        m_selectButtonLabel->setText(standardGroup);
        m_address = Deployment::value(Deployment::StandardGroupAddress);
    } else if (buttonIndex == 1) {
        m_selectButtonLabel->setText(otherGroup);
        m_address = Deployment::value(Deployment::CGroupAddress);
    }
}

void VEMSettingSystemConfigView::saveConfig()
{
    SettingManager &settings = SettingManager::sharedInstance();
    // Both the address and the label text are written, so the next viewWillAppear shows the chosen
    // group's name. With no label, the text stored is an empty QString.
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), m_address);
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                             m_selectButtonLabel ? m_selectButtonLabel->text() : QString());
    settings.save();
    leave();
}

void VEMSettingSystemConfigView::cancelConfig()
{
    leave();
}

void VEMSettingSystemConfigView::leave()
{
    // Automatic login is turned off on both the OK and cancel paths before the pop. Without a
    // navigation controller, the setting still changes but the screen stays.
    SettingManager::sharedInstance().setShouldAutoLogin(false);
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(false);
}

void VEMSettingSystemConfigView::resizeEvent(QResizeEvent *)
{
    if (!m_titleLable)
        return;
    // For a width of 320, inner is 280. The title sits at (20, 30, 280×44) and the select field at
    // y 90. buttonWidth is (280 − 20) / 2 = 130, which puts OK at x 20 and cancel at x 170,
    // leaving a 20px gap.
    const int inner = width() - 2 * sideMargin;
    m_titleLable->setGeometry(sideMargin, 30, inner, 44);
    QFont font = m_titleLable->font();
    // The fit always restarts from 15, so the font can grow back when the screen gets wider.
    font.setPixelSize(fittingFontSize(m_titleLable, m_titleLable->text(), 15));
    m_titleLable->setFont(font);
    m_selectButton->setGeometry(sideMargin, 90, inner, 44);
    // The label is 44px narrower than the field, which keeps its text clear of the arrow drawn
    // 20px from the right edge.
    m_selectButtonLabel->setGeometry(12, 0, inner - 44, 44);
    const int buttonWidth = (inner - sideMargin) / 2;
    m_okButton->setGeometry(sideMargin, 160, buttonWidth, 40);
    m_cancelButton->setGeometry(width() - sideMargin - buttonWidth, 160, buttonWidth, 40);
}

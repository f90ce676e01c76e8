#include "control/password/CarPasswordScreen.h"

#include "common/BackButton.h"
#include "common/ColorExtension.h"
#include "common/CommUtility.h"
#include "common/NavigaTitleView.h"
#include "common/PatternBackground.h"
#include "control/ControlLogging.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/service/SynchronousOperation.h"
#include "platform/Background.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SystemFont.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

namespace {
constexpr int margin = 20;
constexpr int labelWidth = 70;
constexpr int fieldHeight = 40;

// Takes a text only when every character of it may be typed: the field's
// whole text is checked, which for typing and pasting is the same as
// checking the replacement (the rest was taken before).
class PasswordValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return CarPasswordScreen::acceptsReplacement(input) ? Acceptable : Invalid;
    }
};

QLineEdit *passwordField(QWidget *parent, const QString &placeholder)
{
    auto *field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setFont(SystemFont::ofSize(16));
    field->setValidator(new PasswordValidator(field));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #9DB8CF; border-radius: 5px; "
                                        "padding: 0 6px; color: black; }"));
    return field;
}

// The password of the vehicle's own login is remembered for the user name and
// server of the settings (the login history reads it from there too). A fleet
// user's session and remembered password are the fleet user's, which a
// vehicle's password change leaves alone.
bool isVehicleLogin()
{
    return AppMemoryData::sharedInstance().isSingleUser();
}

void rememberPassword(const QString &password)
{
    if (isVehicleLogin())
        SettingManager::sharedInstance().storePassword(password);
}

void setSessionPassword(const QString &password)
{
    if (isVehicleLogin())
        AppMemoryData::sharedInstance().setPassword(password);
}

QLabel *fieldLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemFont::boldOfSize(16));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}
} // namespace

CarPasswordScreen::CarPasswordScreen(QWidget *parent)
    : Screen(parent)
{
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

bool CarPasswordScreen::acceptsReplacement(const QString &replacement)
{
    return replacement.isEmpty() || replacement == QLatin1String("\n") || CommUtility::checkpassInput(replacement);
}

void CarPasswordScreen::viewDidLoad()
{
    m_vehicleNumberStr = m_carMsg.VehicleNO.toUpper();
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(SystemFont::boldOfSize(17));
    QPalette captionPalette = m_caption->palette();
    captionPalette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(0x0E74C1));
    m_caption->setPalette(captionPalette);
    m_caption->setText(QStringLiteral("当前车辆: %1").arg(m_vehicleNumberStr));

    m_oldLabel = fieldLabel(this, QStringLiteral("原密码:"));
    m_newLabel = fieldLabel(this, QStringLiteral("新密码:"));
    m_oldField = passwordField(this, QStringLiteral("请输入原密码"));
    m_newField = passwordField(this, QStringLiteral("至少6位字母或数字"));

    m_confirmButton = new ImageButton(QStringLiteral("确认修改"), this);
    m_confirmButton->setBackgroundImage(QStringLiteral("login_button.png"));
    m_confirmButton->setBackgroundImage(QStringLiteral("login_button_pressed.png"), ImageButton::State::Highlighted);
    m_confirmButton->setTitleColor(Qt::white);
    m_confirmButton->setFont(SystemFont::boldOfSize(18));
    connect(m_confirmButton, &ImageButton::clicked, this, [this] { confirm(); });

    // Escape presses this button through the navigation stack, as on every
    // pushed screen (and not while an overlay holds it).
    m_backButton = BackButton::make([this] { onBack(); });
    navigationItem()->setLeftBarButton(m_backButton);
    // A click on the form's background brings Return back to the form.
    setFocusPolicy(Qt::ClickFocus);
    resizeEvent(nullptr);
}

void CarPasswordScreen::onBack()
{
    NavigationController *navigation = navigationController();
    if (navigation && navigation->topViewController() == this)
        navigation->popViewControllerAnimated(true);
}

void CarPasswordScreen::onTapBg()
{
    if (m_oldField)
        m_oldField->clearFocus();
    if (m_newField)
        m_newField->clearFocus();
    setFocus(Qt::OtherFocusReason);
}

bool CarPasswordScreen::checkPasswords()
{
    if (!CommUtility::checkInput(m_oldField->text(), AppMemoryData::sharedInstance().password())) {
        m_modifyPassIsSucc = false;
        return false;
    }
    if (!CommUtility::checkPassword(m_newField->text())) {
        m_modifyPassIsSucc = false;
        return false;
    }
    return true;
}

void CarPasswordScreen::showConfirmation(std::function<void()> confirmed)
{
    // Only the answer to the confirmation shown last counts.
    auto answered = std::make_shared<QPointer<AlertView>>();
    QPointer<CarPasswordScreen> self(this);
    AlertView *alert = AlertPresenter::shared().show(
        QStringLiteral("温馨提示"), QStringLiteral("确定要修改车辆 '%1' 的资料吗？").arg(m_vehicleNumberStr),
        { QStringLiteral("取消"), QStringLiteral("确定") },
        [self, answered, confirmed = std::move(confirmed)](int index) {
            if (!self || index != 1 || !*answered || self->m_modifyPassAlert != *answered)
                return;
            confirmed();
        });
    *answered = alert;
    m_modifyPassAlert = alert;
}

CarPasswordScreen::~CarPasswordScreen()
{
    // Closed before the result had been shown: the session still learns it.
    if (m_pendingSessionPassword)
        setSessionPassword(*m_pendingSessionPassword);
}

void CarPasswordScreen::changePassword(QWidget *overlayHost)
{
    if (m_changeRunning)
        return;
    m_changeRunning = true;
    // Taken now: the session learns this password once the result has been shown.
    m_newPassword = m_newField->text();
    auto *overlay = new ProgressOverlay(overlayHost);
    overlay->setRemoveFromParentOnHide(true);
    overlay->setLabelText(QStringLiteral("修改密码..."));
    overlay->raise();
    overlay->showOverlay();

    const QString terminal = m_carMsg.TerminalID;
    const QString oldPassword = m_oldField->text();
    const QString newPassword = m_newPassword;
    QPointer<CarPasswordScreen> self(this);
    QPointer<ProgressOverlay> shown(overlay);
    // The answer is taken in even when the screen has been closed meanwhile:
    // a password changed on the service must also change where it is remembered.
    runInBackground(
        QCoreApplication::instance(),
        [terminal, oldPassword, newPassword] {
            return SynchronousOperation::sharedInstance().updateCarPassword(terminal, oldPassword, newPassword);
        },
        [self, shown, newPassword](bool ok) {
            qCInfo(lcControl) << "vehicle password change" << (ok ? "accepted" : "refused");
            if (self) {
                self->changeAnswered(ok, shown, newPassword);
                return;
            }
            if (ok) {
                rememberPassword(newPassword);
                setSessionPassword(newPassword);
            }
            if (shown)
                shown->hideOverlay();
        });
}

void CarPasswordScreen::changeAnswered(bool ok, ProgressOverlay *overlay, const QString &newPassword)
{
    m_modifyPassIsSucc = ok;
    if (ok) {
        rememberPassword(newPassword);
        m_pendingSessionPassword = newPassword;
        m_oldField->clear();
        m_newField->clear();
    }
    if (!overlay) {
        changeFinished();
        return;
    }
    overlay->setLabelText(ok ? QStringLiteral("修改密码成功") : QStringLiteral("修改密码失败"));
    connect(overlay, &ProgressOverlay::wasHidden, this, &CarPasswordScreen::changeFinished);
    overlay->hideOverlay(resultShownMs);
}

void CarPasswordScreen::changeFinished()
{
    if (!m_changeRunning)
        return;
    m_changeRunning = false;
    if (!m_modifyPassIsSucc)
        return;
    if (m_pendingSessionPassword) {
        setSessionPassword(*m_pendingSessionPassword);
        m_pendingSessionPassword.reset();
    }
    onBack();
}

// Return is the form's answer, 确认修改, from either field or from the form
// itself; in the old password with the new one still empty it moves on to
// the new one first.
void CarPasswordScreen::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) || !m_confirmButton) {
        Screen::keyPressEvent(event);
        return;
    }
    event->accept();
    // The change under way holds the form, as its overlay holds the touches.
    if (event->isAutoRepeat() || m_changeRunning)
        return;
    if (window()->focusWidget() == m_oldField && m_newField->text().isEmpty()) {
        m_newField->setFocus(Qt::TabFocusReason);
        return;
    }
    confirm();
}

// The form takes the keys when it comes up, so that Return answers it before
// anything has been clicked.
void CarPasswordScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    const QWidget *focus = window()->focusWidget();
    if (focus != this && !isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
}

void CarPasswordScreen::mousePressEvent(QMouseEvent *event)
{
    onTapBg();
    Screen::mousePressEvent(event);
}

void CarPasswordScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PatternBackground::paint(painter, rect());
}

void CarPasswordScreen::resizeEvent(QResizeEvent *)
{
    if (!m_caption)
        return;
    const int fieldWidth = width() - 2 * margin - labelWidth;
    m_caption->setGeometry(margin, 20, width() - 2 * margin, 30);
    m_oldLabel->setGeometry(margin, 70, labelWidth, fieldHeight);
    m_oldField->setGeometry(margin + labelWidth, 70, fieldWidth, fieldHeight);
    m_newLabel->setGeometry(margin, 125, labelWidth, fieldHeight);
    m_newField->setGeometry(margin + labelWidth, 125, fieldWidth, fieldHeight);
    m_confirmButton->setGeometry(margin, 195, width() - 2 * margin, 44);
}

/*
 * Runs the login screen. It builds a fixed-coordinate form over a background and cycles
 * advertisement pictures in the top strip. It fills the form from the remembered login history and
 * may log in by itself, then sends the name and password to the single-vehicle or fleet login
 * service and pushes the main screen the routes make from the answer. Call order matters:
 * viewDidLoad wires observers, keyboard notices and the picture timer; viewWillAppear re-reads the
 * history and waits for the secret store; whichever of the store callback and viewDidAppear comes
 * last starts the automatic login. Session state goes to AppMemoryData, SettingManager and
 * TerminalIDManager before the main screen is made.
 */
#include "session/login/VEMLogin.h"

#include "common/AlertExtension.h"
#include "common/CommUtility.h"
#include "core/entities/CarMsgEntity.h"
#include "core/entities/GroupMsgEntity.h"
#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/service/NetworkState.h"
#include "core/service/ServiceRequest.h"
#include "core/service/SynchronousOperation.h"
#include "core/util/Deployment.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/HttpClient.h"
#include "platform/SecretStore.h"
#include "platform/Timer.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/OnScreenKeyboard.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"
#include "session/login/ComboBoxView.h"
#include "session/login/PageControl.h"
#include "session/login/SelectBoxCell.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>

Q_LOGGING_CATEGORY(lcLogin, "quonda.session.login")

namespace {
// Images of the two mode boxes: the chosen mode shows boxOn and the other shows boxOff.
const QString boxOn = QStringLiteral("user_select_box_on.png");
const QString boxOff = QStringLiteral("user_select_box_off.png");
// Form geometry in panel coordinates. Both fields and the history drop-down share the left edge
// fieldX and the width fieldWidth, and the drop-down starts dropDownGap pixels below the name
// field.
constexpr int fieldX = 25;
constexpr int fieldWidth = 263;
constexpr int fieldHeight = 40;
constexpr int dropDownGap = 5;
// A leftward drag at least this long is a swipe.
constexpr int swipeDistance = 30;

// A text field whose return key carries a label for on-screen keyboards.
class LoginTextField : public QLineEdit
{
public:
    // Frameless and transparent, so the rounded background image that addField places under the
    // field shows through.
    LoginTextField(Qt::EnterKeyType enterKey, QWidget *parent)
        : QLineEdit(parent)
        , m_enterKey(enterKey)
    {
        setFrame(false);
        setFont(SystemFont::ofSize(16));
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #1f2d3d; }"));
        setAttribute(Qt::WA_MacShowFocusRect, false);
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        // The kind given at construction is what the keyboard shows on its return key; every other
        // query is left to QLineEdit.
        if (query == Qt::ImEnterKeyType)
            return int(m_enterKey);
        return QLineEdit::inputMethodQuery(query);
    }

private:
    Qt::EnterKeyType m_enterKey;
};

// The advertisement area: reports leftward swipes.
class SwipeArea : public QWidget
{
public:
    SwipeArea(std::function<void()> onSwipeLeft, QWidget *parent)
        : QWidget(parent)
        , m_onSwipeLeft(std::move(onSwipeLeft))
    { }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Any press records its point, but only a left press arms the swipe check on release.
        m_pressAt = event->position().toPoint();
        m_pressed = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!std::exchange(m_pressed, false))
            return;
        const QPoint moved = event->position().toPoint() - m_pressAt;
        // Example: a drag of (-40, 20) is a swipe; (-40, 50) is not, because it is more vertical
        // than horizontal; (-20, 0) is too short.
        if (moved.x() <= -swipeDistance && qAbs(moved.y()) < qAbs(moved.x()))
            m_onSwipeLeft();
    }

private:
    std::function<void()> m_onSwipeLeft;
    QPoint m_pressAt;
    bool m_pressed = false;
};

// A flat button with a text only (the links of the form).
ImageButton *textButton(const QString &title, const QColor &color, int fontSize, QWidget *parent)
{
    auto *button = new ImageButton(title, parent);
    button->setTitleColor(color);
    button->setFont(SystemFont::ofSize(fontSize));
    return button;
}

// A field on its rounded white background with an icon at its left.
LoginTextField *addField(QWidget *panel, int y, const QString &icon, Qt::EnterKeyType enterKey, int rightInset)
{
    // The background and the field are siblings on the panel, and the field is created later so it
    // lies on top. The icon sits 10 px inside the background's left edge. The field starts 36 px
    // in and ends rightInset before the right edge: the name field is 263 − 36 − 40 = 187 px wide,
    // leaving room for the pulldown button.
    auto *background = new ImageView(QStringLiteral("login_input_bg.png"), panel);
    background->setGeometry(fieldX, y, fieldWidth, fieldHeight);
    auto *iconView = new ImageView(icon, background);
    iconView->setGeometry(10, 10, 20, 20);
    auto *field = new LoginTextField(enterKey, panel);
    field->setGeometry(fieldX + 36, y, fieldWidth - 36 - rightInset, fieldHeight);
    return field;
}
} // namespace

VEMLogin::VEMLogin(QWidget *parent)
    : Screen(parent)
    , m_routes(LoginRoutes::applicationRoutes())
{
    setObjectName(QStringLiteral("VEMLogin"));
    setTitle(tr("Quonda北斗"));
    // The screen itself holds the focus until a field is tapped.
    setFocusPolicy(Qt::ClickFocus);
    buildView();
}

VEMLogin::~VEMLogin()
{
    // Drops the keyboard connection made in viewDidLoad.
    removeKeyBoardNotification();
}

ImageView *VEMLogin::adImageView() const
{
    return m_adImageView;
}

ComboBoxView *VEMLogin::comboBox() const
{
    return m_comboBox;
}

int VEMLogin::formRestY() const
{
    // The panel's y while no on-screen keyboard is up. userNameFieldBottom uses it to place the
    // drop-down in screen coordinates.
    return 168;
}

int VEMLogin::keyboardShift() const
{
    // The form moves by 11% of the screen height: qRound(62.48) = 62 px on a 568 px screen and 53
    // px on a 480 px screen.
    return qRound(ScreenMetrics::screenSize().height() * 0.11);
}

void VEMLogin::buildView()
{
    // One layout fits both screens: the short one loses only blank space
    // above the footer (an open five-name drop-down still ends above 480).
    const QSize screen = ScreenMetrics::screenSize();
    resize(screen);

    m_background = new ImageView(QStringLiteral("login_bg.png"), this);
    m_background->setGeometry(0, 0, screen.width(), screen.height());

    // Created after the background image and before every other widget, so it lies under all of
    // them and only receives taps on empty parts of the screen, which drop the focus from both
    // fields.
    m_backgroundButton = new QPushButton(this);
    m_backgroundButton->setFlat(true);
    m_backgroundButton->setFocusPolicy(Qt::NoFocus);
    m_backgroundButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    m_backgroundButton->setGeometry(0, 0, screen.width(), screen.height());
    connect(m_backgroundButton, &QPushButton::clicked, this, &VEMLogin::onBackgroundTap);

    const int adHeight = 160;
    // A leftward swipe shows the next picture with the shorter slide.
    m_adArea = new SwipeArea([this] { showImageChange(true); }, this);
    m_adArea->setGeometry(0, 0, screen.width(), adHeight);
    // A child of the advertisement strip near its bottom edge. It ignores the mouse, so drags over
    // the dots still reach the swipe area.
    m_pageControl = new PageControl(m_adArea);
    m_pageControl->setGeometry(0, adHeight - 18, screen.width(), 14);

    // Every form control is a child of this panel, so the keyboard slide moves the whole form as
    // one widget.
    m_formPanel = new QWidget(this);
    m_formPanel->setGeometry(0, formRestY(), screen.width(), 260);

    m_singleBox = new ImageButton(m_formPanel);
    m_singleBox->setGeometry(46, 10, 22, 22);
    m_singleButton = textButton(tr("单车登录"), QColor(0x1f, 0x2d, 0x3d), 15, m_formPanel);
    m_singleButton->setGeometry(70, 6, 84, 30);
    m_groupBox = new ImageButton(m_formPanel);
    m_groupBox->setGeometry(176, 10, 22, 22);
    m_groupButton = textButton(tr("车队登录"), QColor(0x1f, 0x2d, 0x3d), 15, m_formPanel);
    m_groupButton->setGeometry(200, 6, 84, 30);
    // The box and its label both pick the mode.
    for (ImageButton *button : { m_singleBox, m_singleButton })
        connect(button, &ImageButton::clicked, this, &VEMLogin::selectSingleUser);
    for (ImageButton *button : { m_groupBox, m_groupButton })
        connect(button, &ImageButton::clicked, this, &VEMLogin::selectGroupUser);

    // The Next key moves on to the password field (returnPressed is wired to next in viewDidLoad).
    // The 40 px right inset leaves room for the pulldown button at x 252.
    m_userNameField = addField(m_formPanel, 44, QStringLiteral("login_user_icon.png"), Qt::EnterKeyNext, 40);
    m_userNameField->setPlaceholderText(tr("车牌号/用户名"));
    m_pulldownButton = new ImageButton(m_formPanel);
    m_pulldownButton->setImage(ComboBoxView::pulldownClosedImage);
    m_pulldownButton->setGeometry(fieldX + fieldWidth - 36, 48, 32, 32);
    connect(m_pulldownButton, &ImageButton::clicked, this, &VEMLogin::selectUser);

    // The Go key starts a login (returnPressed is wired to onLogin).
    m_passwordField = addField(m_formPanel, 92, QStringLiteral("login_lock_icon.png"), Qt::EnterKeyGo, 8);
    m_passwordField->setPlaceholderText(tr("密码"));
    m_passwordField->setEchoMode(QLineEdit::Password);

    m_rememberSwitch = new QCheckBox(tr("记住密码"), m_formPanel);
    m_rememberSwitch->setFont(SystemFont::ofSize(14));
    m_rememberSwitch->setFocusPolicy(Qt::NoFocus);
    m_rememberSwitch->setGeometry(fieldX, 140, 120, 24);
    m_settingButton = textButton(tr("系统设置"), QColor(0x1c, 0x66, 0xbd), 14, m_formPanel);
    m_settingButton->setGeometry(fieldX + fieldWidth - 80, 140, 80, 24);
    connect(m_settingButton, &ImageButton::clicked, this, &VEMLogin::onSetting);

    m_loginButton = new ImageButton(tr("登  录"), m_formPanel);
    m_loginButton->setBackgroundImage(QStringLiteral("login_button.png"));
    m_loginButton->setBackgroundImage(QStringLiteral("login_button_pressed.png"), ImageButton::State::Highlighted);
    m_loginButton->setFont(SystemFont::boldOfSize(18));
    m_loginButton->setGeometry(fieldX, 174, fieldWidth, 42);
    connect(m_loginButton, &ImageButton::clicked, this, &VEMLogin::onLogin);

    m_webButton = textButton(tr("访问手机网站"), QColor(0x1c, 0x66, 0xbd), 13, m_formPanel);
    m_webButton->setGeometry(fieldX, 226, fieldWidth, 24);
    connect(m_webButton, &ImageButton::clicked, this, &VEMLogin::onOpenWebUrl);

    m_footerLabel = new QLabel(tr("Quonda北斗 车辆定位监控平台"), this);
    m_footerLabel->setAlignment(Qt::AlignCenter);
    m_footerLabel->setFont(SystemFont::ofSize(11));
    m_footerLabel->setStyleSheet(QStringLiteral("color: #6b7c8f;"));
    m_footerLabel->setGeometry(0, screen.height() - 26, screen.width(), 20);

    // Each timeout moves to the next picture with the timer's slide length; the timer starts in
    // viewDidLoad.
    m_timer = new Timer(adIntervalMs, false, this);
    connect(m_timer, &Timer::timeout, this, [this] { showImageChange(false); });
}

void VEMLogin::viewDidLoad()
{
    // The slot of the advertisement shown, below the page indicator.
    m_curImageNum = 0;
    // The first picture view is made here and not in buildView; each showImageChange replaces it
    // with a new view under the dots.
    m_adImageView = new ImageView(m_adArea);
    m_adImageView->setObjectName(QStringLiteral("adImageView"));
    m_adImageView->setGeometry(m_adArea->rect());
    m_adImageView->stackUnder(m_pageControl);
    m_adImageView->show();

    // Gives the server group a default only when none has been recorded yet.
    initSettingConfig();

    // Each load starts in single-vehicle mode with remembering and automatic login on;
    // viewWillAppear turns automatic login off when the history is empty.
    m_isSingleUser = true;
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setIsSavePass(true);
    memory.setIsSingleUser(true);
    TerminalIDManager::sharedInstance().setIsSingleUser(true);
    SettingManager::sharedInstance().setShouldAutoLogin(true);

    connect(m_userNameField, &QLineEdit::returnPressed, this, &VEMLogin::next);
    connect(m_passwordField, &QLineEdit::returnPressed, this, &VEMLogin::onLogin);
    navigationItem()->setBackButtonTitle(QString());

    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_selectUserTypeObserver = center.addObserver(this, QLatin1String(NotificationNames::selectUserType),
                                                  [this](const Notification &) { selectUserType(); });
    // deleteUser is posted by a drop-down row after it has removed its name from the history, so
    // the list is rebuilt from a fresh read.
    m_deleteUserObserver = center.addObserver(this, QLatin1String(NotificationNames::deleteUser),
                                              [this](const Notification &) { refreshSelectUserData(); });
    m_alarmObserver = center.addObserver(this, QLatin1String(NotificationNames::goAlarmDetailView),
                                         [this](const Notification &) { goAlarmDetailView(); });
    addKeyBoardNotification();

    // One picture is shown at once rather than after the first interval. The bundled pictures are
    // used until more than two have downloaded.
    getAdImages();
    m_timer->start();
    showImageChange(false);
}

void VEMLogin::viewWillAppear(bool animated)
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    SettingManager &settings = SettingManager::sharedInstance();
    // The screen takes the focus only when neither field holds it, so a field being edited keeps
    // its keyboard.
    if (!m_userNameField->hasFocus() && !m_passwordField->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_rememberSwitch->setChecked(memory.isSavePass());
    // Memory in fleet mode leaves the boxes as they are; fillFormFromHistory may still change the
    // mode below.
    if (memory.isSingleUser())
        initSelectSingle();
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);

    // Read again on each appearance, so names saved or deleted since the last one are offered.
    m_history = LoginHistory::read();
    if (m_history.isEmpty())
        settings.setShouldAutoLogin(false);
    // Without automatic login or a pending alarm, the form is not filled and the fields keep
    // whatever they hold.
    if (!settings.shouldAutoLogin() && !memory.pushAlarm())
        return;

    // The passwords are read from the secret store once at start-up; the
    // form (and the automatic login after it) waits until they are there.
    m_waitingForStore = true;
    // Each appearance gets a new number, so a store callback left over from an earlier appearance
    // finds a newer number and does nothing.
    const quint64 generation = ++m_fillGeneration;
    SecretStore &store = SettingManager::secretStore();
    store.load();
    // The flag handed to the callback is not read: the form is filled either way, and where the
    // store has no password fillFormFromHistory leaves the fields alone.
    store.whenReady(this, secretStoreWaitMs, [this, generation](bool) {
        if (generation != m_fillGeneration)
            return;
        m_waitingForStore = false;
        fillFormFromHistory();
        // If the screen has not appeared yet, viewDidAppear starts the login once it does.
        if (m_appeared)
            loginAutomatically();
    });
}

void VEMLogin::viewDidAppear(bool)
{
    m_appeared = true;
    // While the store is still loading, the callback above starts the login instead.
    if (!m_waitingForStore)
        loginAutomatically();
}

void VEMLogin::viewDidDisappear(bool)
{
    m_appeared = false;
    // The switch state is kept in memory and read back by the next viewWillAppear.
    AppMemoryData::sharedInstance().setIsSavePass(m_rememberSwitch->isChecked());
}

void VEMLogin::loginAutomatically()
{
    // A name typed or picked without its password (none outlives a run
    // without a secret service) is the user's to send: sent by itself, it
    // would fail a login nobody asked for.
    if (!m_userNameField->text().isEmpty() && SettingManager::sharedInstance().shouldAutoLogin()
        && formHoldsRememberedLogin())
        onLogin();
}

bool VEMLogin::formHoldsRememberedLogin() const
{
    // Names are compared without regard to case: a field holding "ABC1" matches a remembered
    // "abc1". The password must be equal exactly.
    const QString name = m_userNameField->text().toLower();
    for (const QString &remembered : m_history.names()) {
        if (remembered.toLower() != name)
            continue;
        const std::optional<QString> password = m_history.password(remembered);
        if (password && *password == m_passwordField->text())
            return true;
    }
    return false;
}

void VEMLogin::fillFormFromHistory()
{
    // Only the newest name is used. An empty history leaves the form and the settings untouched.
    const QString name = m_history.newestName();
    if (name.isEmpty())
        return;
    SettingManager &settings = SettingManager::sharedInstance();
    std::optional<QString> password;
    bool singleUser = true;
    // The entry's server address and label go into the settings, so the login that may follow goes
    // to the server the entry was saved against. This happens even when no password is found.
    if (const auto entry = m_history.entry(name)) {
        password = m_history.password(name);
        singleUser = entry->mode() == 0;
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), entry->address);
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), entry->label);
    }
    settings.save();
    // Without a password, the fields and the mode are left as they were.
    if (!password)
        return;
    m_userNameField->setText(name.toLower());
    m_passwordField->setText(*password);
    AppMemoryData::sharedInstance().setIsSingleUser(singleUser);
    m_isSingleUser = singleUser;
    TerminalIDManager::sharedInstance().setIsSingleUser(singleUser);
    // The mode is set directly here, as applyMode does, and is also passed on to
    // TerminalIDManager.
    m_singleBox->setImage(singleUser ? boxOn : boxOff);
    m_groupBox->setImage(singleUser ? boxOff : boxOn);
}

void VEMLogin::initSettingConfig()
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // Only a null text counts as unset; an empty text set earlier is kept.
    if (!memory.settingConfigText().isNull())
        return;
    memory.setSettingConfigText(SettingManager::standardGroupText());
    memory.setSettingConfigAddress(Deployment::value(Deployment::StandardGroupAddress));
}

void VEMLogin::next()
{
    m_passwordField->setFocus();
}

void VEMLogin::onBackgroundTap()
{
    // Dropping the focus from both fields lets the on-screen keyboard close.
    for (QLineEdit *field : { m_userNameField, m_passwordField })
        field->clearFocus();
}

void VEMLogin::applyMode(bool singleUser)
{
    // The boxes, the shared flag and m_isSingleUser change here; onLogin reads m_isSingleUser to
    // pick the service. TerminalIDManager is left as it is.
    m_singleBox->setImage(singleUser ? boxOn : boxOff);
    m_groupBox->setImage(singleUser ? boxOff : boxOn);
    AppMemoryData::sharedInstance().setIsSingleUser(singleUser);
    m_isSingleUser = singleUser;
}

void VEMLogin::selectSingleUser()
{
    applyMode(true);
}

void VEMLogin::selectGroupUser()
{
    applyMode(false);
}

void VEMLogin::initSelectSingle()
{
    selectSingleUser();
}

void VEMLogin::onSwitchUserType(int segment)
{
    // Segment 0 makes m_isSingleUser false and any other segment makes it true; the same value
    // goes to TerminalIDManager.
    m_isSingleUser = segment != 0;
    TerminalIDManager::sharedInstance().setIsSingleUser(m_isSingleUser);
}

void VEMLogin::push(Screen *screen)
{
    NavigationController *navigation = navigationController();
    // Without a navigation stack nothing will take the new screen, so it is deleted here.
    if (!navigation) {
        qCWarning(lcLogin) << "login screen outside a navigation stack; nothing opened";
        delete screen;
        return;
    }
    navigation->pushViewController(screen, true);
}

void VEMLogin::pushSessionScreen(Screen *screen)
{
    // Its 返回 logs out: a stray Escape must not end the session.
    if (screen)
        screen->setBackEndsSession(true);
    push(screen);
}

void VEMLogin::onSetting()
{
    push(m_routes.makeSettingSystemConfig());
}

void VEMLogin::onOpenWebUrl()
{
    // The login screen hides the navigation bar, so it is shown again for the web and alarm
    // screens.
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, true);
    push(m_routes.makeWebView());
}

void VEMLogin::goAlarmDetailView()
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    const AlarmPtr alarm = memory.pushAlarm();
    // Nothing happens when no alarm is pending.
    if (!alarm)
        return;
    Screen *detail = m_routes.makeAlarmDetail(alarm);
    // Cleared after the screen is made and before it is pushed, so a later viewWillAppear no
    // longer finds a pending alarm.
    memory.setPushAlarm(nullptr);
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, true);
    push(detail);
}

// Login.

void VEMLogin::onLogin()
{
    // One attempt at a time: its calls and their answers belong together.
    if (m_loginRunning)
        return;
    // Without a network the attempt ends silently, with no alert.
    if (!NetworkState::isNetworkEnabled())
        return;
    m_userNameField->clearFocus();
    m_passwordField->clearFocus();
    // The name is lower-cased and the password taken as typed. Both reach shared memory before the
    // empty-name check, so a rejected attempt still records them.
    m_username = m_userNameField->text().toLower();
    m_password = m_passwordField->text();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setUserName(m_username);
    memory.setPassword(m_password);
    if (m_username.isEmpty()) {
        AlertExtension::alertMessage(tr("用户名不能为空!"));
        return;
    }
    // The retry counter restarts only for an attempt the user or the automatic login starts;
    // retries from handleFailure come in through doSingleUserLogin or doGroupUserLogin.
    if (m_isSingleUser) {
        m_singleUserCalls = 0;
        doSingleUserLogin();
    } else {
        m_groupUserCalls = 0;
        doGroupUserLogin();
    }
}

void VEMLogin::doSingleUserLogin()
{
    runLoginCall(m_singleUserCalls, &SynchronousOperation::singleVehicleLoginWithVehicleNumber,
                 &VEMLogin::singleUserAnswered);
}

void VEMLogin::doGroupUserLogin()
{
    runLoginCall(m_groupUserCalls, &SynchronousOperation::groupLoginWithGroupName, &VEMLogin::groupUserAnswered);
}

void VEMLogin::runLoginCall(int &calls, ServiceLogin login, void (VEMLogin::*answered)(const LoginAnswer &))
{
    // The counter passed by reference counts the calls of this attempt, and handleFailure compares
    // it with maxLoginCalls.
    ++calls;
    m_loginRunning = true;
    // The work function captures copies of the name and password and a pointer to a member
    // function, not the screen; the answer function runs the handler on this screen.
    const QString name = m_username;
    const QString password = m_password;
    ProgressOverlay::showOn(this, tr("登陆中..."))
        ->showWhileExecuting(
            [login, name, password] {
                LoginAnswer answer;
                // The service fills the error through the pointer; a missing record together with
                // an unset error means the server turned the login down.
                answer.record = (SynchronousOperation::sharedInstance().*login)(name, password, &answer.error);
                return answer;
            },
            [this, answered](const LoginAnswer &answer) {
                // Cleared before the handler runs, so once it returns a new attempt is accepted. A
                // retry the handler starts sets the flag again.
                m_loginRunning = false;
                (this->*answered)(answer);
            });
}

bool VEMLogin::handleFailure(const LoginAnswer &answer, int &calls, void (VEMLogin::*again)())
{
    // Returns false only when there is a record, so the caller goes on; every failure is handled
    // here and returns true.
    if (answer.record)
        return false;
    // A refusal without an error is not retried: it tells the user to check the server group, user
    // group, name and password.
    if (!answer.error.isSet()) {
        CommUtility::alert(tr("温馨提示"), tr("请检查系统设置组别，用户组别，用户名及密码错误!"));
        return true;
    }
    // An error is taken for a network failure and the call is repeated. Example with a limit of 3:
    // the calls numbered 1 and 2 retry, and the third one shows the timeout alert.
    if (calls < maxLoginCalls) {
        (this->*again)();
        return true;
    }
    // Reset so the next user-started attempt gets the full number of calls.
    calls = 0;
    CommUtility::alert(tr("温馨提示"), tr("网络超时!"));
    return true;
}

void VEMLogin::singleUserAnswered(const LoginAnswer &answer)
{
    if (handleFailure(answer, m_singleUserCalls, &VEMLogin::doSingleUserLogin))
        return;
    const QJsonObject &record = *answer.record;
    // The service writes the flag as a text; a JSON false means the same.
    const QJsonValue available = record.value(QLatin1String("Available"));
    // "False" and "FALSE" both match after lower-casing. A missing key is neither a string nor a
    // bool, so the vehicle counts as enabled.
    if ((available.isString() && available.toString().toLower() == QLatin1String("false"))
        || (available.isBool() && !available.toBool())) {
        CommUtility::alert(tr("温馨提示"), tr("%1已被禁用").arg(m_username));
        return;
    }
    const CarMsgEntity car = CarMsgEntity::initWithDictionary(record.toVariantMap());
    // The terminal ID must pass the phone-number check before any session state is written.
    if (!CommUtility::checkPhoneNumInput(car.TerminalID)) {
        CommUtility::alert(tr("温馨提示"), tr("手机号不正确，无法登陆!"));
        return;
    }

    // The session is recorded before the main screen exists, so that it
    // finds the alarm archive listening and the logged-in vehicle set.
    SettingManager &settings = SettingManager::sharedInstance();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // The remember switch controls both the automatic login and whether the login enters the
    // history.
    const bool remember = m_rememberSwitch->isChecked();
    settings.storeUserName(m_username, m_password);
    settings.setGroupUserLogin(false);
    settings.setShouldAutoLogin(remember);
    // The terminal ID and the vehicle number are stored in upper case whatever case the service
    // used.
    settings.setCurTerminalID(car.TerminalID.toUpper());
    memory.setCurrentVehicle(car.VehicleNO.toUpper());
    if (remember)
        saveLoginInfo(m_username, m_password, QStringLiteral("0"));
    // Called only for the creation the comment above relies on; its result is not used.
    AlarmManager::globalAlarmManager();
    memory.setLoginUser(m_username);
    // The answer already tells whether alarm pushes are bound to this phone:
    // taken now, a bound phone acts on the alarms of the link's first reports
    // instead of dropping them until the More tab checks the binding again.
    TerminalIDManager::sharedInstance().setIsBind(
        TerminalIDManager::isPhoneBound(car.PhoneId, memory.deviceTokenString()));
    CommUtility::hiddenKeyBoard();

    // The main screen is made before the fields are cleared; the cleared form is what the user
    // sees on coming back from the session.
    Screen *main = m_routes.makeSingleUserMain(car);
    clearFields();
    pushSessionScreen(main);
}

void VEMLogin::groupUserAnswered(const LoginAnswer &answer)
{
    if (handleFailure(answer, m_groupUserCalls, &VEMLogin::doGroupUserLogin))
        return;
    const GroupMsgEntity group = GroupMsgEntity::initWithDictionary(answer.record->toVariantMap());
    // A missing vehicle list counts as zero vehicles and gets the no-vehicles alert below.
    const qsizetype vehicles = group.CarMsgs ? group.CarMsgs->size() : 0;
    // Too many vehicles stop the login before any session state is written.
    if (vehicles > maxFleetVehicles) {
        CommUtility::alert(tr("温馨提示"), tr("当前帐户下车辆信息超过100辆,请使用pc客户端或登陆个人用户查询!"));
        return;
    }
    if (vehicles == 0) {
        CommUtility::alert(tr("温馨提示"), tr("当前账户下没有车辆信息"));
        return;
    }

    SettingManager &settings = SettingManager::sharedInstance();
    const bool remember = m_rememberSwitch->isChecked();
    settings.storeUserName(m_username, m_password);
    settings.setGroupUserLogin(true);
    settings.setShouldAutoLogin(remember);
    if (remember)
        saveLoginInfo(m_username, m_password, QStringLiteral("1"));
    // A fleet session has no single logged-in vehicle user, so the name recorded by an earlier
    // single-vehicle login is cleared.
    AppMemoryData::sharedInstance().setLoginUser(QString());
    // The binding read at an earlier vehicle's login is that vehicle's: the
    // fleet's vehicles are not taken for bound to this phone.
    TerminalIDManager::sharedInstance().setIsBind(false);

    Screen *main = m_routes.makeGroupUserMain(group);
    clearFields();
    pushSessionScreen(main);
}

void VEMLogin::clearFields()
{
    m_userNameField->clear();
    m_passwordField->clear();
}

void VEMLogin::saveLoginInfo(const QString &name, const QString &password, const QString &userType)
{
    // Writes through to the history file and the secret store.
    LoginHistory::saveLoginInfo(name, password, userType);
}

// The history drop-down.

int VEMLogin::userNameFieldBottom() const
{
    // Panel coordinates moved into screen coordinates: 168 + (44 + 40 − 1) + 1 = 252, and the
    // drop-down starts at 252 + 5 = 257. Five rows of 44 px end at 477, inside a 480 px screen.
    return formRestY() + m_userNameField->geometry().bottom() + 1;
}

void VEMLogin::selectUser()
{
    // A closed list is a zero-height ComboBoxView, so a nonzero height means the list is open.
    const bool wasOpen = m_comboBox && m_comboBox->height() != 0;
    const int fieldBottom = userNameFieldBottom();
    const QStringList names = m_history.names();
    // Each call replaces the drop-down, whether it opens or closes it.
    if (m_comboBox) {
        // Later: the drop-down may be the sender of what led here.
        m_comboBox->hide();
        m_comboBox->deleteLater();
        m_comboBox = nullptr;
    }

    // The "no history" toast appears only when opening; closing an open list with an empty history
    // still goes on below.
    if (!wasOpen && names.isEmpty()) {
        CommUtility::ToastNotification(tr("没有历史数据"), this, false, false);
        return;
    }
    auto *comboBox = new ComboBoxView(this);
    // Closing: a zero-size view takes the old one's place and the arrow goes back to its closed
    // image.
    if (wasOpen) {
        m_pulldownButton->setImage(ComboBoxView::pulldownClosedImage);
        comboBox->setGeometry(fieldX, fieldBottom + dropDownGap, 0, 0);
    } else {
        // The arrow turns with the list, whose button it is handed below.
        QRect frame(fieldX, fieldBottom + dropDownGap, fieldWidth, SelectBoxCell::rowHeight * int(names.size()));
        // With the keyboard up, the panel sits keyboardShift higher, so the list moves up with it.
        if (m_isShow)
            frame.translate(0, -keyboardShift());
        comboBox->setGeometry(frame);
        comboBox->setComboBoxDatasource(names);
        comboBox->setSelectContent(m_userNameField);
        comboBox->setPulldownButton(m_pulldownButton);
        comboBox->setLoginDic(m_history);
        comboBox->setPassTextField(m_passwordField);
        // The view's inner frame starts at its own origin, with the size of the outer frame.
        comboBox->initCompentWithFrame(QRect(QPoint(0, 0), frame.size()));
    }
    // Kept before the filter check, because isHistoryListOpen reads m_comboBox.
    m_comboBox = comboBox;
    comboBox->setVisible(true);
    comboBox->raise();
    comboBox->pulldownButtonWasClicked();
    // A press anywhere else on the screen closes the list, as a desktop drop-down closes.
    if (isHistoryListOpen())
        qApp->installEventFilter(this);
}

bool VEMLogin::isHistoryListOpen() const
{
    // A list that is open has nonzero height and says it shows its rows.
    return m_comboBox && m_comboBox->showComboBox() && m_comboBox->height() != 0;
}

bool VEMLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse presses on widgets matter; everything else passes through unchanged.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return Screen::eventFilter(watched, event);
    // The filter removes itself on the first press after the list has closed by any route.
    if (!isHistoryListOpen()) {
        qApp->removeEventFilter(this);
        return Screen::eventFilter(watched, event);
    }
    // The press still does what it does: a click on a field or a button
    // closes the list and acts.
    auto *target = static_cast<QWidget *>(watched);
    // The pulldown button is left out because its own click calls selectUser; closing here as well
    // would reopen the list at once.
    const bool onScreen = target == this || isAncestorOf(target);
    const bool onList = target == m_comboBox || m_comboBox->isAncestorOf(target);
    // selectUser closes the list here because it was open.
    if (onScreen && !onList && target != m_pulldownButton)
        selectUser();
    return Screen::eventFilter(watched, event);
}

void VEMLogin::selectUserType()
{
    // An unknown name, or an entry whose type is 0, gives single-vehicle mode; any other type
    // gives fleet mode.
    const auto entry = m_history.entry(m_userNameField->text());
    if (entry && entry->mode() != 0)
        selectGroupUser();
    else
        selectSingleUser();
}

void VEMLogin::refreshSelectUserData()
{
    // With the list open, as it is when a row posts the deletion, the first call closes it and the
    // second opens it with the names just read. If the history is now empty, the second call shows
    // the "no history" toast instead.
    m_history = LoginHistory::read();
    selectUser();
    selectUser();
}

// The keyboard: the form makes room for the platform's on-screen keyboard
// only; a desktop without one keeps the form where it is.

void VEMLogin::addKeyBoardNotification()
{
    // Guards against a second connection, which would deliver each keyboard notice twice.
    if (m_keyboardConnection)
        return;
    m_keyboardConnection = connect(&OnScreenKeyboard::shared(), &OnScreenKeyboard::willShowOrHide, this,
                                   [this](bool willShow) { keyboardWillShowOrHide(willShow); });
}

void VEMLogin::removeKeyBoardNotification()
{
    disconnect(m_keyboardConnection);
    // Reset so that addKeyBoardNotification can connect again.
    m_keyboardConnection = {};
}

void VEMLogin::keyboardWillShowOrHide(bool willShow)
{
    // A second notice of the same kind would move the form past its place.
    if (willShow == m_isShow)
        return;
    m_isShow = willShow;
    // Ending the running slide first puts the widgets where it was taking them, so the new slide
    // starts from final positions.
    if (m_keyboardSlide)
        m_keyboardSlide->finish();
    // Example on a 568 px screen: showing moves the form by −62 px and hiding moves it back by +62
    // px.
    const int delta = willShow ? -keyboardShift() : keyboardShift();
    // The open drop-down moves with the panel. Guarded pointers let a list deleted mid-slide be
    // skipped.
    QList<QPointer<QWidget>> moving { m_formPanel };
    if (m_comboBox)
        moving.append(m_comboBox.data());
    QList<QPoint> from;
    for (const QPointer<QWidget> &widget : moving)
        from.append(widget->pos());
    m_keyboardSlide = TimedAnimation::run(this, keyboardSlideMs, [moving, from, delta](qreal progress) {
        for (qsizetype i = 0; i < moving.size(); ++i) {
            if (moving[i])
                moving[i]->move(from[i] + QPoint(0, qRound(delta * progress)));
        }
    });
}

// Advertisements.

void VEMLogin::getAdImages()
{
    // Downloaded pictures are dropped, so the strip falls back to the bundled ones until more than
    // two arrive again.
    m_images.clear();
    const QString server = Deployment::value(Deployment::AdvertServer);
    HttpRequest request;
    request.url = QUrl(server + QStringLiteral("/GetAllAdvertisementImgName"));
    HttpClient::getAsync(request, this, [this, server](const HttpReply &reply) {
        // A failed request or a body that is not a JSON array leaves the list of pictures empty.
        // Each non-empty name is fetched, and the pictures are added in the order they arrive.
        if (!reply.isSuccess())
            return;
        const QJsonDocument names = QJsonDocument::fromJson(reply.body);
        if (!names.isArray())
            return;
        for (const QJsonValue &name : names.array()) {
            if (name.isString() && !name.toString().isEmpty())
                fetchAdImage(server, name.toString());
        }
    });
}

void VEMLogin::fetchAdImage(const QString &server, const QString &name)
{
    HttpRequest request;
    request.url
        = QUrl(server + QStringLiteral("/GetAdvertisementImgByName?Name=") + ServiceRequest::encodeQueryValue(name));
    // A cached picture is passed on with an empty address, so adImageArrived does not store it
    // again.
    if (const auto cached = HttpClient::cachedImage(request.url)) {
        adImageArrived(*cached, QUrl());
        return;
    }
    HttpClient::getAsync(request, this, [this, url = request.url](const HttpReply &reply) {
        if (!reply.isSuccess())
            return;
        const QJsonDocument answer = QJsonDocument::fromJson(reply.body);
        const QJsonValue encoded = answer.object().value(QLatin1String("Img"));
        if (!encoded.isString())
            return;
        // Text that is not valid Base64 gives no result, so no picture is added.
        const auto decoded
            = QByteArray::fromBase64Encoding(encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            adImageArrived(*decoded, url);
    });
}

void VEMLogin::adImageArrived(const QByteArray &imageData, const QUrl &request)
{
    // Bytes that do not decode as an image are logged and dropped.
    const QImage image = QImage::fromData(imageData);
    if (image.isNull()) {
        qCInfo(lcLogin) << "advertisement picture skipped: it does not decode";
        return;
    }
    m_images.append(image);
    if (!request.isEmpty())
        HttpClient::cacheImage(request, imageData);
}

void VEMLogin::showImageChange(bool swiped)
{
    // Finishing the previous slide puts its picture in place and deletes the old view before a new
    // slide starts.
    if (m_adSlide)
        m_adSlide->finish();
    // The slot moves on first and wraps after. Example with the bundled three: slot 2 becomes 3,
    // wraps to 0 and shows adimage1.png.
    ++m_curImageNum;
    QPixmap image;
    int pages = 3;
    // Only more than two downloaded pictures replace the bundled set, and then the page count
    // follows how many have arrived.
    if (m_images.size() > 2) {
        pages = int(m_images.size());
        if (m_curImageNum >= pages)
            m_curImageNum = 0;
        image = QPixmap::fromImage(m_images.at(m_curImageNum));
    } else {
        if (m_curImageNum >= pages)
            m_curImageNum = 0;
        image = Images::pixmap(QStringLiteral("adimage%1.png").arg(m_curImageNum + 1));
    }
    m_pageControl->setNumberOfPages(pages);

    const int width = m_adArea->width();
    // Slots after 0 enter from the right and slide left; wrapping to slot 0 enters from the left
    // and slides right.
    const QPoint enter(m_curImageNum != 0 ? width : -width, 0);
    auto *incoming = new ImageView(m_adArea);
    incoming->setImage(image);
    incoming->setGeometry(QRect(enter, m_adArea->size()));
    incoming->stackUnder(m_pageControl);
    incoming->show();
    // Only the new view keeps the name "adImageView", so a lookup by that name finds the picture
    // being shown.
    QPointer<ImageView> outgoing = m_adImageView;
    if (outgoing)
        outgoing->setObjectName(QString());
    incoming->setObjectName(QStringLiteral("adImageView"));
    m_adImageView = incoming;

    QPointer<ImageView> in(incoming);
    // A swipe uses its own slide length, separate from the timer's.
    m_adSlide = TimedAnimation::run(
        this, swiped ? adSlideSwipeMs : adSlideTimerMs,
        [in, outgoing, enter](qreal progress) {
            if (in)
                in->move(enter * (1 - progress));
            if (outgoing)
                outgoing->move(-enter * progress);
        },
        [outgoing] {
            // The old view is deleted once it has slid fully off the strip.
            if (outgoing)
                outgoing->deleteLater();
        });
    // The dots follow the slot after the page count has been set, so the bound that setCurrentPage
    // applies uses the new count.
    m_pageControl->setCurrentPage(int(m_curImageNum));
}

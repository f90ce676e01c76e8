#pragma once

#include "core/service/ServiceError.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "session/login/LoginFields.h"
#include "session/login/LoginHistory.h"
#include "session/login/LoginRoutes.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <optional>

class ComboBoxView;
class ImageButton;
class ImageView;
class PageControl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SynchronousOperation;
class TimedAnimation;
class Timer;

// The first screen and the root of the navigation stack: logs a single
// vehicle (plate and vehicle password) or a fleet user in against the web
// service, checks the answer, records the session and pushes the main screen
// of that kind. It also logs in again by itself when shown with automatic
// login on, remembers logins in the history with its drop-down, opens a
// pending pushed alarm and rotates the advertisement strip.
//
// The screens it opens come from its LoginRoutes (by default the
// application's). The web-service calls run on workers under the progress
// overlay; everything they lead to runs on the main thread.
class VEMLogin : public Screen, public LoginFields
{
    Q_OBJECT
public:
    // Calls per login attempt before "网络超时!".
    static constexpr int maxLoginCalls = 4;
    static constexpr int adIntervalMs = 2000;
    static constexpr int adSlideTimerMs = 400;
    static constexpr int adSlideSwipeMs = 200;
    static constexpr int keyboardSlideMs = 300;
    // How long the first automatic login waits for the remembered passwords.
    static constexpr int secretStoreWaitMs = 10000;
    static constexpr int maxFleetVehicles = 100;

    explicit VEMLogin(QWidget *parent = nullptr);
    ~VEMLogin() override;

    void setRoutes(const LoginRoutes &routes) { m_routes = routes; }
    const LoginRoutes &routes() const { return m_routes; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The screen's events.
    void next();
    void onLogin();
    void onBackgroundTap();
    void selectSingleUser();
    void selectGroupUser();
    // Segment 0 is the fleet user, any other the single vehicle.
    void onSwitchUserType(int segment);
    void onSetting();
    void onOpenWebUrl();
    void selectUser();
    void selectUserType();
    void refreshSelectUserData();
    void goAlarmDetailView();
    void keyboardWillShowOrHide(bool willShow);
    void showImageChange(bool swiped);

    void initSettingConfig();
    void initSelectSingle();
    void getAdImages();
    void addKeyBoardNotification();
    void removeKeyBoardNotification();
    void saveLoginInfo(const QString &name, const QString &password, const QString &userType);

    // State and parts, for the application's tests.
    bool isSingleUser() const { return m_isSingleUser; }
    bool isShow() const { return m_isShow; }
    qint64 curImageNum() const { return m_curImageNum; }
    QList<QImage> adImages() const { return m_images; }
    int keyboardShift() const;
    QLineEdit *userNameField() const { return m_userNameField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QLineEdit *usernameTextField() const override { return m_userNameField; }
    QLineEdit *passwordTextField() const override { return m_passwordField; }
    QCheckBox *rememberSwitch() const { return m_rememberSwitch; }
    ImageButton *loginButton() const { return m_loginButton; }
    ImageButton *singleUserBox() const { return m_singleBox; }
    ImageButton *groupUserBox() const { return m_groupBox; }
    ImageButton *pulldownButton() const { return m_pulldownButton; }
    ImageButton *settingButton() const { return m_settingButton; }
    ImageButton *webButton() const { return m_webButton; }
    QPushButton *backgroundButton() const { return m_backgroundButton; }
    QWidget *formPanel() const { return m_formPanel; }
    QWidget *adArea() const { return m_adArea; }
    PageControl *pageControl() const { return m_pageControl; }
    // The advertisement on show.
    ImageView *adImageView() const;
    ComboBoxView *comboBox() const;
    Timer *adTimer() const { return m_timer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct LoginAnswer
    {
        std::optional<QJsonObject> record;
        ServiceError error;
    };

    using ServiceLogin
        = std::optional<QJsonObject> (SynchronousOperation::*)(const QString &, const QString &, ServiceError *) const;

    void buildView();
    void doSingleUserLogin();
    void doGroupUserLogin();
    // One call of the login on a worker under the overlay, counted in calls;
    // its answer goes to answered on the main thread.
    void runLoginCall(int &calls, ServiceLogin login, void (VEMLogin::*answered)(const LoginAnswer &));
    void singleUserAnswered(const LoginAnswer &answer);
    void groupUserAnswered(const LoginAnswer &answer);
    // True when the answer was a failure that has been dealt with (a new
    // call made or its message shown).
    bool handleFailure(const LoginAnswer &answer, int &calls, void (VEMLogin::*again)());
    void push(Screen *screen);
    // The main screen of a login, the first screen of the session.
    void pushSessionScreen(Screen *screen);
    void clearFields();
    void fillFormFromHistory();
    void loginAutomatically();
    // Whether the form holds a login of the history with its remembered password.
    bool formHoldsRememberedLogin() const;
    void applyMode(bool singleUser);
    void adImageArrived(const QByteArray &imageData, const QUrl &request);
    void fetchAdImage(const QString &server, const QString &name);
    // The bottom of the user-name field while the form is at rest, in the screen's points.
    int userNameFieldBottom() const;
    // The history drop-down shows its list.
    bool isHistoryListOpen() const;
    int formRestY() const;

    LoginRoutes m_routes;

    // Parts of the view.
    ImageView *m_background = nullptr;
    QPushButton *m_backgroundButton = nullptr;
    QWidget *m_adArea = nullptr;
    PageControl *m_pageControl = nullptr;
    QPointer<ImageView> m_adImageView;
    QWidget *m_formPanel = nullptr;
    ImageButton *m_singleBox = nullptr;
    ImageButton *m_singleButton = nullptr;
    ImageButton *m_groupBox = nullptr;
    ImageButton *m_groupButton = nullptr;
    QLineEdit *m_userNameField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    ImageButton *m_pulldownButton = nullptr;
    QCheckBox *m_rememberSwitch = nullptr;
    ImageButton *m_settingButton = nullptr;
    ImageButton *m_loginButton = nullptr;
    ImageButton *m_webButton = nullptr;
    QLabel *m_footerLabel = nullptr;
    QPointer<ComboBoxView> m_comboBox;

    // Own state.
    bool m_isSingleUser = true;
    QString m_username;
    QString m_password;
    bool m_isShow = false;
    QList<QImage> m_images;
    qint64 m_curImageNum = 0;
    Timer *m_timer = nullptr;
    int m_singleUserCalls = 0;
    int m_groupUserCalls = 0;
    bool m_loginRunning = false;
    LoginHistory m_history;
    // The form waits for the secret store before it is filled from the history.
    bool m_waitingForStore = false;
    quint64 m_fillGeneration = 0;
    bool m_appeared = false;
    QPointer<TimedAnimation> m_adSlide;
    QPointer<TimedAnimation> m_keyboardSlide;
    QMetaObject::Connection m_keyboardConnection;
    NotificationObserver m_selectUserTypeObserver;
    NotificationObserver m_deleteUserObserver;
    NotificationObserver m_alarmObserver;
};

#pragma once

#include "core/entities/Alarm.h"
#include "core/entities/CarMsgEntity.h"
#include "core/entities/GroupMsgEntity.h"
#include "platform/VirtualClock.h"
#include "platform/ui/PhoneWindow.h"
#include "session/login/VEMLogin.h"

#include "peers/FakeWebService.h"

#include <QList>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

// A screen the login screen opened through its routes, with what the session
// held at the moment the screen was made.
struct OpenedScreen
{
    QString className;
    CarMsgEntity car;
    GroupMsgEntity group;
    AlarmPtr alarm;
    QPointer<Screen> screen;
    QString loginUserAtCreation;
    // TerminalIDManager's alarm binding when the screen was made.
    bool bindAtCreation = false;
};

// The login screen in a phone window, against the fake web service on
// 127.0.0.1, with the application's files in a temporary folder, passwords in
// memory and a virtual clock. The screen is made by show().
class LoginFixture
{
public:
    static const QString serviceNamespace;
    static const QString plate;
    static const QString vehiclePassword;
    static const QString terminal;
    static const QString fleetName;
    static const QString fleetPassword;

    LoginFixture();
    ~LoginFixture();

    FakeWebService &fake() { return m_fake; }
    VEMLogin *login() const { return m_login; }
    PhoneWindow *window() const { return m_window.get(); }
    VirtualClock &clock() { return *m_clock; }
    QList<OpenedScreen> opened() const { return m_opened; }

    // Points the settings at the fake in the dialect given.
    void useDialect(FakeWebService::Dialect dialect);
    // Makes the login screen in a window and shows it (load, appear).
    void show();
    // Closes the window and the screen, keeping the files.
    void close();
    void type(const QString &name, const QString &password);
    void pressLogin();
    // Waits until a login attempt has ended (a screen opened or a message shown).
    bool waitForOutcome(int timeoutMs = 20000);
    // The message of the last alert shown, empty when none.
    QString lastAlertMessage() const;
    int loginCalls(const QString &operation) const;
    FakeWebService::Call lastLoginCall(const QString &operation) const;
    Screen *topScreen() const;

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VirtualClock> m_clock;
    FakeWebService m_fake;
    std::unique_ptr<PhoneWindow> m_window;
    QPointer<VEMLogin> m_login;
    QList<OpenedScreen> m_opened;
};

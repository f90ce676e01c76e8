#pragma once

#include "app/AppDelegate.h"
#include "peers/DemoPeers.h"
#include "platform/VirtualClock.h"

#include <QDateTime>
#include <QObject>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

class QWidget;
class Screen;
class VEMLogin;

// Long enough for loopback traffic under the sanitizers; a road that waits
// longer has failed.
inline constexpr int patienceMs = 20000;

// Types as a keyboard does; QTest::keyClicks takes Latin-1 only, and plates
// begin with a Chinese character.
void typeText(QWidget *field, const QString &text);

// The application as a user starts it: the real delegate, routes and screens
// against every demo peer on 127.0.0.1, with real loopback traffic and the
// timers on a virtual clock. The helpers report failures as QtTest does; a
// caller that goes on after one checks QTest::currentTestFailed().
class DemoAppRoad : public QObject
{
protected:
    // A fresh folder, the tall screen, the virtual clock (at its own start
    // unless clockStart is valid) and the demo peers with so many vehicles,
    // the deployment pointing at them. Alarms come when the test sends them;
    // the application runs as the version the store lists, as main() sets it,
    // so no update is offered.
    void startPeers(int singleVehicles, int fleetVehicles, const QDateTime &clockStart = {});
    // The session's singletons back to their first state and the push channel
    // pointed at the demo peer, which hands out the device token that alarm
    // binding uses.
    void resetSession();
    // Starts the delegate with these launch options and waits for its window.
    void launch(const QVariantMap &options = {});
    // The same, and the first screen is the login.
    void launchToLogin(const QVariantMap &options = {});
    // All of it, as most roads begin: the peers with so many vehicles (their
    // passwords in memory, not in the desktop's store), a fresh session, the
    // application's routes, and the application launched to its login.
    void startAtLogin(int singleVehicles, int fleetVehicles);
    // The application ends as main() ends it: its window goes, the push
    // channel closes, the calls still waiting on a peer are abandoned (the
    // peers answer on this thread, which does not turn meanwhile) and the
    // alarm archive reaches the disk. True when every worker returned in time.
    // The workers serve again afterwards, as for the next start.
    bool quitApplication();
    // Undoes all the above, in the order that lets running calls end before
    // the peers and the folders go.
    void tearDown();

    Screen *topScreen() const;
    VEMLogin *loginScreen() const;
    // Types name and password into the login screen and taps the login button.
    void logIn(const QString &name, const QString &password);
    // Advances the virtual clock in steps, letting loopback traffic settle
    // for settleMs after each.
    void advance(qint64 ms, int settleMs = 15);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<DemoPeers> m_peers;
    std::unique_ptr<AppDelegate> m_delegate;
};

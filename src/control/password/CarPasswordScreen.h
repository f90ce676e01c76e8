#pragma once

#include "core/entities/CarMsgEntity.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ProgressOverlay;
class ImageButton;
class QLabel;
class QLineEdit;

// What the two vehicle-password screens share: the caption naming the
// vehicle, the old and new password fields (letters and digits only), the
// confirm button (also Return), the back button (Escape too, as on every
// pushed screen), the background that ends editing, and the change itself:
// sent on a worker under a progress overlay, its result shown for a second,
// and, after a success, the new password remembered for the login and the
// screen closed. Main thread only.
class CarPasswordScreen : public Screen
{
    Q_OBJECT
public:
    // How long the result stays on the overlay.
    static constexpr int resultShownMs = 1000;

    ~CarPasswordScreen() override;

    CarMsgEntity carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }

    void viewDidLoad() override;

    // The plate in capitals.
    QString vehicleNumberStr() const { return m_vehicleNumberStr; }
    // The password sent by the last change.
    QString newPassword() const { return m_newPassword; }
    bool modifyPassIsSucc() const { return m_modifyPassIsSucc; }
    // The confirmation last shown (null once answered).
    AlertView *modifyPassAlert() const { return m_modifyPassAlert; }
    ImageButton *confirmButton() const { return m_confirmButton; }
    ImageButton *backButton() const { return m_backButton; }

    // Whether a typed change to a password field is taken: a deletion, a line
    // break, or letters and digits only.
    static bool acceptsReplacement(const QString &replacement);

    void onBack();
    void onTapBg();

protected:
    explicit CarPasswordScreen(QWidget *parent = nullptr);

    QLabel *captionLabel() const { return m_caption; }
    QLineEdit *oldField() const { return m_oldField; }
    QLineEdit *newField() const { return m_newField; }

    // The confirm button.
    virtual void confirm() = 0;
    void setModifyPassIsSucc(bool succeeded) { m_modifyPassIsSucc = succeeded; }
    // The old password typed is the one of the login, and the new one is
    // strong enough; otherwise the check's alert is shown and the success
    // flag drops.
    bool checkPasswords();
    // Asks "确定要修改车辆 '...' 的资料吗？"; confirmed runs on "确定".
    void showConfirmation(std::function<void()> confirmed);
    // Sends the change with the passwords typed now, under an overlay on host.
    void changePassword(QWidget *overlayHost);

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void changeAnswered(bool ok, ProgressOverlay *overlay, const QString &newPassword);
    void changeFinished();

    CarMsgEntity m_carMsg;
    QString m_vehicleNumberStr;
    QString m_newPassword;
    bool m_modifyPassIsSucc = false;
    bool m_changeRunning = false;
    // After a success, until the result has been shown.
    std::optional<QString> m_pendingSessionPassword;
    QPointer<AlertView> m_modifyPassAlert;
    QLabel *m_caption = nullptr;
    QLabel *m_oldLabel = nullptr;
    QLabel *m_newLabel = nullptr;
    QLineEdit *m_oldField = nullptr;
    QLineEdit *m_newField = nullptr;
    ImageButton *m_confirmButton = nullptr;
    ImageButton *m_backButton = nullptr;
};

#pragma once

#include "control/password/CarPasswordScreen.h"

// The vehicle-password screen the More tab opens: checks the typed passwords
// (both given, the old one that of the login, the new one at least 6 letters
// or digits), asks for confirmation, then changes the password.
class VEMCarModifyPassViewController : public CarPasswordScreen
{
    Q_OBJECT
public:
    explicit VEMCarModifyPassViewController(QWidget *parent = nullptr);

    void onModifyCarPass();

    QLabel *vehicleNumLbl() const { return captionLabel(); }
    QLineEdit *oldPassText() const { return oldField(); }
    QLineEdit *aNewPassText() const { return newField(); }

protected:
    void confirm() override { onModifyCarPass(); }
};

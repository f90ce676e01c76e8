#pragma once

#include "control/password/CarPasswordScreen.h"

// A second vehicle-password screen, which nothing opens: it asks for
// confirmation first and checks the passwords after it (an empty field is
// refused only by those checks); its overlay covers the whole navigation.
class VEMModifyCarPasswordView : public CarPasswordScreen
{
    Q_OBJECT
public:
    explicit VEMModifyCarPasswordView(QWidget *parent = nullptr);

    void onModifyCarPassword();

    QLabel *vehicleNumberLabel() const { return captionLabel(); }
    QLineEdit *oldPasswordTextField() const { return oldField(); }
    QLineEdit *aNewPasswordTextField() const { return newField(); }

protected:
    void confirm() override { onModifyCarPassword(); }
};

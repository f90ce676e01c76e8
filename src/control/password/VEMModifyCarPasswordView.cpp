#include "control/password/VEMModifyCarPasswordView.h"

#include "platform/ui/NavigationController.h"

VEMModifyCarPasswordView::VEMModifyCarPasswordView(QWidget *parent)
    : CarPasswordScreen(parent)
{
    setObjectName(QStringLiteral("VEMModifyCarPasswordView"));
}

void VEMModifyCarPasswordView::onModifyCarPassword()
{
    showConfirmation([this] {
        // Checked before the overlay goes up: a refused password must not
        // leave the whole navigation covered.
        if (!checkPasswords())
            return;
        NavigationController *navigation = navigationController();
        changePassword(navigation ? static_cast<QWidget *>(navigation) : this);
    });
}

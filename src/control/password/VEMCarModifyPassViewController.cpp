/*
 * Refuses empty fields first, with its own alert and the success flag cleared, then runs the
 * shared password checks, and only then asks for confirmation, whose answer sends the change under
 * an overlay on this screen.
 */
#include "control/password/VEMCarModifyPassViewController.h"

#include "platform/ui/AlertPresenter.h"

#include <QLineEdit>

VEMCarModifyPassViewController::VEMCarModifyPassViewController(QWidget *parent)
    : CarPasswordScreen(parent)
{
    setObjectName(QStringLiteral("VEMCarModifyPassViewController"));
}

void VEMCarModifyPassViewController::onModifyCarPass()
{
    if (oldPassText()->text().isEmpty() || aNewPassText()->text().isEmpty()) {
        AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("输入密码不能为空"),
                                      { QStringLiteral("好") });
        setModifyPassIsSucc(false);
        return;
    }
    if (!checkPasswords())
        return;
    showConfirmation([this] { changePassword(this); });
}

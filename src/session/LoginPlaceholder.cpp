/*
 * Gives a plain Screen the login screen's object name and title; create returns a new unparented
 * one.
 */
#include "session/LoginPlaceholder.h"

LoginPlaceholder::LoginPlaceholder(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMLogin"));
    setTitle(tr("Quonda北斗"));
}

Screen *LoginPlaceholder::create()
{
    return new LoginPlaceholder;
}

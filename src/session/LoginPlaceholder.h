#pragma once

#include "platform/ui/Screen.h"

// Stands in for the login screen VEMLogin until it is built: a plain screen
// with the login screen's name and title, root of the window's navigation.
class LoginPlaceholder : public Screen
{
    Q_OBJECT
public:
    explicit LoginPlaceholder(QWidget *parent = nullptr);

    // The factory the application delegate takes.
    static Screen *create();
};

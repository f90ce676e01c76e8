#pragma once

class QLineEdit;

// The two text fields of the login screen, which a screen that ends the
// session empties before it returns to the login screen.
class LoginFields
{
public:
    virtual ~LoginFields() = default;

    virtual QLineEdit *usernameTextField() const = 0;
    virtual QLineEdit *passwordTextField() const = 0;
};

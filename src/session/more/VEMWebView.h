#pragma once

#include "platform/ui/WebPage.h"

// The maker's mobile web site in the in-app page view, opened from the login
// screen. Its address is a deployment value.
class VEMWebView : public WebPage
{
    Q_OBJECT
public:
    explicit VEMWebView(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void onBack();
};

/*
 * Shows the mobile site in a web page screen. The constructor sets a fitted title, and on load the
 * screen adds a back button that pops it, then opens the address taken from the deployment
 * settings.
 */
#include "session/VEMWebView.h"

#include "common/ColorExtension.h"
#include "core/util/Deployment.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "session/BackButton.h"
#include "session/NavigaTitleView.h"

#include <QLabel>

namespace {
// Room for the title between the back button and the bar's right end.
constexpr int titleMaximumWidth = 200;
} // namespace

VEMWebView::VEMWebView(QWidget *parent)
    : WebPage(parent)
{
    setObjectName(QStringLiteral("VEMWebView"));
    QLabel *title = NavigaTitleView::navigaTitleView();
    title->setText(QStringLiteral("VemGPS手机网站"));
    // The width is the text plus 8 pixels, kept between the label's current width and 200: text
    // 150 wide gives 158, text 250 wide gives 200.
    const int wanted = title->fontMetrics().horizontalAdvance(title->text()) + 8;
    title->resize(qBound(title->width(), wanted, titleMaximumWidth), title->height());
    setTitleView(title);
}

void VEMWebView::viewDidLoad()
{
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    setToolbarTintColor(ColorExtension::colorWithRGBHex(0x009FE3));
    openURL(QUrl(Deployment::value(Deployment::MobileSite).trimmed()));
}

void VEMWebView::onBack()
{
    // Without a navigation controller the back button does nothing.
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

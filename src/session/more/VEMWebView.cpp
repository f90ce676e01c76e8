/*
 * Opens the deployment's mobile site address in the in-app page view. The title label is sized to
 * fit the navigation bar, and a back button pops the screen.
 */
#include "session/more/VEMWebView.h"

#include "common/BackButton.h"
#include "common/ColorExtension.h"
#include "common/NavigaTitleView.h"
#include "core/util/Deployment.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <QLabel>

namespace {
// The title stays centred clear of the 88-point back button.
constexpr int titleMaximumWidth = 2 * (320 / 2 - 98);
constexpr int titleMinimumFont = 12;
} // namespace

VEMWebView::VEMWebView(QWidget *parent)
    : WebPage(parent)
{
    setObjectName(QStringLiteral("VEMWebView"));
    QLabel *title = NavigaTitleView::navigaTitleView();
    title->setText(QStringLiteral("VemGPS手机网站"));
    QFont font = title->font();
    while (font.pixelSize() > titleMinimumFont
           && QFontMetrics(font).horizontalAdvance(title->text()) + 4 > titleMaximumWidth)
        font.setPixelSize(font.pixelSize() - 1);
    title->setFont(font);
    const int wanted = QFontMetrics(font).horizontalAdvance(title->text()) + 4;
    title->resize(qBound(title->width(), wanted, titleMaximumWidth), title->height());
    setTitleView(title);
}

void VEMWebView::viewDidLoad()
{
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    setToolbarTintColor(ColorExtension::colorWithRGBHex(0x009FE3));
    // The address is trimmed so whitespace around the deployment value does not end up in the URL.
    openURL(QUrl(Deployment::value(Deployment::MobileSite).trimmed()));
}

void VEMWebView::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

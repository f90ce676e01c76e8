/*
 * Checks the PhoneWindow shell: it takes the phone screen size, becomes the key window while it
 * exists, places the navigation bar above the content, and hosts alerts and action sheets.
 * Geometry is compared in window coordinates through rectIn, so nested widgets can be checked
 * against each other for overlap. The rendering tests save screenshots through RenderShot and run
 * under a VirtualClock, so timed widgets such as the toast do not depend on real time. cleanup
 * dismisses every alert and sheet and restores the tall screen size, because the data rows change
 * that global setting.
 */
#include "platform/VirtualClock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Toast.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

namespace {
// Maps the widget's top-left corner into the window and keeps its size, which gives its rectangle
// in window coordinates; the window has to be an ancestor of the widget.
QRect rectIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}
} // namespace

class TestPhoneWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void isAPhoneScreenAndTheKeyWindow_data();
    void isAPhoneScreenAndTheKeyWindow();
    void rendersBarContentToastAndAlertApart();
    void rendersActionSheetAndOverlay();
};

void TestPhoneWindow::cleanup()
{
    AlertPresenter::shared().dismissAll();
    // The loop ends only when current() returns null, so each press is expected to dismiss a
    // sheet.
    while (ActionSheet *sheet = ActionSheet::current())
        sheet->press(0);
    // The data rows change the screen size globally, so it is set back to tall for the tests that
    // follow.
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

void TestPhoneWindow::isAPhoneScreenAndTheKeyWindow_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("tall") << ScreenMetrics::tallScreen;
    QTest::newRow("short") << ScreenMetrics::shortScreen;
}

void TestPhoneWindow::isAPhoneScreenAndTheKeyWindow()
{
    QFETCH(QSize, screen);
    ScreenMetrics::setScreenSize(screen);
    {
        // The window lives in its own scope so that the test can check, after it is destroyed,
        // that the key window has been cleared.
        PhoneWindow window(new Screen);
        window.show();
        QCOMPARE(window.size(), screen);
        QCOMPARE(KeyWindow::get(), &window);
        QCOMPARE(window.navigationController()->geometry(), window.rect());
        Screen *root = window.navigationController()->topViewController();
        // Content starts below the bar and loses 44 pixels of height; on the 320x568 tall screen
        // that is (0, 44, 320, 524), the same rectangle the next test checks.
        QCOMPARE(rectIn(root, &window), QRect(0, NavigationBar::barHeight, 320, screen.height() - 44));
        // Alerts go over the key window.
        AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("用户名不能为空!"));
        QCOMPARE(AlertPresenter::shared().current()->parentWidget(), &window);
    }
    // Once the window is destroyed, no key window may remain.
    QVERIFY(!KeyWindow::get());
}

void TestPhoneWindow::rendersBarContentToastAndAlertApart()
{
    VirtualClock clock;
    auto *root = new Screen;
    root->setTitle(QStringLiteral("Quonda北斗"));
    PhoneWindow window(root);
    window.show();

    auto *screen = new Screen;
    auto *title = new QLabel(QStringLiteral("Quonda北斗"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 18px;"));
    title->adjustSize();
    screen->navigationItem()->setTitleView(title);
    auto *back = new ImageButton(QStringLiteral("返回   "));
    back->setBackgroundImage(QStringLiteral("new_back.png"));
    back->resize(88, 40);
    screen->navigationItem()->setLeftBarButton(back);
    auto *caption = new QLabel(QStringLiteral("当前车辆:粤B12345 (在线)"), screen);
    caption->setGeometry(13, 60, 300, 40);
    auto *tabs = new TabBar(TabBar::vehicleItems(), screen);
    // Content 464 pixels wide in a 320-pixel window makes the strip scroll.
    tabs->setContentWidth(464);
    window.navigationController()->pushViewController(screen, false);
    // Placed after the push, when the screen has its final height, so that the tab bar's bottom
    // row is the window's bottom row.
    tabs->setGeometry(0, screen->height() - TabBar::barHeight, 320, TabBar::barHeight);
    tabs->setSelectedTag(1);

    Toast *toast = Toast::showOn(screen, QStringLiteral("下载了128个"), true, false);
    AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("确定要退出当前应用吗？"),
                                  { QStringLiteral("取消"), QStringLiteral("确定") });
    AlertView *alert = AlertPresenter::shared().current();

    const QRect bar = rectIn(window.navigationController()->navigationBar(), &window);
    const QRect content = rectIn(screen, &window);
    QCOMPARE(bar, QRect(0, 0, 320, 44));
    // On the tall screen the content is the 568-pixel window height minus the 44-pixel bar: 524.
    QCOMPARE(content, QRect(0, 44, 320, 524));
    QVERIFY(!bar.intersects(content));
    QVERIFY(bar.contains(rectIn(back, &window)));
    QVERIFY(bar.contains(rectIn(title, &window)));
    QVERIFY(!rectIn(back, &window).intersects(rectIn(title, &window)));
    QVERIFY(content.contains(rectIn(toast, &window)));
    // The toast must stay clear of both the caption at the top and the tab bar at the bottom.
    QVERIFY(!rectIn(toast, &window).intersects(rectIn(caption, &window)));
    QVERIFY(!rectIn(toast, &window).intersects(rectIn(tabs, &window)));
    QVERIFY(content.contains(rectIn(tabs, &window)));
    // QRect::bottom is y + height - 1, so a bar flush with the 568-pixel window ends at row 567.
    QCOMPARE(rectIn(tabs, &window).bottom(), window.height() - 1);
    QVERIFY(window.rect().contains(rectIn(alert->card(), &window)));
    QVERIFY(!rectIn(alert->button(0), &window).intersects(rectIn(alert->button(1), &window)));

    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.size(), QSize(320, 568));
    // The bar shows its picture, not the white of the window.
    QVERIFY(shot.pixelColor(160, 2).blue() > shot.pixelColor(160, 2).red());
    QVERIFY(RenderShot::save(shot, QStringLiteral("phone-window.png")));
}

void TestPhoneWindow::rendersActionSheetAndOverlay()
{
    VirtualClock clock;
    auto *root = new Screen;
    root->setTitle(QStringLiteral("更多"));
    PhoneWindow window(root);
    window.show();
    // Saved before the sheet is shown, so this screenshot holds only the overlay.
    ProgressOverlay *overlay = ProgressOverlay::showOn(root, QStringLiteral("绑定中..."));
    QVERIFY(RenderShot::save(window.grab().toImage(), QStringLiteral("progress-overlay.png")));
    ActionSheet *sheet = ActionSheet::showIn(nullptr, QStringLiteral("轨迹播放速度"), QStringLiteral("取消"), QString(),
                                             { QStringLiteral("非常快"), QStringLiteral("快"), QStringLiteral("正常"),
                                               QStringLiteral("慢"), QStringLiteral("非常慢") },
                                             {});
    // The sheet is shown with a null parent, and the test expects it to be parented to the window
    // all the same.
    QCOMPARE(sheet->parentWidget(), &window);
    QVERIFY(window.rect().contains(rectIn(sheet->card(), &window)));
    // The overlay covers its screen exactly.
    QCOMPARE(rectIn(overlay, &window), rectIn(root, &window));
    // Compares neighbouring buttons in pairs; i + 1 < size keeps the last index in range and runs
    // no pass for zero or one title.
    for (int i = 0; i + 1 < sheet->buttonTitles().size(); ++i)
        QVERIFY(!rectIn(sheet->button(i), &window).intersects(rectIn(sheet->button(i + 1), &window)));
    QVERIFY(RenderShot::save(window.grab().toImage(), QStringLiteral("action-sheet.png")));
}

QUONDA_TEST(TestPhoneWindow)
#include "tst_PhoneWindow.moc"

/*
 * Tests AlertPresenter, a shared presenter that stacks AlertView dialogs over the KeyWindow.
 * show() puts a new alert on top, current() returns the topmost one, and answering it reveals the
 * one beneath. Each alert calls its handler once with the pressed index and is kept in history().
 * Because the presenter is shared across tests, init clears its history and cleanup dismisses
 * every alert.
 */
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/KeyWindow.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAlertPresenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void showsAndPressesAButton();
    void newerAlertsStackOnTop();
    void alertTakesTheWindowsTouches();
    void textIsShownAsItIs();
    void alertWithoutButtonsCanBeClosed();

private:
    std::unique_ptr<QWidget> m_window;
};

void TestAlertPresenter::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(320, 568);
    m_window->show();
    KeyWindow::set(m_window.get());
    // Clears history so that the size checks in later tests count only their own alerts.
    AlertPresenter::shared().clearHistory();
}

void TestAlertPresenter::cleanup()
{
    AlertPresenter::shared().dismissAll();
    m_window.reset();
}

void TestAlertPresenter::showsAndPressesAButton()
{
    QList<int> answers;
    AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("返回将取消拍照，您确定返回吗"),
                                  { QStringLiteral("取消"), QStringLiteral("确定") },
                                  [&](int index) { answers << index; });
    AlertView *alert = AlertPresenter::shared().current();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QStringLiteral("温馨提示"));
    QCOMPARE(alert->message(), QStringLiteral("返回将取消拍照，您确定返回吗"));
    QCOMPARE(alert->buttonTitles(), (QStringList { QStringLiteral("取消"), QStringLiteral("确定") }));
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->parentWidget(), m_window.get());
    // Two buttons stand side by side, in the order given.
    QVERIFY(alert->button(0)->geometry().right() < alert->button(1)->geometry().left());
    QVERIFY(m_window->rect().contains(alert->card()->geometry()));

    // A real click on button 1 answers with index 1 and closes the alert.
    QTest::mouseClick(alert->button(1), Qt::LeftButton);
    QCOMPARE(answers, QList<int> { 1 });
    QVERIFY(!AlertPresenter::shared().current());
    QVERIFY(!alert->isVisible());
    // Answered once only.
    alert->press(0);
    QCOMPARE(answers, QList<int> { 1 });

    // history still holds the alert after it has closed.
    QCOMPARE(AlertPresenter::shared().history().size(), 1);
    QCOMPARE(AlertPresenter::shared().history().first().title, QStringLiteral("温馨提示"));
}

void TestAlertPresenter::newerAlertsStackOnTop()
{
    QStringList answered;
    AlertPresenter &presenter = AlertPresenter::shared();
    presenter.show(QStringLiteral("first"), QString(), { QStringLiteral("确定") },
                   [&](int) { answered << QStringLiteral("first"); });
    AlertView *first = presenter.current();
    presenter.show(QStringLiteral("second"), QString(), { QStringLiteral("好") },
                   [&](int) { answered << QStringLiteral("second"); });
    AlertView *second = presenter.current();
    QCOMPARE(second->title(), QStringLiteral("second"));
    // Only the top alert is visible, and alerts() lists them oldest first.
    QVERIFY(!first->isVisible());
    QCOMPARE(presenter.alerts(), (QList<AlertView *> { first, second }));

    // press by title returns false when the alert has no such button (here it is the first alert's
    // title) and leaves the alert open.
    QVERIFY(!second->press(QStringLiteral("确定")));
    QVERIFY(second->press(QStringLiteral("好")));
    QCOMPARE(presenter.current(), first);
    QVERIFY(first->isVisible());

    // An answer may show the next alert at once.
    first->press(0);
    // Handlers ran in the order the alerts were answered: second, then first.
    QCOMPARE(answered, (QStringList { QStringLiteral("second"), QStringLiteral("first") }));
    QVERIFY(!presenter.current());
}

void TestAlertPresenter::alertTakesTheWindowsTouches()
{
    // A button under the alert's area must no longer be hit once the alert is shown; childAt then
    // returns the alert itself, so the alert covers the window and takes its touches.
    auto *below = new QPushButton(QStringLiteral("below"), m_window.get());
    below->setGeometry(10, 500, 100, 40);
    below->show();
    QCOMPARE(m_window->childAt(below->geometry().center()), below);
    AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("确定要退出当前应用吗？"));
    QWidget *hit = m_window->childAt(below->geometry().center());
    QVERIFY(hit != below);
    QCOMPARE(hit, AlertPresenter::shared().current());
}

void TestAlertPresenter::textIsShownAsItIs()
{
    // Markup-like text must be shown literally, so the title and message labels both need
    // PlainText format rather than QLabel's automatic rich-text detection.
    const QString fromServer = QStringLiteral("<b>粤B12345</b> & <a href=x>link</a>");
    AlertPresenter::shared().show(fromServer, fromServer);
    const QList<QLabel *> labels = AlertPresenter::shared().current()->findChildren<QLabel *>();
    int plain = 0;
    for (QLabel *label : labels) {
        if (label->text() == fromServer) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            ++plain;
        }
    }
    // Two matches: one label for the title, one for the message.
    QCOMPARE(plain, 2);
}

void TestAlertPresenter::alertWithoutButtonsCanBeClosed()
{
    // An empty button list still gets one default button, so the alert can be dismissed.
    AlertPresenter::shared().show(QStringLiteral("当前车辆不在线"), QString(), {});
    AlertView *alert = AlertPresenter::shared().current();
    QCOMPARE(alert->buttonTitles(), QStringList { QStringLiteral("确定") });
    QVERIFY(alert->press(QStringLiteral("确定")));
    QVERIFY(!AlertPresenter::shared().current());
}

QUONDA_TEST(TestAlertPresenter)
#include "tst_AlertPresenter.moc"

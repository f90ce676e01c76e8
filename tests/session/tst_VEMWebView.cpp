/*
 * Tests the web screen against a local fake site. MobileSite serves one page under /m/ and a 404
 * for any other path. The site listens for the whole class, while each test gets a fresh
 * SessionTestState in init that cleanup drops. One case loads the configured address and checks
 * the title, tint, page text, the open-in-browser action and the back button; the other sets a
 * file address and expects a warning and no load.
 */
#include "session/more/VEMWebView.h"

#include "platform/SystemOpener.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"

#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "peers/FakeHttpServer.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

namespace {
// The maker's mobile site: one page.
class MobileSite : public FakeHttpServer
{
public:
    using FakeHttpServer::FakeHttpServer;

protected:
    // Recorded requests are keyed by path alone.
    QString routeKey(const RecordedRequest &request) const override { return request.path; }
    FakeAnswer answer(const RecordedRequest &request) override
    {
        if (request.path != QLatin1String("/m/"))
            return text("not found", 404);
        FakeAnswer page;
        page.contentType = "text/html; charset=utf-8";
        page.body = QStringLiteral("<html><body><h2>Quonda北斗</h2><p>车辆监控，随时随地。</p>"
                                   "<p><a href=\"news.html\">最新消息</a></p></body></html>")
                        .toUtf8();
        return page;
    }
};
} // namespace

class TestVEMWebView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensTheConfiguredSite();
    void refusesAnAddressOfAnotherScheme();

private:
    MobileSite m_site;
    std::unique_ptr<SessionTestState> m_state;
};

void TestVEMWebView::initTestCase()
{
    QVERIFY(m_site.listenLocal());
}

void TestVEMWebView::init()
{
    m_state = std::make_unique<SessionTestState>();
    m_site.clearRequests();
}

void TestVEMWebView::cleanup()
{
    m_state.reset();
}

void TestVEMWebView::opensTheConfiguredSite()
{
    Deployment::setValue(Deployment::MobileSite, m_site.baseUrl() + QStringLiteral("/m/"));
    auto *root = new Screen;
    PhoneWindow window(root);
    window.show();
    auto *web = new VEMWebView;
    // The spy is attached before the push, so a load started during the push is not missed.
    QSignalSpy loaded(web, &WebPage::loadFinished);
    window.navigationController()->pushViewController(web, false);

    QCOMPARE(web->titleView()->text(), QStringLiteral("VemGPS手机网站"));
    QCOMPARE(web->navigationItem()->titleView(), web->titleView());
    QCOMPARE(web->toolbarTintColor(), QColor(0x00, 0x9F, 0xE3));
    QVERIFY(loaded.wait(20000));
    // The first argument of loadFinished reports success.
    QVERIFY(loaded.first().first().toBool());
    // Exactly one request reached the site, so the page is not fetched twice.
    QCOMPARE(m_site.requests().size(), 1);
    QVERIFY(web->textBrowser()->toPlainText().contains(QStringLiteral("车辆监控，随时随地。")));
    QCOMPARE(renderWindow(&window, QStringLiteral("web.png")).size(), QSize(320, 568));

    SystemOpener::Recorder recorder;
    web->openInBrowserButton()->click();
    QCOMPARE(recorder.opened(), QList<QUrl> { QUrl(m_site.baseUrl() + QStringLiteral("/m/")) });

    auto *back = qobject_cast<ImageButton *>(web->navigationItem()->leftBarButton());
    QVERIFY(back);
    QCOMPARE(back->title(), QStringLiteral("返回   "));
    back->click();
    QTRY_COMPARE(window.navigationController()->topViewController(), root);
}

void TestVEMWebView::refusesAnAddressOfAnotherScheme()
{
    Deployment::setValue(Deployment::MobileSite, QStringLiteral("file:///etc/passwd"));
    VEMWebView web;
    // The warning names the refused scheme. QTest fails the case if this expected message is never
    // emitted.
    QTest::ignoreMessage(QtWarningMsg, "refused to open an address of scheme \"file\"");
    web.loadViewIfNeeded();
    QVERIFY(web.url().isEmpty());
    // Neither the url nor the text takes anything from the local file.
    QVERIFY(!web.textBrowser()->toPlainText().contains(QStringLiteral("root")));
}

QUONDA_TEST(TestVEMWebView)
#include "tst_VEMWebView.moc"

/*
 * Tests WebPage, a page viewer built on a QTextBrowser, against SiteServer, a local HTTP server
 * that routes requests by path. It serves an HTML page with a script, a style sheet and pictures,
 * a GB 18030 page, a plain-text page and 404 for everything else. initTestCase starts the server
 * and writes a small PNG file that /page links to by its file URL. init clears the recorded
 * requests, so each test counts requests from zero. The load helper opens a path and reports the
 * boolean of the first loadFinished signal.
 */
#include "platform/SystemOpener.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/WebPage.h"

#include "TestRegistry.h"
#include "peers/FakeHttpServer.h"

#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

namespace {
// A small web site: an HTML page that names a local file, a picture and a
// style sheet, a page in GB 18030, a plain text and error statuses.
class SiteServer : public FakeHttpServer
{
public:
    using FakeHttpServer::FakeHttpServer;

    QString localFile;

protected:
    QString routeKey(const RecordedRequest &request) const override { return request.path; }
    FakeAnswer answer(const RecordedRequest &request) override
    {
        // This page names a style sheet, a script, a picture on the server and a local file, plus
        // the relative link "other". A load that fetched any of these extra resources would show
        // up as an extra request.
        if (request.path == QLatin1String("/page"))
            return page(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"/style.css\">"
                                       "<script>document.write('ran')</script></head><body>"
                                       "<h1>欢迎</h1><img src=\"/pic.png\"><img src=\"%1\">"
                                       "<a href=\"other\">下一页</a></body></html>")
                            .arg(QUrl::fromLocalFile(localFile).toString())
                            .toUtf8());
        // Each link sits in the middle of a paragraph: "missing" leads to a 404 and "plain" to the
        // text page, so a click lands inside styled anchor text.
        if (request.path == QLatin1String("/broken"))
            return page(QStringLiteral("<html><body><p>前面 <a href=\"missing\">坏掉的链接</a> 中间 "
                                       "<a href=\"plain\">纯文本</a> 后面</p></body></html>")
                            .toUtf8());
        if (request.path == QLatin1String("/other"))
            return page("<html><body><p>second page</p></body></html>");
        // The body is encoded in GB 18030 rather than UTF-8, so the Chinese text comes out right
        // only if the declared charset is honoured.
        if (request.path == QLatin1String("/gb")) {
            QStringEncoder encoder("GB18030");
            const QByteArray body = QByteArray("<html><head><meta charset=\"gb18030\"></head><body>")
                + QByteArray(encoder.encode(QStringLiteral("中文网页"))) + "</body></html>";
            return page(body);
        }
        // Served as text, not HTML, so the tags and ampersand must appear literally.
        if (request.path == QLatin1String("/plain"))
            return text("<b>not bold</b> & plain");
        // Every other path, including /missing, gets a 404.
        return text("not found", 404);
    }

private:
    // Only the content type and body are set; everything else keeps FakeAnswer's defaults.
    static FakeAnswer page(const QByteArray &body)
    {
        FakeAnswer answer;
        answer.contentType = "text/html";
        answer.body = body;
        return answer;
    }
};
} // namespace

class TestWebPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void htmlIsShownAndNothingMoreIsFetched();
    void pageTextAndCharsets_data();
    void pageTextAndCharsets();
    void onlyHttpAndHttpsAreOpened_data();
    void onlyHttpAndHttpsAreOpened();
    void linksFollowInThePageWithHistory();
    void failedLoadShowsANotice();
    void addressGoesToTheSystemBrowser();
    void textAfterAClickedLinkIsPlain_data();
    void textAfterAClickedLinkIsPlain();

private:
    // Opens path on the site and waits for the load to end; its success.
    bool load(WebPage &page, const QString &path);

    SiteServer m_site;
    QTemporaryDir m_dir;
};

void TestWebPage::initTestCase()
{
    QVERIFY(m_site.listenLocal());
    QVERIFY(m_dir.isValid());
    m_site.localFile = m_dir.filePath(QStringLiteral("secret.png"));
    // The file really exists, so the null results checked later show that the viewer refused to
    // load it, not that the file was absent.
    QImage(4, 4, QImage::Format_RGB32).save(m_site.localFile);
}

void TestWebPage::init()
{
    m_site.clearRequests();
}

bool TestWebPage::load(WebPage &page, const QString &path)
{
    QSignalSpy finished(&page, &WebPage::loadFinished);
    page.openURL(QUrl(m_site.baseUrl() + path));
    // A load that has not finished within 20 s counts as a failure.
    if (!finished.wait(20000))
        return false;
    // The first argument of the first emission is the success flag.
    return finished.first().first().toBool();
}

void TestWebPage::htmlIsShownAndNothingMoreIsFetched()
{
    WebPage page;
    page.resize(320, 480);
    QVERIFY(load(page, QStringLiteral("/page")));
    QTextBrowser *browser = page.textBrowser();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("欢迎")));
    // A script is neither run nor shown.
    QVERIFY(!browser->toPlainText().contains(QStringLiteral("document.write")));
    QVERIFY(!browser->toPlainText().contains(QStringLiteral("ran")));
    // Only the page itself was asked for: no picture, no style sheet.
    QCOMPARE(m_site.requests().size(), 1);
    // The local picture is in neither the document's resources nor in what loadResource returns
    // for it.
    QVERIFY(
        browser->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(m_site.localFile)).isNull());
    QVERIFY(browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(m_site.localFile)).isNull());
}

void TestWebPage::pageTextAndCharsets_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain text stays text") << QStringLiteral("/plain") << QStringLiteral("<b>not bold</b> & plain");
    QTest::newRow("declared charset") << QStringLiteral("/gb") << QStringLiteral("中文网页");
}

void TestWebPage::pageTextAndCharsets()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    WebPage page;
    QVERIFY(load(page, path));
    QCOMPARE(page.textBrowser()->toPlainText().trimmed(), shown);
}

void TestWebPage::onlyHttpAndHttpsAreOpened_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd");
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/file");
    // An http address with no host is refused like the other schemes.
    QTest::newRow("no host") << QStringLiteral("http:///page");
}

void TestWebPage::onlyHttpAndHttpsAreOpened()
{
    QFETCH(QString, address);
    WebPage page;
    QSignalSpy finished(&page, &WebPage::loadFinished);
    page.openURL(QUrl(address));
    // A refused address emits loadFinished(false) during openURL itself, so the spy already holds
    // one signal without waiting.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(page.url().isEmpty());
    QVERIFY(!page.isLoading());
    QCOMPARE(page.textBrowser()->toPlainText(), QStringLiteral("无法打开该网址"));
    QVERIFY(!page.openInBrowserButton()->isEnabled());
}

void TestWebPage::linksFollowInThePageWithHistory()
{
    WebPage page;
    QVERIFY(load(page, QStringLiteral("/page")));
    QVERIFY(!page.canGoBack());

    // A link to a local file or another scheme goes nowhere.
    Q_EMIT page.textBrowser()->anchorClicked(QUrl::fromLocalFile(m_site.localFile));
    Q_EMIT page.textBrowser()->anchorClicked(QUrl(QStringLiteral("mailto:someone@example.com")));
    // Both clicks leave the address unchanged and the request count at one.
    QCOMPARE(page.url(), QUrl(m_site.baseUrl() + QStringLiteral("/page")));
    QCOMPARE(m_site.requests().size(), 1);

    QSignalSpy finished(&page, &WebPage::loadFinished);
    // The relative link resolves against the current address, to /other.
    Q_EMIT page.textBrowser()->anchorClicked(QUrl(QStringLiteral("other")));
    QVERIFY(finished.wait(20000));
    QCOMPARE(page.url(), QUrl(m_site.baseUrl() + QStringLiteral("/other")));
    QVERIFY(page.textBrowser()->toPlainText().contains(QStringLiteral("second page")));
    QVERIFY(page.canGoBack() && page.backButton()->isEnabled());
    QVERIFY(!page.canGoForward());

    // Going back fetches /page from the server again, as the last recorded request shows.
    page.goBack();
    QVERIFY(finished.wait(20000));
    QCOMPARE(page.url(), QUrl(m_site.baseUrl() + QStringLiteral("/page")));
    QVERIFY(page.canGoForward() && page.forwardButton()->isEnabled());
    QCOMPARE(m_site.requests().last().path, QStringLiteral("/page"));
}

void TestWebPage::failedLoadShowsANotice()
{
    WebPage page;
    // /missing is answered with a 404, so the load reports failure.
    QVERIFY(!load(page, QStringLiteral("/missing")));
    QCOMPARE(page.textBrowser()->toPlainText(), QStringLiteral("网页载入失败"));
    // The address stays, so that it can be reloaded or opened elsewhere.
    QVERIFY(page.reloadButton()->isEnabled());
}

void TestWebPage::addressGoesToTheSystemBrowser()
{
    // The recorder captures what would be handed to the system instead of opening it.
    SystemOpener::Recorder recorder;
    WebPage page;
    // Before any page has loaded there is no address, so nothing is opened.
    QVERIFY(!page.openInSystemBrowser());
    QVERIFY(load(page, QStringLiteral("/plain")));
    page.openInBrowserButton()->click();
    QCOMPARE(recorder.opened(), QList<QUrl> { QUrl(m_site.baseUrl() + QStringLiteral("/plain")) });
}

void TestWebPage::textAfterAClickedLinkIsPlain_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("shown");
    QTest::newRow("failure notice") << QStringLiteral("坏掉的链接") << false << QStringLiteral("网页载入失败");
    QTest::newRow("plain-text page") << QStringLiteral("纯文本") << true << QStringLiteral("<b>not bold</b> & plain");
}

// The failure notice of a link, or a plain-text page it leads to, is drawn
// as plain text, not in the style of the link that was clicked.
void TestWebPage::textAfterAClickedLinkIsPlain()
{
    QFETCH(QString, link);
    QFETCH(bool, loads);
    QFETCH(QString, shown);
    WebPage page;
    page.resize(320, 480);
    page.show();
    QVERIFY(load(page, QStringLiteral("/broken")));
    QTextBrowser *browser = page.textBrowser();
    // The link's own text is found in the document, which proves it is rendered as an anchor.
    QTextCursor anchor = browser->document()->find(link);
    QVERIFY(!anchor.isNull());
    QVERIFY(anchor.charFormat().isAnchor());
    // Moving two characters into the link puts the click point inside the anchor rather than on
    // its edge.
    anchor.setPosition(anchor.selectionStart() + 2);
    const QPoint onLink = browser->cursorRect(anchor).center();

    QSignalSpy finished(&page, &WebPage::loadFinished);
    // A real mouse click on the viewport goes through the browser's own anchor handling, not a
    // hand-emitted signal.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, onLink);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), loads);
    QCOMPARE(browser->toPlainText().trimmed(), shown);
    const QColor linkColour = browser->palette().color(QPalette::Link);
    // Every fragment of every block is checked: it is not an anchor and not underlined, and any
    // foreground colour it has differs from the palette's link colour.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            QVERIFY(!format.isAnchor());
            QVERIFY(!format.fontUnderline());
            QVERIFY(format.foreground().style() == Qt::NoBrush || format.foreground().color() != linkColour);
        }
    }
    // What is typed next into the view would be plain as well.
    QVERIFY(!browser->currentCharFormat().isAnchor());
}

QUONDA_TEST(TestWebPage)
#include "tst_WebPage.moc"

/*
 * Implements the in-app page view. A browser and its document both refuse every resource load; a
 * painted toolbar at the bottom holds four ImageButtons; the history is a list of addresses with
 * an index. openURL cuts the history after the index, appends the address and calls load. Back,
 * forward and reload only move the index and call load. load fetches with HttpClient and tags each
 * request with a serial, so only the newest reply is shown. showPage then renders HTML or plain
 * text, and loadFinished reports the outcome. Clicked links are resolved against the current
 * address; they either scroll to an anchor or go through openURL.
 */
#include "platform/ui/WebPage.h"

#include "platform/HttpClient.h"
#include "platform/SystemOpener.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextCharFormat>

Q_LOGGING_CATEGORY(lcWebPage, "quonda.ui.webpage")

namespace {
// A text browser that fetches nothing by itself: every picture, style sheet
// or other resource a page names stays unloaded, local files above all. The
// document needs the same refusal, since it reads local files on its own
// when its browser gives nothing.
class PageDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    // An empty QVariant for every type and URL makes each resource count as missing.
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

class PageBrowser : public QTextBrowser
{
public:
    explicit PageBrowser(QWidget *parent)
        : QTextBrowser(parent)
    {
        // Parented to the browser, so the document is destroyed with it.
        setDocument(new PageDocument(this));
    }

    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

enum class Glyph { Back, Forward, Reload, Open };

// Draws one toolbar icon as strokes on a transparent 24-pixel pixmap, so a new tint is applied by
// redrawing.
QPixmap glyph(Glyph kind, const QColor &color)
{
    constexpr int side = 24;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    switch (kind) {
    case Glyph::Back:
        painter.drawPolyline(QPolygonF { { 15, 4 }, { 7, 12 }, { 15, 20 } });
        break;
    case Glyph::Forward:
        painter.drawPolyline(QPolygonF { { 9, 4 }, { 17, 12 }, { 9, 20 } });
        break;
    case Glyph::Reload: {
        // Qt angles are in sixteenths of a degree. The arc starts at 12 o'clock and turns 300
        // degrees counter-clockwise. That leaves a gap at the upper right, where the arrowhead
        // below is drawn.
        painter.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 300 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(QPolygonF { { 12, 0.5 }, { 17, 4 }, { 12, 7.5 } });
        break;
    }
    case Glyph::Open:
        painter.drawPolyline(QPolygonF { { 10, 6 }, { 5, 6 }, { 5, 19 }, { 18, 19 }, { 18, 14 } });
        painter.drawLine(QPointF(11, 13), QPointF(19, 5));
        painter.drawPolyline(QPolygonF { { 13, 5 }, { 19, 5 }, { 19, 11 } });
        break;
    }
    return pixmap;
}

// The browser writes plain text in the format at its cursor, which after a
// click on a link is that link's (blue, underlined, an anchor): the format
// goes back to the plain one first.
void showPlainText(QTextBrowser *browser, const QString &text)
{
    browser->setCurrentCharFormat(QTextCharFormat());
    browser->setPlainText(text);
}

QColor faded(const QColor &color)
{
    QColor light = color;
    // 35% opacity marks the disabled state.
    light.setAlphaF(0.35);
    return light;
}

// The toolbar's background: a light bar with a line on top.
class Toolbar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF7, 0xF7, 0xF7));
        painter.setPen(QColor(0xB2, 0xB2, 0xB2));
        painter.drawLine(0, 0, width(), 0);
    }
};
} // namespace

WebPage::WebPage(QWidget *parent)
    : Screen(parent)
    , m_browser(new PageBrowser(this))
    , m_toolbar(new Toolbar(this))
    , m_back(new ImageButton(m_toolbar))
    , m_forward(new ImageButton(m_toolbar))
    , m_reload(new ImageButton(m_toolbar))
    , m_openInBrowser(new ImageButton(m_toolbar))
    , m_tint(0x007AFF)
{
    // Only linkClicked handles clicks; the browser follows no link itself.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    // With no search paths, relative names do not resolve to local files.
    m_browser->setSearchPaths({});
    m_browser->document()->setDocumentMargin(8);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &WebPage::linkClicked);
    connect(m_back, &ImageButton::clicked, this, &WebPage::goBack);
    connect(m_forward, &ImageButton::clicked, this, &WebPage::goForward);
    connect(m_reload, &ImageButton::clicked, this, &WebPage::reload);
    connect(m_openInBrowser, &ImageButton::clicked, this, &WebPage::openInSystemBrowser);
    // Draws every button image and sets the enabled states before any page is loaded.
    setToolbarTintColor(m_tint);
}

WebPage::~WebPage() = default;

void WebPage::setTitleView(QLabel *titleView)
{
    m_titleView = titleView;
    navigationItem()->setTitleView(titleView);
}

void WebPage::setToolbarTintColor(const QColor &color)
{
    m_tint = color;
    const std::pair<ImageButton *, Glyph> buttons[] = {
        { m_back, Glyph::Back },
        { m_forward, Glyph::Forward },
        { m_reload, Glyph::Reload },
        { m_openInBrowser, Glyph::Open },
    };
    for (const auto &[button, kind] : buttons) {
        button->setImage(glyph(kind, color), ImageButton::State::Normal);
        // The pressed look uses a darker shade of the tint, darker factor 140.
        button->setImage(glyph(kind, color.darker(140)), ImageButton::State::Highlighted);
        button->setImage(glyph(kind, faded(color)), ImageButton::State::Disabled);
    }
    updateButtons();
}

QUrl WebPage::url() const
{
    // An index of -1 means nothing has been opened yet, and then the address is empty.
    return m_index >= 0 ? m_history.at(m_index) : QUrl();
}

void WebPage::openURL(const QUrl &url)
{
    // A refused address leaves the history and the shown page as they were, but
    // loadFinished(false) still marks the attempt as over.
    if (!SystemOpener::isOpenable(url)) {
        qCWarning(lcWebPage) << "refused to open an address of scheme" << url.scheme();
        showNotice(tr("无法打开该网址"));
        Q_EMIT loadFinished(false);
        return;
    }
    // Drops the forward history. From [A, B, C] at index 0, opening D gives [A, D] at index 1.
    m_history.resize(m_index + 1);
    m_history.append(url);
    m_index = m_history.size() - 1;
    load(url);
}

void WebPage::goBack()
{
    if (!canGoBack())
        return;
    // The index moves first, because url() reads the address from it.
    --m_index;
    load(url());
}

void WebPage::goForward()
{
    if (!canGoForward())
        return;
    ++m_index;
    load(url());
}

void WebPage::reload()
{
    if (m_index >= 0)
        load(url());
}

bool WebPage::openInSystemBrowser()
{
    return m_index >= 0 && SystemOpener::open(url());
}

void WebPage::load(const QUrl &url)
{
    m_loading = true;
    updateButtons();
    // Each load takes a new serial, and the reply is compared with the current one. After loads A
    // then B, A's late reply is dropped and only B's is shown.
    const quint64 serial = ++m_loadSerial;
    HttpRequest request;
    request.url = url;
    request.timeoutMs = loadTimeoutMs;
    HttpClient::getAsync(request, this, [this, serial](const HttpReply &reply) {
        if (serial != m_loadSerial)
            return;
        // m_loading clears only when the newest request answers.
        m_loading = false;
        updateButtons();
        if (!reply.isSuccess()) {
            // The kind of failure only: the address may carry a user's data.
            qCInfo(lcWebPage) << "page not loaded:" << reply.statusCode << reply.errorText;
            showNotice(tr("网页载入失败"));
            Q_EMIT loadFinished(false);
            return;
        }
        showPage(reply.body);
        Q_EMIT loadFinished(true);
    });
}

bool WebPage::looksLikeHtml(const QByteArray &body)
{
    // Only the first 1024 bytes are examined, trimmed and lowercased. A page whose markers come
    // later is shown as plain text.
    const QByteArray head = body.left(1024).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html") || head.contains("<html")
        || head.contains("<head") || head.contains("<body");
}

void WebPage::showPage(const QByteArray &body)
{
    if (looksLikeHtml(body)) {
        // The page's own charset declaration, else UTF-8.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
        // A charset that the decoder does not know falls back to UTF-8.
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8);
        m_browser->setHtml(decoder.decode(body));
    } else {
        showPlainText(m_browser, QString::fromUtf8(body));
    }
}

void WebPage::showNotice(const QString &text)
{
    showPlainText(m_browser, text);
}

void WebPage::linkClicked(const QUrl &link)
{
    // A link resolves against the current page. If it differs only by a fragment, for example
    // '#top' on the same page, the view scrolls instead of loading.
    const QUrl target = url().resolved(link);
    if (target.matches(url(), QUrl::RemoveFragment) && target.hasFragment()) {
        m_browser->scrollToAnchor(target.fragment());
        return;
    }
    // Other schemes get only a log line, unlike openURL, which shows a notice.
    if (!SystemOpener::isOpenable(target)) {
        qCInfo(lcWebPage) << "link of scheme" << target.scheme() << "not followed";
        return;
    }
    openURL(target);
}

void WebPage::updateButtons()
{
    m_back->setEnabled(canGoBack());
    m_forward->setEnabled(canGoForward());
    m_reload->setEnabled(m_index >= 0);
    m_openInBrowser->setEnabled(m_index >= 0);
}

void WebPage::resizeEvent(QResizeEvent *)
{
    // The browser fills everything above the toolbar.
    m_browser->setGeometry(0, 0, width(), height() - toolbarHeight);
    m_toolbar->setGeometry(0, height() - toolbarHeight, width(), toolbarHeight);
    // Four buttons spread evenly over the toolbar.
    const int slot = width() / 4;
    ImageButton *buttons[] = { m_back, m_forward, m_reload, m_openInBrowser };
    for (int i = 0; i < 4; ++i)
        buttons[i]->setGeometry(i * slot + (slot - 44) / 2, 0, 44, toolbarHeight);
}

#pragma once

#include "platform/ui/Screen.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QUrl>

class ImageButton;
class QTextBrowser;
class QWidget;

// The in-app page view: one web address shown inside the application without
// a web engine. The page is fetched with HttpClient and shown by a text
// browser, as HTML or as plain text; nothing on it runs and nothing more is
// fetched for it (no pictures, no style sheets, no local files). Only http and
// https addresses are opened. Links to other such pages open in the view; the
// toolbar at the bottom goes back and forward, reloads and hands the address
// to the system browser (SystemOpener).
class WebPage : public Screen
{
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 44;
    static constexpr int loadTimeoutMs = 30000;

    explicit WebPage(QWidget *parent = nullptr);
    ~WebPage() override;

    // The navigation bar's title view (null: the screen's title).
    QLabel *titleView() const { return m_titleView; }
    void setTitleView(QLabel *titleView);

    QColor toolbarTintColor() const { return m_tint; }
    void setToolbarTintColor(const QColor &color);

    // Loads the address (http and https only; another shows a notice) and
    // makes it the newest page of the history.
    void openURL(const QUrl &url);
    QUrl url() const;
    bool isLoading() const { return m_loading; }

    void goBack();
    void goForward();
    void reload();
    // Hands the page's address to the system browser.
    bool openInSystemBrowser();
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_history.size(); }

    QTextBrowser *textBrowser() const { return m_browser; }
    QWidget *toolbar() const { return m_toolbar; }
    ImageButton *backButton() const { return m_back; }
    ImageButton *forwardButton() const { return m_forward; }
    ImageButton *reloadButton() const { return m_reload; }
    ImageButton *openInBrowserButton() const { return m_openInBrowser; }

    // Whether a page body is HTML rather than plain text.
    static bool looksLikeHtml(const QByteArray &body);

Q_SIGNALS:
    // A load ended: the page is shown (ok) or a failure notice is.
    void loadFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load(const QUrl &url);
    void showPage(const QByteArray &body);
    void showNotice(const QString &text);
    void linkClicked(const QUrl &link);
    void updateButtons();

    QPointer<QLabel> m_titleView;
    QTextBrowser *m_browser;
    QWidget *m_toolbar;
    ImageButton *m_back;
    ImageButton *m_forward;
    ImageButton *m_reload;
    ImageButton *m_openInBrowser;
    QColor m_tint;
    QList<QUrl> m_history;
    qsizetype m_index = -1;
    bool m_loading = false;
    // Answers of loads that a newer one replaced are dropped.
    quint64 m_loadSerial = 0;
};

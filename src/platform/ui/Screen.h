#pragma once

#include <QPointer>
#include <QWidget>

class NavigationController;
class NavigationItem;
class QAbstractButton;

// A screen of the application (a view controller of the phone): a widget with
// a navigation item and the appearance hooks. The navigation controller calls
// the hooks as screens are pushed and popped; a screen that shows another as
// its own tab calls the tab's hooks itself. The view is the widget itself;
// viewDidLoad runs once, before the first appearance.
class Screen : public QWidget
{
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);
    ~Screen() override;

    NavigationItem *navigationItem() const { return m_navigationItem; }
    // The controller whose stack holds this screen (null when it holds none).
    NavigationController *navigationController() const;

    // The screen's title, also the title of its navigation item.
    QString title() const;
    void setTitle(const QString &title);

    // Whether 返回 on this screen ends the session that opened it (the first
    // screen after a login). Escape, which leaves every other pushed screen as
    // its 返回 does, does nothing here.
    bool backEndsSession() const { return m_backEndsSession; }
    void setBackEndsSession(bool ends) { m_backEndsSession = ends; }

    // The button Escape presses on this screen in place of 返回: a screen
    // that only its 取消 leaves (it has no working 返回) names that 取消.
    QAbstractButton *escapeButton() const;
    void setEscapeButton(QAbstractButton *button);

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }

private:
    friend class NavigationController;
    NavigationItem *m_navigationItem;
    QPointer<NavigationController> m_navigationController;
    bool m_viewLoaded = false;
    bool m_backEndsSession = false;
    QPointer<QAbstractButton> m_escapeButton;
};

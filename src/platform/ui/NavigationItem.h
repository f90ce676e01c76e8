#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ImageButton;
class QLabel;
class QWidget;

// What a screen shows in the navigation bar while it is on top: a title or a
// title view, and left and right bar buttons. The item owns the widgets given
// to it (they live in a layer of the bar that belongs to this item), so a
// screen may keep a pointer to its back button and hide or show it at will.
class NavigationItem : public QObject
{
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // A widget in place of the title text (null: the title text is shown).
    QWidget *titleView() const { return m_titleView; }
    void setTitleView(QWidget *view);

    // A left button replaces the automatic back button.
    QWidget *leftBarButton() const { return m_left; }
    void setLeftBarButton(QWidget *button);
    QWidget *rightBarButton() const { return m_right; }
    void setRightBarButton(QWidget *button);

    // The title of the back button that screens pushed above this one get
    // (absent: this item's title, or "返回" when that is empty; an empty text
    // gives a back button with the arrow only).
    std::optional<QString> backButtonTitle() const { return m_backTitle; }
    void setBackButtonTitle(const QString &title);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

    // The automatic back button while the bar shows one for this item (for tests and screens).
    ImageButton *backButton() const;

Q_SIGNALS:
    void changed();

private:
    friend class NavigationBar;
    QWidget *layer();
    void replace(QPointer<QWidget> &slot, QWidget *widget);

    QString m_title;
    std::optional<QString> m_backTitle;
    bool m_hidesBackButton = false;
    QPointer<QWidget> m_layer;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    QPointer<QLabel> m_titleLabel;
    QPointer<ImageButton> m_autoBack;
};

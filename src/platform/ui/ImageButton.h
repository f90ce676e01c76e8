#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QPixmap>

// A button drawn from pictures: a background picture stretched over the whole
// button and an optional picture with the title, per state (normal, pressed,
// selected, disabled). Stands in for the custom buttons of the screens and the
// bar buttons of the navigation bar. clicked() is the touch-up-inside action.
class ImageButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class State { Normal, Highlighted, Selected, Disabled };
    // Where the picture goes relative to the title.
    enum class Layout { ImageLeftOfTitle, ImageAboveTitle };

    explicit ImageButton(QWidget *parent = nullptr);
    ImageButton(const QString &title, QWidget *parent = nullptr);

    void setBackgroundImage(const QPixmap &image, State state = State::Normal);
    void setBackgroundImage(const QString &imageName, State state = State::Normal);
    void setImage(const QPixmap &image, State state = State::Normal);
    void setImage(const QString &imageName, State state = State::Normal);
    // The name given for a state, empty when set from a pixmap or not at all.
    QString backgroundImageName(State state = State::Normal) const { return m_backgroundNames.value(state); }
    QString imageName(State state = State::Normal) const { return m_imageNames.value(state); }

    void setTitle(const QString &title) { setText(title); }
    QString title() const { return text(); }
    void setTitleColor(const QColor &color, State state = State::Normal);
    QColor titleColor(State state = State::Normal) const;
    // A plain coloured background, drawn below the background picture.
    void setBackgroundColor(const QColor &color);
    void setCornerRadius(int radius);
    void setLayout(Layout layout);

    // The "selected" look (a tab shown, a box ticked); tapping does not change it.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The state the button draws now.
    State currentState() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    template<typename Map, typename Value> static Value pick(const Map &map, State state);

    QHash<State, QPixmap> m_backgrounds;
    QHash<State, QString> m_backgroundNames;
    QHash<State, QPixmap> m_images;
    QHash<State, QString> m_imageNames;
    QHash<State, QColor> m_titleColors;
    QColor m_backgroundColor;
    int m_cornerRadius = 0;
    Layout m_layout = Layout::ImageLeftOfTitle;
    bool m_selected = false;
};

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

    // A picture given by name is found with Images; an empty name removes the
    // picture of that state.
    void setBackgroundImage(const QPixmap &image, State state = State::Normal);
    void setBackgroundImage(const QString &imageName, State state = State::Normal);
    void setImage(const QPixmap &image, State state = State::Normal);
    void setImage(const QString &imageName, State state = State::Normal);
    // The name given for a state, empty when set from a pixmap or not at all.
    QString backgroundImageName(State state = State::Normal) const { return m_backgrounds.names.value(state); }
    QString imageName(State state = State::Normal) const { return m_images.names.value(state); }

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
    template<typename T> static T pick(const QHash<State, T> &map, State state);

    // The pictures of each state, with the names they were found by.
    struct Pictures
    {
        QHash<State, QPixmap> pixmaps;
        QHash<State, QString> names;
        // A null pixmap without a name removes the state's picture.
        void set(State state, const QPixmap &pixmap, const QString &name = QString());
    };

    Pictures m_backgrounds;
    Pictures m_images;
    QHash<State, QColor> m_titleColors;
    QColor m_backgroundColor;
    int m_cornerRadius = 0;
    Layout m_layout = Layout::ImageLeftOfTitle;
    bool m_selected = false;
};

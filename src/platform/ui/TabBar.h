#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ImageButton;
class QAbstractButton;
class QScrollArea;
class TimedAnimation;

// A strip of tab buttons that scrolls sideways when its content is wider than
// the strip (no bouncing, no scroll bars), as a finger swipes it: by dragging
// with the mouse (also when the drag starts on a button; a drag is never a
// tap) and by either wheel. Tapping a button only reports it: the owning
// screen decides whether the tab changes and selects it itself. Where the
// strip goes on past an edge, that edge fades out under an arrow; a click on
// it scrolls the strip to that end.
class TabBar : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        int tag;
        QString title;
        QString imageName;
        QString selectedImageName;
    };
    static constexpr int barHeight = 52;

    explicit TabBar(const QList<Item> &items, QWidget *parent = nullptr);

    // The six tabs of a vehicle (tags 1 to 6): real-time position, track
    // playback, vehicle status, remote control, statistics, more.
    static QList<Item> vehicleItems();

    // The width of the scrolling content (at least the strip's width).
    void setContentWidth(int width);
    int contentWidth() const { return m_contentWidth; }

    ImageButton *button(int tag) const;
    QList<ImageButton *> buttons() const { return m_buttons; }
    // Deselects every button, then selects the one of tag (none for an unknown tag).
    void setSelectedTag(int tag);
    int selectedTag() const;

    // How far the strip is scrolled, in points from its left end.
    int scrollOffset() const;
    // Movement (points) after which a press becomes a drag.
    static constexpr int dragThreshold = 8;
    static constexpr int edgeHintWidth = 26;
    static constexpr int edgeScrollMs = 250;

    // The hints at the left and right edges, shown while the strip goes on
    // past that edge.
    QAbstractButton *leadingHint() const { return m_leadingHint; }
    QAbstractButton *trailingHint() const { return m_trailingHint; }
    // Scrolls the strip to its left (false) or right (true) end.
    void scrollToEnd(bool trailing);

Q_SIGNALS:
    void tabTapped(int tag, ImageButton *button);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutButtons();
    void updateHints();

    QScrollArea *m_scroll;
    QWidget *m_strip;
    QList<ImageButton *> m_buttons;
    QAbstractButton *m_leadingHint;
    QAbstractButton *m_trailingHint;
    QPointer<TimedAnimation> m_scrollAnimation;
    int m_contentWidth = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressOffset = 0;
};

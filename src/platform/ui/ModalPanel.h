#pragma once

#include "platform/ui/CoverWidget.h"

#include <QStringList>

#include <functional>

class DialogKeys;
class ImageButton;

// The base of the panels that sit over the window until answered (alerts,
// action sheets, the picker sheet): a dimmed layer over the whole host that
// takes every touch, with a card of buttons on it. Nothing waits for the
// answer: pressing a button (by touch or press()) closes the panel and
// reports the button's index, then the panel removes itself. While shown it
// holds the keyboard focus: Escape presses its cancel button and Return its
// default button, where the panel has them.
class ModalPanel : public CoverWidget
{
    Q_OBJECT
public:
    // host null: the panel is a window of the phone screen's size.
    explicit ModalPanel(QWidget *host);

    QWidget *card() const { return m_card; }
    bool isDismissed() const { return m_dismissed; }
    void present();

    QStringList buttonTitles() const { return m_titles; }
    ImageButton *button(int index) const;
    // Closes the panel as if the button had been touched; an index out of
    // range, or a panel already answered, does nothing.
    void press(int index);
    // Presses the first button with that text; false when there is none.
    bool press(const QString &buttonText);

Q_SIGNALS:
    void finished(int index);

protected:
    // One button per title; parentFor(index) holds button index. Pressing a
    // button reports its index to onButton after the panel has closed, so
    // that the answer may show the next panel.
    void setButtons(const QStringList &titles, std::function<void(int)> onButton,
                    const std::function<QWidget *(int)> &parentFor);
    // The buttons that Return and Escape press (-1: none).
    void setKeyButtons(int defaultIndex, int cancelIndex);
    // Places the card within the panel's rectangle.
    virtual void layoutCard() = 0;
    // Hides the panel and destroys it from the event loop.
    void dismiss();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_card;
    QStringList m_titles;
    QList<ImageButton *> m_buttons;
    std::function<void(int)> m_onButton;
    DialogKeys *m_keys;
    bool m_dismissed = false;
};

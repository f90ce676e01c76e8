#pragma once

#include "platform/ui/ModalPanel.h"

#include <QStringList>

#include <functional>

class ImageButton;
class QLabel;

// One alert: a title, a message and buttons over the window. Pressing a
// button (by touch or press()) closes the alert and reports the button's
// index in the order given. Title and message are shown as plain text.
class AlertView : public ModalPanel
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 270;

    AlertView(const QString &title, const QString &message, const QStringList &buttons,
              std::function<void(int)> onButton, QWidget *host);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttons() const { return m_buttons; }
    ImageButton *button(int index) const;

    // Closes the alert as if the button had been touched. An index out of range does nothing.
    void press(int index);
    // Presses the first button with that text; false when there is none.
    bool press(const QString &buttonText);

Q_SIGNALS:
    void finished(int index);

protected:
    void layoutCard() override;

private:
    QString m_title;
    QString m_message;
    QStringList m_buttons;
    std::function<void(int)> m_onButton;
    QLabel *m_titleLabel;
    QLabel *m_messageLabel;
    QList<ImageButton *> m_buttonWidgets;
};

#pragma once

#include "platform/ui/ModalPanel.h"

class QLabel;

// One alert: a title, a message and buttons over the window. Button indexes
// follow the order given. Title and message are shown as plain text. Return
// presses the last button, Escape "取消" or else the first one (a single
// button answers both).
class AlertView : public ModalPanel
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 270;

    AlertView(const QString &title, const QString &message, const QStringList &buttons,
              std::function<void(int)> onButton, QWidget *host);

    QString title() const { return m_title; }
    QString message() const { return m_message; }

protected:
    void layoutCard() override;

private:
    QString m_title;
    QString m_message;
    QLabel *m_titleLabel;
    QLabel *m_messageLabel;
};

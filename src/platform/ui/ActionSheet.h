#pragma once

#include "platform/ui/ModalPanel.h"

#include <QStringList>

#include <functional>

class QLabel;
class QScrollArea;

// A sheet of choices that rises from the bottom of the window: a title, an
// optional destructive button, the other buttons and a cancel button. Button
// indexes follow the phone's order: the destructive button first, then the
// others in the order given, then the cancel button.
class ActionSheet : public ModalPanel
{
    Q_OBJECT
public:
    ActionSheet(const QString &title, const QString &cancelTitle, const QString &destructiveTitle,
                const QStringList &otherTitles, std::function<void(int)> onButton, QWidget *host);

    // Shows a sheet over host (null: the key window). Empty cancel or
    // destructive titles leave those buttons out.
    static ActionSheet *showIn(QWidget *host, const QString &title, const QString &cancelTitle,
                               const QString &destructiveTitle, const QStringList &otherTitles,
                               std::function<void(int)> onButton);
    // The sheet shown last and not yet answered, else null.
    static ActionSheet *current();

    QString title() const { return m_title; }
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }

protected:
    void layoutCard() override;

private:
    QString m_title;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    QScrollArea *m_choices;
    QWidget *m_choiceList;
    QLabel *m_titleLabel;
};

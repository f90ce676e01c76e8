#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QWidget;

// The keys every desktop dialog answers: Escape is the dialog's cancel and
// Return (or Enter) presses its default button. While the dialog is shown it
// holds the keyboard focus, so that nothing beneath it takes the keys, and it
// hands the focus back to where it was when it goes.
//
// The keys reach the dialog as every key reaches a widget: from the widget
// with the focus up to its parents. A child that uses Return itself (a
// multi-line text field) keeps it. A button that is disabled or hidden is not
// pressed by its key. An open picker of the dialog (in it or a companion, with
// a dismissal of its own) is the innermost thing open: Escape puts it away,
// and the next Escape is the dialog's.
class DialogKeys : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // Installs the keys on dialog (owned by it). Either button may be null.
    static DialogKeys *install(QWidget *dialog, QAbstractButton *defaultButton, QAbstractButton *cancelButton);
    // For a dialog whose answers are not buttons; an empty action leaves its key alone.
    static DialogKeys *install(QWidget *dialog, Action onReturn, Action onEscape);
    // The keys installed on dialog, or null.
    static DialogKeys *of(const QWidget *dialog);
    // Whether a dialog with keys is shown in window: it answers the keys, and
    // what lies beneath it leaves them alone, even those it lets pass.
    static bool isDialogShownIn(const QWidget *window);

    void setDefaultButton(QAbstractButton *button);
    void setCancelButton(QAbstractButton *button);
    // A widget that belongs to the dialog without being inside it (a picker
    // beside it): keys typed there answer the dialog too, and when it hides
    // holding the keys, they go back to the dialog.
    void addCompanion(QWidget *companion);
    // While this answers false the keys do nothing (the dialog waits for a
    // query under an overlay, say).
    void setEnabledWhen(std::function<bool()> condition) { m_enabledWhen = std::move(condition); }

    // Puts the keyboard focus on the dialog, unless it is within the dialog
    // already; done by itself each time the dialog is shown.
    void takeFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DialogKeys(QWidget *dialog, Action onReturn, Action onEscape);
    bool focusIsWithin() const;
    void giveFocusBack();
    void companionHides(QWidget *companion);
    bool dismissPicker();
    bool answer(int key);

    QWidget *m_dialog;
    QList<QPointer<QWidget>> m_companions;
    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QAbstractButton> m_cancelButton;
    Action m_onReturn;
    Action m_onEscape;
    std::function<bool()> m_enabledWhen;
    QPointer<QWidget> m_focusBefore;
};

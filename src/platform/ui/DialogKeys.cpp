/*
 * Answers Escape, Return and Enter for a dialog by filtering events on the dialog and on any
 * companions it has. A key press that reaches the filter goes through answer, which dismisses a
 * picker, runs an action or clicks a button, and the press is then accepted so it goes no further.
 * Show and Hide events move the focus: showing puts the focus on the dialog and remembers the
 * widget that had it, hiding hands it back, and a companion that hides while holding the focus
 * passes it to the dialog. The helper is a child QObject of the dialog that of finds again, so
 * installing twice on one dialog reuses the same filter.
 */
#include "platform/ui/DialogKeys.h"

#include "platform/ui/DatePicker.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

// Starts with empty actions so that answer falls through to the buttons; on a dialog that already
// has keys this also clears the actions it had.
DialogKeys *DialogKeys::install(QWidget *dialog, QAbstractButton *defaultButton, QAbstractButton *cancelButton)
{
    DialogKeys *keys = install(dialog, Action(), Action());
    keys->setDefaultButton(defaultButton);
    keys->setCancelButton(cancelButton);
    return keys;
}

DialogKeys *DialogKeys::install(QWidget *dialog, Action onReturn, Action onEscape)
{
    // Reinstalling replaces both actions but keeps the buttons, companions and condition already
    // set.
    if (DialogKeys *keys = of(dialog)) {
        keys->m_onReturn = std::move(onReturn);
        keys->m_onEscape = std::move(onEscape);
        return keys;
    }
    // The dialog is the QObject parent, so the dialog deletes the helper.
    return new DialogKeys(dialog, std::move(onReturn), std::move(onEscape));
}

DialogKeys *DialogKeys::of(const QWidget *dialog)
{
    // Only a direct child counts, so a nested dialog's keys are never taken for the outer
    // dialog's.
    return dialog ? dialog->findChild<DialogKeys *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool DialogKeys::isDialogShownIn(const QWidget *window)
{
    if (!window)
        return false;
    // Searches all descendants, so a visible dialog nested anywhere in the window counts even when
    // it does not hold the focus.
    const QList<DialogKeys *> all = window->findChildren<DialogKeys *>();
    return std::any_of(all.cbegin(), all.cend(), [](const DialogKeys *keys) { return keys->m_dialog->isVisible(); });
}

DialogKeys::DialogKeys(QWidget *dialog, Action onReturn, Action onEscape)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_onReturn(std::move(onReturn))
    , m_onEscape(std::move(onEscape))
{
    // A click on the dialog's own background brings the keys back to it.
    if (dialog->focusPolicy() == Qt::NoFocus)
        dialog->setFocusPolicy(Qt::ClickFocus);
    dialog->installEventFilter(this);
    // A dialog that is already visible gets no Show event, so it takes the focus here instead.
    if (dialog->isVisible())
        takeFocus();
}

void DialogKeys::setDefaultButton(QAbstractButton *button)
{
    m_defaultButton = button;
}

void DialogKeys::setCancelButton(QAbstractButton *button)
{
    m_cancelButton = button;
}

void DialogKeys::addCompanion(QWidget *companion)
{
    // Null and already added companions are ignored, so each companion gets the filter only once.
    if (!companion || m_companions.contains(companion))
        return;
    m_companions.append(companion);
    companion->installEventFilter(this);
}

bool DialogKeys::focusIsWithin() const
{
    const QWidget *focus = m_dialog->window()->focusWidget();
    if (!focus)
        return false;
    if (focus == m_dialog || m_dialog->isAncestorOf(focus))
        return true;
    // Companions that have been destroyed are null through QPointer and are skipped.
    for (const QPointer<QWidget> &companion : m_companions) {
        if (companion && (focus == companion || companion->isAncestorOf(focus)))
            return true;
    }
    return false;
}

void DialogKeys::takeFocus()
{
    // Leaving early when the focus is already inside stops a second Show from remembering one of
    // the dialog's own widgets.
    if (!m_dialog->isVisible() || focusIsWithin())
        return;
    // The window's own record of its focus, also while another window is active.
    QWidget *before = m_dialog->window()->focusWidget();
    // The top-level window itself is never kept as the place to return to.
    if (before != m_dialog->window())
        m_focusBefore = before;
    m_dialog->setFocus(Qt::OtherFocusReason);
}

void DialogKeys::giveFocusBack()
{
    if (!focusIsWithin())
        return;
    QWidget *before = m_focusBefore;
    // Cleared first so that a later hide does not return the focus to an old widget.
    m_focusBefore = nullptr;
    // If the remembered widget is gone, hidden or disabled, the focus is cleared instead of
    // staying in the dialog that is hiding.
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else if (QWidget *focus = m_dialog->window()->focusWidget())
        focus->clearFocus();
}

void DialogKeys::companionHides(QWidget *companion)
{
    // A companion that goes while it holds the keys (a day clicked in a
    // picker) hands them to its dialog, not to whatever comes next.
    const QWidget *focus = m_dialog->window()->focusWidget();
    if (m_dialog->isVisible() && focus && (focus == companion || companion->isAncestorOf(focus)))
        m_dialog->setFocus(Qt::OtherFocusReason);
}

bool DialogKeys::answer(int key)
{
    // A false condition leaves every key unanswered, so the press travels on to the parents as
    // usual.
    if (m_enabledWhen && !m_enabledWhen())
        return false;
    const bool escape = key == Qt::Key_Escape;
    // Only Escape can close a picker; Return goes straight to the action or button.
    if (escape && dismissPicker())
        return true;
    const Action &action = escape ? m_onEscape : m_onReturn;
    // An action set for a key takes precedence over the button for that key.
    if (action) {
        action();
        return true;
    }
    QAbstractButton *button = escape ? m_cancelButton : m_defaultButton;
    // Returning false lets the key travel on, for example Return while the default button is
    // disabled.
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool DialogKeys::dismissPicker()
{
    // The dialog is searched before the companions, and only the first dismissible picker found is
    // asked; its dismiss result decides whether Escape was used.
    DatePicker *picker = DatePicker::dismissibleIn(m_dialog);
    for (qsizetype i = 0; !picker && i < m_companions.size(); ++i)
        picker = DatePicker::dismissibleIn(m_companions.at(i));
    return picker && picker->dismiss();
}

bool DialogKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_dialog)
            takeFocus();
        break;
    case QEvent::Hide:
        // Sent before the widget gives up its focus, so it can still go back
        // where it came from instead of to the next widget in the chain.
        if (watched == m_dialog)
            giveFocusBack();
        else
            companionHides(static_cast<QWidget *>(watched));
        break;
    case QEvent::KeyPress: {
        auto *press = static_cast<QKeyEvent *>(event);
        const int key = press->key();
        if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter)
            break;
        // Any modifier other than the keypad one lets the key pass, so Ctrl+Return is ignored
        // while Enter on the keypad is still answered.
        if (press->modifiers() & ~Qt::KeypadModifier)
            break;
        // A held key answers once, not again the dialog that its answer opens.
        if (press->isAutoRepeat())
            return true;
        if (answer(key)) {
            press->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

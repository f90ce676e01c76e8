#pragma once

#include <QWidget>

class ImageButton;
class QLineEdit;

// The phone's search bar: a rounded text field on a tinted strip, with a
// cancel button at its right end that shows only when asked for. The signals
// report what the user does: typing (not texts set by the code), starting to
// edit and pressing cancel. Typed text is taken as it is: no correction, no
// automatic capitals.
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBar(QWidget *parent = nullptr);

    QString text() const;
    // Sets the text without reporting a change.
    void setText(const QString &text);
    void setPlaceholder(const QString &text);

    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows);
    ImageButton *cancelButton() const { return m_cancel; }
    QLineEdit *textField() const { return m_field; }

    // Ends editing (the keyboard goes).
    void resignFirstResponder();

Q_SIGNALS:
    void textDidChange(const QString &text);
    void textDidBeginEditing();
    void cancelButtonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChildren();

    QLineEdit *m_field;
    ImageButton *m_cancel;
    bool m_showsCancel = false;
};

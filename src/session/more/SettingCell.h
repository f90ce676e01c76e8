#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// The row of the address editor: a hint and the address as free text.
class SettingCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 97;

    explicit SettingCell(QWidget *parent = nullptr);

    QLabel *hintLabel() const { return m_hintLabel; }
    QPlainTextEdit *valueTextView() const { return m_valueTextView; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_hintLabel;
    QPlainTextEdit *m_valueTextView;
};

#pragma once

#include <QWidget>

class CharWrapLabel;
class QLabel;

// A row of the vehicle status screen: the title on the left and the value,
// grey, on the right. The value wraps between any two characters (addresses
// have no blanks), is centred, and its font shrinks until it fits.
class VehicleStatusViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    static constexpr int addressRowHeight = 60;

    explicit VehicleStatusViewCell(QWidget *parent = nullptr);

    QLabel *stringKey() const;
    QLabel *stringValue() const;

    // Places the labels for a row of this height (title at x 10, 70 wide;
    // value at x 90, 200 wide).
    void configure(const QString &title, int height);
    void setStringValueString(const QString &text);

private:
    QLabel *m_key;
    CharWrapLabel *m_value;
};

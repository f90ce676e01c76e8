#pragma once

#include <QLabel>

// A plain-text label that breaks lines between any two characters (an address
// has no spaces to break at) and shrinks its font until the text fits.
class CharWrapLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CharWrapLabel(QWidget *parent = nullptr);

    // The font size the text is drawn with now.
    int fittedPixelSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont fittedFont() const;
};

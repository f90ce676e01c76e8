#pragma once

#include <QString>

class QLabel;
class QTableView;
class QWidget;

// What the result screens of the alarm and chart family share: the tiled
// "info_bg.png" background and the caption labels over it.
namespace ResultScreenStyle {
// Blue captions on the pattern.
constexpr unsigned captionColor = 0x0E74C1;
// Fills widget's background with the pattern (a plain light colour without it).
void setPatternBackground(QWidget *widget);
// A one-line plain-text caption at (x, y, w, h), system font 14.
QLabel *caption(QWidget *parent, int x, int y, int w, int h, const QString &text = QString());
// A list of rows 40 points high, without heads or grid, selecting whole
// rows, never edited; it neither scrolls sideways nor takes the keyboard's
// focus away from the screen.
QTableView *table(QWidget *parent);
} // namespace ResultScreenStyle

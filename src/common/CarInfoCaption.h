#pragma once

class QLabel;
class QWidget;

// The "当前车辆" caption at the top of the vehicle's tabs: one look for all
// of them, whatever text each tab puts in.
namespace CarInfoCaption {
// A plain-text label, system font 16, blue, left-aligned and centred
// vertically; the tab places it and sets its text.
QLabel *label(QWidget *parent);
} // namespace CarInfoCaption

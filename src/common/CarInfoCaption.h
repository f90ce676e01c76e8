#pragma once

#include <QString>

class QLabel;
class QWidget;

// The "当前车辆" caption at the top of the vehicle's tabs: one look for all
// of them, whatever text each tab puts in.
namespace CarInfoCaption {
// A plain-text label, system font 16, blue, left-aligned and centred
// vertically; the tab places it and sets its text.
QLabel *label(QWidget *parent);
// The caption's word for the vehicle's state: "在线" or "不在线".
QString onlineWord(bool online);
} // namespace CarInfoCaption

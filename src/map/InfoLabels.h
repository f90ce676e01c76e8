#pragma once

#include <QRect>

class QLabel;
class QWidget;

// The labels of the bubbles' information views: small dark plain text.
namespace InfoLabels {
QLabel *make(QWidget *parent, const QRect &frame);
// Gives an existing label the same look.
QLabel *setUp(QLabel *label, const QRect &frame);
} // namespace InfoLabels

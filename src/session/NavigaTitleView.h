#pragma once

class QLabel;

// The application title that most screens show in their navigation bar.
class NavigaTitleView
{
public:
    // A new 100 x 30 label: "Quonda北斗", white, bold 18, centred, clear background.
    static QLabel *navigaTitleView();
};

#pragma once

class QLabel;
class QWidget;

// The application's title in the navigation bars: "Quonda北斗", bold, white,
// centred, on a clear background. The screens set it as their navigation
// item's title view.
class NavigaTitleView
{
public:
    // A new label, 30 points high and at least 100 wide: it widens to its
    // text, since the installed font sets "Quonda北斗" wider than 100 points.
    static QLabel *navigaTitleView(QWidget *parent = nullptr);

    static constexpr int minimumWidth = 100;
    static constexpr int height = 30;
};

#pragma once

class QLabel;
class QWidget;

// A second holder of the application's title label, for screens laid out
// elsewhere; it gives the very label of NavigaTitleView.
class NavigationTitleView
{
public:
    static QLabel *navigationTitleView(QWidget *parent = nullptr);
};

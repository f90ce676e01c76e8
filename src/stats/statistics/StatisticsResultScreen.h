#pragma once

#include "platform/ui/Screen.h"

class QLabel;
class StatisticsList;

// What the three statistics result lists share: the application's title and
// a back button in the navigation bar, the patterned background, the line of
// the current vehicle at the top and the lines below it, and the list.
class StatisticsResultScreen : public Screen
{
    Q_OBJECT
public:
    static constexpr int lineHeight = 26;

    explicit StatisticsResultScreen(QWidget *parent = nullptr);

    QLabel *currentVehicle() const { return m_currentVehicle; }
    StatisticsList *tableView() const { return m_tableView; }

    // Returns to the statistics menu.
    void onBack();

protected:
    // Adds the current-vehicle line and returns a new line below the last one.
    QLabel *addLine();
    // Places the list below the lines, at y, reaching down to the screen's
    // bottom (the window's, under the navigation bar), so that the last row
    // (a total) can be scrolled fully into view on either screen.
    void setList(StatisticsList *list, int y);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_currentVehicle = nullptr;
    StatisticsList *m_tableView = nullptr;
    int m_lines = 0;
    int m_listY = 0;
};

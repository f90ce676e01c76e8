#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// A row of the playback settings with one switch, stored in the settings file
// as it is turned. Nothing in the application shows it (the More tab has its
// own rows for these settings).
class PathPlayStyleCell : public QWidget
{
    Q_OBJECT
public:
    explicit PathPlayStyleCell(QWidget *parent = nullptr);

    QCheckBox *lineSwitch() const { return m_switch; }
    QLabel *titleLabel() const { return m_title; }

    // Stores the switch's state as a boolean under its key and saves the settings.
    void switchAction(QCheckBox *sender);

private:
    QCheckBox *m_switch;
    QLabel *m_title;
};

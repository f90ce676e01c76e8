#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// A row of the playback settings with one switch, stored in the settings file
// as it is turned. Nothing in the application shows it (the More tab has its
// own rows for these settings).
class CourseDownloadCell : public QWidget
{
    Q_OBJECT
public:
    explicit CourseDownloadCell(QWidget *parent = nullptr);

    QCheckBox *switchControl() const { return m_switch; }
    QLabel *titleLabel() const { return m_title; }

    // Stores the switch's state as a boolean under its key and saves the settings.
    void onZeroVelocityChanged(QCheckBox *sender);

private:
    QCheckBox *m_switch;
    QLabel *m_title;
};

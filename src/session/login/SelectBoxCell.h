#pragma once

#include <QWidget>

class ImageButton;
class QLabel;

// One row of the login history's drop-down: a remembered name and the button
// that forgets it. Tapping the row elsewhere chooses the name.
class SelectBoxCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;

    explicit SelectBoxCell(QWidget *parent = nullptr);

    void setUserNames(const QString &name);
    QString userNameText() const;
    QLabel *userName() const { return m_userName; }
    ImageButton *deleteButton() const { return m_deleteButton; }

    // Forgets the row's name (its entry, its place in the list and its
    // password), then posts "deleteUser".
    void deleteUser();

Q_SIGNALS:
    void chosen(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_userName;
    ImageButton *m_deleteButton;
    bool m_pressed = false;
};

#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class BECheckBox;
class ImageButton;
class QLabel;

// Told after each click of a check box.
class BECheckBoxDelegate
{
public:
    virtual ~BECheckBoxDelegate() = default;
    virtual void checkBoxClicked(BECheckBox *checkBox) = 0;
};

// A check box or radio button of the command forms: a picture (off or on)
// with a title to its right. A box without a group toggles; the boxes of a
// radio group (each box's groups holds all of them, itself included) keep
// exactly one on: clicking one turns it on and the others off, clicking the
// one that is on leaves it on.
class BECheckBox : public QWidget
{
    Q_OBJECT
public:
    // offset: the gap between the picture and the title. Without a title the
    // picture's button fills the box.
    BECheckBox(const QRect &frame, const QString &offName, const QString &onName, const QString &title, int offset,
               QWidget *parent = nullptr);

    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);
    QList<QPointer<BECheckBox>> groups() const { return m_groups; }
    void setGroups(const QList<BECheckBox *> &groups);
    BECheckBoxDelegate *checkBoxDelegate() const { return m_checkBoxDelegate; }
    void setCheckBoxDelegate(BECheckBoxDelegate *delegate) { m_checkBoxDelegate = delegate; }

    QString title() const;
    ImageButton *button() const { return m_button; }
    QLabel *titleLabel() const { return m_label; }

    // A click on the box, as a touch of its picture or title does.
    void click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_offName;
    QString m_onName;
    QList<QPointer<BECheckBox>> m_groups;
    bool m_isChecked = false;
    BECheckBoxDelegate *m_checkBoxDelegate = nullptr;
    ImageButton *m_button;
    QLabel *m_label = nullptr;
};

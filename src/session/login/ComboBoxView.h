#pragma once

#include "session/login/LoginHistory.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class ImageButton;
class QLineEdit;
class SelectBoxCell;

// The drop-down of the login history under the user-name field: one row per
// remembered name. Choosing a row fills the user-name and password fields and
// the server settings from its entry and posts "selectUserType"; a row's
// delete button forgets the name. The login screen builds a new drop-down at
// every open and close. The pull-down button's arrow follows the list: ▲
// while it is shown, ▼ once it is hidden, however it closed.
class ComboBoxView : public QWidget
{
    Q_OBJECT
public:
    // The pull-down button's pictures: the list closed (▼) and open (▲).
    static const QString pulldownClosedImage;
    static const QString pulldownOpenImage;

    explicit ComboBoxView(QWidget *parent = nullptr);

    // Creates the list at (0, 1) with the rect's size, hidden.
    void initCompentWithFrame(const QRect &rect);
    void show();
    void hidden();
    void pulldownButtonWasClicked();
    void setContent(const QString &text);

    bool showComboBox() const { return m_showComboBox; }
    QStringList comboBoxDatasource() const { return m_comboBoxDatasource; }
    void setComboBoxDatasource(const QStringList &names);
    void setSelectContent(QLineEdit *field);
    void setPassTextField(QLineEdit *field);
    void setPulldownButton(ImageButton *button);
    void setLoginDic(const LoginHistory &history) { m_loginDic = history; }
    QWidget *comboBoxTableView() const { return m_comboBoxTableView; }
    // The rows on show (for tests and the screen).
    QList<SelectBoxCell *> cells() const;

    // Choosing a row (what a tap on it does).
    void didSelectRowAtIndexPath(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadData();

    QStringList m_comboBoxDatasource;
    QPointer<QLineEdit> m_selectContent;
    QPointer<QLineEdit> m_passTextField;
    QPointer<ImageButton> m_pulldownButton;
    LoginHistory m_loginDic;
    QWidget *m_border;
    QWidget *m_comboBoxTableView = nullptr;
    bool m_showComboBox = false;
};

#pragma once

#include "core/entities/Alarm.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Screen.h"

#include <QList>
#include <QPointF>
#include <QPointer>

class AlarmListModel;
class QTableView;
class QWidget;

// The alarm archive as a list, newest first: vehicle, day and alarm text,
// red while unread. A row opens the alarm's detail; a row can be deleted (a
// leftward swipe or a right click shows its "删除" button) and "清空" empties
// the whole archive after a confirming sheet. Deletions and the clearing go
// to the archive file at once. The list is read anew each time the screen
// is about to appear. Main thread only.
class VEMAlarmsView : public Screen
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    static constexpr int headerHeight = 40;
    // How far a row must be swiped to the left to offer its delete button.
    static constexpr int swipeDistance = 30;

    explicit VEMAlarmsView(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    QList<AlarmPtr> data() const;
    QTableView *tableView() const { return m_tableView; }
    AlarmListModel *model() const { return m_model; }
    QWidget *headerView() const { return m_headerView; }
    ImageButton *clearButton() const { return m_clearButton; }
    // The delete button on show, null when none is.
    ImageButton *deleteButton() const;
    // The row whose delete button shows, -1 for none.
    int deleteRow() const { return m_deleteRow; }

    void didSelectRow(int row);
    // Offers the delete button on a row.
    void showDeleteButton(int row);
    void hideDeleteButton();
    // Deletes one row's alarm from the list and the archive.
    void commitDelete(int row);
    // The "清空" button: the confirming sheet.
    void clear();
    ActionSheet *clearSheet() const { return m_clearSheet; }
    void onBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AlarmListModel *m_model;
    QTableView *m_tableView = nullptr;
    QWidget *m_headerView = nullptr;
    ImageButton *m_clearButton = nullptr;
    QPointer<ImageButton> m_deleteButton;
    int m_deleteRow = -1;
    QPointer<ActionSheet> m_clearSheet;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_swiped = false;
};

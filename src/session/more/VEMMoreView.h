#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>

class ImageButton;
class MoreCell;
class MoreTabHost;
class QLabel;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;

// The More tab of a vehicle's main screen: the current vehicle with its online
// state, the playback and display settings (each chosen on an action sheet
// and written to the settings file), the version screen and the store check,
// switch user, alarm binding for single-vehicle users, the password screen,
// and the exit button. The main screen sets carMsg and the host, places the
// view and calls its appearance hooks.
class VEMMoreView : public Screen
{
    Q_OBJECT
public:
    // Hiding the bind or unbind overlay after its result.
    static constexpr int bindResultMs = 1000;
    static constexpr int unbindResultMs = 1500;
    // The link write of the binding frames.
    static constexpr double bindWriteTimeoutSeconds = 5;
    static constexpr long bindWriteTag = 0;

    explicit VEMMoreView(QWidget *parent = nullptr);
    ~VEMMoreView() override;

    CarMsgEntity carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg);
    MoreTabHost *parentView() const { return m_parentView; }
    void setParentView(MoreTabHost *parentView) { m_parentView = parentView; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Actions.
    void onExit();
    void softwareUpdates();
    void switchUser();
    void resetLastData();
    void bind();
    void unbind();
    void updateOnLineState(const Notification &notification);

    // Value texts of the settings rows.
    static QString palyMethod2Text(const QVariant &value);
    static QString palySpeed2Text(const QVariant &value);
    static QString position2Text(const QVariant &value);

    // The list.
    void reloadData();
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    // The row on show, null when there is none.
    MoreCell *cellForRow(int section, int row) const;
    QLabel *curCarInfoLabel() const { return m_curCarInfoLabel; }
    QScrollArea *tableView() const { return m_tableView; }
    ImageButton *exitButton() const { return m_exitButton; }
    bool isBubiao() const { return m_isBubiao; }
    QVariantMap info() const { return m_info; }

    // The sheets and alerts shown last (null once answered).
    ActionSheet *playMethodActionSheet() const { return m_playMethodActionSheet; }
    ActionSheet *playSpeedActionSheet() const { return m_playSpeedActionSheet; }
    ActionSheet *downSpeedActionSheet() const { return m_downSpeedActionSheet; }
    ActionSheet *positionActionSheet() const { return m_positionActionSheet; }
    AlertView *updateAlert() const { return m_updateAlert; }
    AlertView *exitAlert() const { return m_exitAlert; }

    // Makes the screen of the password row for a vehicle (until the password
    // screen exists, a placeholder of that name).
    using ScreenRoute = std::function<Screen *(const CarMsgEntity &carMsg)>;
    static void setPasswordScreenRoute(ScreenRoute route);
    static Screen *makePasswordScreen(const CarMsgEntity &carMsg);
    // Ends the process with a status (QCoreApplication::exit unless replaced; tests).
    using ExitHandler = std::function<void(int status)>;
    static void setExitHandler(ExitHandler handler);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row;
    QList<Row> rowsForSection(int section) const;
    void didSelectRow(int section, int row);
    // Sizes the list's content to its rows (at least the visible area).
    void layoutTable();
    void pushScreen(Screen *screen);
    void showCarInfo(const QString &format, bool online);
    void chooseSetting(int row);
    void fetchBindState();
    void applyBindState(const std::optional<QVariantMap> &answer);
    // Bind (true) or unbind (false), under the progress overlay.
    void changeBinding(bool binding);

    CarMsgEntity m_carMsg;
    MoreTabHost *m_parentView = nullptr;
    QLabel *m_curCarInfoLabel = nullptr;
    QScrollArea *m_tableView = nullptr;
    QScrollBar *m_scrollIndicator = nullptr;
    QWidget *m_tableContent = nullptr;
    QVBoxLayout *m_sectionsLayout = nullptr;
    ImageButton *m_exitButton = nullptr;
    QList<QList<MoreCell *>> m_cells;
    QPointer<ActionSheet> m_playMethodActionSheet;
    QPointer<ActionSheet> m_playSpeedActionSheet;
    QPointer<ActionSheet> m_downSpeedActionSheet;
    QPointer<ActionSheet> m_positionActionSheet;
    QPointer<AlertView> m_updateAlert;
    QPointer<AlertView> m_exitAlert;
    bool m_isBubiao = false;
    QVariantMap m_info;
    // Binds and unbinds started, so that a bind state asked for before one of
    // them is not applied after it.
    quint64 m_bindChanges = 0;
    NotificationObserver m_onlineObserver;
};

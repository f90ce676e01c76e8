#pragma once

#include "control/remote/VEMRemoteContentView.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/CoverWidget.h"

#include <QMetaObject>
#include <QPointer>

#include <optional>
#include <utility>

class ImageButton;
class QLabel;
class QScrollArea;

// Told which button of a command dialog was pressed, with the dialog's form.
class VEMAlertViewDelegate
{
public:
    // The indexes of the dialog's buttons.
    static constexpr int okIndex = 0;
    static constexpr int cancelIndex = 1;
    static constexpr int intervalQueryIndex = 2;
    static constexpr int upgradeQueryIndex = 3;

    virtual ~VEMAlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(VEMRemoteContentView *form, int index) = 0;
};

// The modal dialog of a remote command: a white box over the whole window
// with a title bar, the command's form, and OK and cancel (the interval and
// upgrade forms also have a query button in the title bar). OK validates the
// form first; refused input leaves the dialog open with what was typed. The
// picture dialog enters a receiving state on OK and stays open until the
// picture is done or failed ("picturesInDone", "picturesInFail"); the upgrade
// dialog stays open after OK for the terminal query. Nothing waits for it.
class VEMAlertView : public CoverWidget
{
    Q_OBJECT
public:
    static constexpr int boxWidth = 302;
    static constexpr int titleBarHeight = 40;
    // It comes in growing from this scale, and from transparent, to its size.
    static constexpr int growInMs = 200;
    static constexpr qreal growFrom = 0.2;
    static constexpr int keyboardShiftMs = 300;
    static constexpr int pictureNoticeMs = 1000;

    // Takes the form as its child. host: the window to cover (null: a window
    // of its own, of the phone screen's size).
    VEMAlertView(VEMRemoteContentView *contentView, const QString &title, QWidget *host);
    ~VEMAlertView() override;

    VEMRemoteContentView *contentView() const { return m_contentView; }
    VEMAlertViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VEMAlertViewDelegate *delegate) { m_delegate = delegate; }
    QString title() const;

    ImageButton *okButton() const { return m_okButton; }
    ImageButton *cancelButton() const { return m_cancelButton; }
    // Null unless the form is the interval or the upgrade form.
    ImageButton *queryButton() const { return m_queryButton; }
    QWidget *box() const { return m_box; }
    // The part of the box that shows the form; it scrolls when the form is
    // taller than the room the window leaves.
    QScrollArea *formArea() const { return m_formArea; }
    bool isShow() const { return m_isShow; }

    // Shows the dialog on top of its host, growing in.
    void present();
    // While it grows in: the box's scale and opacity; absent once in place.
    std::optional<std::pair<qreal, qreal>> growState() const;
    bool isDismissed() const { return m_dismissed; }

    // Actions.
    void doneAction();
    void cancelAction();
    void ask();
    // The picture is done or failed: the dialog is usable again.
    void picturesInDone();
    // Moves the box up while the on-screen keyboard shows (upgrade form).
    void keyboardWillShowOrHide(bool showing);
    // A touch on the box ends editing.
    void onBackGround();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the box out around a form of that height.
    void fitForm(int formHeight);
    void enterReceivingState();
    void stopObservingKeyboard();
    void layoutBox();
    // The band of the dialog (top, bottom) that the box may take: below the
    // navigation bar, above the window's bottom.
    std::pair<int, int> allowedSpan() const;
    void dismiss();

    QPointer<VEMRemoteContentView> m_contentView;
    VEMAlertViewDelegate *m_delegate = nullptr;
    QWidget *m_box;
    QScrollArea *m_formArea = nullptr;
    int m_formHeight = 0;
    QLabel *m_titleLabel;
    ImageButton *m_okButton;
    ImageButton *m_cancelButton;
    ImageButton *m_queryButton = nullptr;
    bool m_isShow = false;
    int m_shift = 0;
    bool m_dismissed = false;
    QMetaObject::Connection m_keyboardConnection;
    NotificationObserver m_doneObserver;
    NotificationObserver m_failObserver;
};

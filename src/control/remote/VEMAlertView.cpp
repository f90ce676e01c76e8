/*
 * Shows a command form in a rounded box over the screen it covers, with a title bar, a scrolling
 * form area and OK and Cancel buttons, and passes each button to the delegate with the form.
 * layoutBox places the box from the form's height, the span below the navigation bar and the
 * keyboard shift, so fitForm, resizes and keyboard steps all end there. The picture form (tag 1)
 * waits on the picture notifications, the interval and upgrade forms (tags 2 and 3) get a query
 * button, and dismiss ends the dialog once, by deferred deletion.
 */
#include "control/remote/VEMAlertView.h"

#include "control/remote/VEMRemoteContentView.h"
#include "core/manager/AppMemoryData.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QInputMethod>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace {
constexpr int cornerRadius = 8;
// What the box keeps around its form: the title bar above, the buttons below.
constexpr int boxChrome = 80;
// While the keyboard shortens the box, the form keeps at least this much in view.
constexpr int leastFormInView = 40;

// The dialog's white box: rounded, clipping its background pictures, and a
// touch on it ends editing.
class DialogBox : public QWidget
{
public:
    DialogBox(VEMAlertView *dialog, int formHeight)
        : QWidget(dialog)
        , m_dialog(dialog)
        , m_formHeight(formHeight)
    { }

    // layoutBox passes the height of the form in view, which places the divider drawn below it.
    void setFormHeight(int formHeight)
    {
        m_formHeight = formHeight;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        // Everything drawn afterwards is clipped to the rounded outline, including the background
        // picture, which is taller than the box.
        painter.setClipPath(clip);
        painter.fillRect(rect(), Qt::white);
        const int w = VEMAlertView::boxWidth;
        painter.drawPixmap(QRect(0, 0, w, m_formHeight + 125), Images::pixmap(QStringLiteral("sub_bg.png")));
        painter.drawPixmap(QRect(0, 0, w, VEMAlertView::titleBarHeight),
                           Images::pixmap(QStringLiteral("alarm_title_bg.png")));
        painter.drawPixmap(QRect(9, 5, 30, 30), Images::pixmap(QStringLiteral("dialog_title_image.png")));
        painter.setPen(Qt::black);
        // The divider sits 10 above the buttons, which layoutBox places 45 below the visible
        // form's height.
        painter.drawLine(0, m_formHeight + 35, w, m_formHeight + 35);
    }
    // A touch on the box's own background ends editing.
    void mousePressEvent(QMouseEvent *) override { m_dialog->onBackGround(); }

private:
    VEMAlertView *m_dialog;
    int m_formHeight;
};

// Draws the box scaled about its centre and faded, for its coming in.
class GrowEffect : public QGraphicsEffect
{
public:
    explicit GrowEffect(QObject *parent)
        : QGraphicsEffect(parent)
    { }

    qreal scale() const { return m_scale; }
    qreal opacity() const { return m_opacity; }
    void setProgress(qreal scale, qreal opacity)
    {
        m_scale = scale;
        m_opacity = opacity;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // The box's own pixmap in logical coordinates; offset is where it would be drawn unscaled.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        // Nothing is drawn while fully transparent, the state present starts from.
        if (pixmap.isNull() || m_opacity <= 0)
            return;
        const QRectF area(offset, pixmap.deviceIndependentSize());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * m_opacity);
        // Scaling between two translations makes the centre the fixed point, so the box grows
        // outward from its middle.
        painter->translate(area.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-area.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_scale = 1;
    qreal m_opacity = 1;
};

ImageButton *dialogButton(const QString &title, const QString &background, QWidget *parent)
{
    auto *button = new ImageButton(title, parent);
    button->setBackgroundImage(background);
    button->setTitleColor(Qt::black);
    // Disabled buttons, such as OK while a picture is received, show grey titles.
    button->setTitleColor(QColor(0x99, 0x99, 0x99), ImageButton::State::Disabled);
    button->setFont(SystemFont::ofSize(17));
    return button;
}
} // namespace

VEMAlertView::VEMAlertView(VEMRemoteContentView *contentView, const QString &title, QWidget *host)
    : CoverWidget(host)
    , m_contentView(contentView)
    , m_box(new DialogBox(this, contentView->height()))
    , m_titleLabel(new QLabel(title, m_box))
    , m_okButton(dialogButton(tr("确定"), QStringLiteral("url_set_button_selected.png"), m_box))
    , m_cancelButton(dialogButton(tr("取消"), QStringLiteral("url_set_button_select.png"), m_box))
{
    setObjectName(QStringLiteral("VEMAlertView"));
    // Without a host the cover takes the screen's size.
    if (!host)
        resize(ScreenMetrics::screenSize());
    const int h = contentView->height();

    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setGeometry(40, 0, boxWidth, titleBarHeight);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setFont(SystemFont::ofSize(17));
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(titlePalette);

    // The form scrolls inside the box where the window is too short for it
    // (the upgrade form with a long answer on the short screen).
    m_formArea = new QScrollArea(m_box);
    m_formArea->setObjectName(QStringLiteral("formArea"));
    m_formArea->setFrameShape(QFrame::NoFrame);
    m_formArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not resizable: the form keeps its own height and the area scrolls it when the box is
    // shorter.
    m_formArea->setWidgetResizable(false);
    m_formArea->viewport()->setAutoFillBackground(false);
    contentView->setGeometry(0, 0, boxWidth, h);
    m_formArea->setWidget(contentView);
    contentView->setAutoFillBackground(false);
    contentView->show();
    // The upgrade form grows with a long answer of the upgrade server.
    connect(contentView, &VEMRemoteContentView::formHeightChanged, this, &VEMAlertView::fitForm);
    // Lays out once with the form's starting height, before any growth signal arrives.
    fitForm(h);
    connect(m_okButton, &ImageButton::clicked, this, &VEMAlertView::doneAction);
    connect(m_cancelButton, &ImageButton::clicked, this, &VEMAlertView::cancelAction);
    DialogKeys::install(this, m_okButton, m_cancelButton);

    const int tag = contentView->tag();
    if (tag == 2 || tag == 3) {
        m_queryButton = new ImageButton(tr("查询  "), m_box);
        m_queryButton->setBackgroundImage(QStringLiteral("new_back.png"));
        m_queryButton->setTitleColor(Qt::white);
        m_queryButton->setFont(SystemFont::ofSize(14));
        // Centred at nine tenths of the box width in the title bar, with a 60 by 40 touch area.
        const QPoint centre(int(boxWidth * 0.9), titleBarHeight / 2);
        m_queryButton->setGeometry(centre.x() - 30, centre.y() - 20, 60, 40);
        // It answers the touch itself, not its release.
        connect(m_queryButton, &ImageButton::pressed, this, &VEMAlertView::ask);
    }
    if (tag == 3) {
        // Only the upgrade form follows the keyboard; the connection is kept so
        // stopObservingKeyboard can cut it.
        m_keyboardConnection = connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, this,
                                       [this] { keyboardWillShowOrHide(QGuiApplication::inputMethod()->isVisible()); });
    }
    if (tag == 1) {
        NotificationCenter &center = NotificationCenter::defaultCenter();
        m_doneObserver = center.addObserver(this, QLatin1String(NotificationNames::picturesInDone),
                                            [this](const Notification &) { picturesInDone(); });
        // A failed picture ends the waiting just as a finished one does.
        m_failObserver = center.addObserver(this, QLatin1String(NotificationNames::picturesInFail),
                                            [this](const Notification &) { picturesInDone(); });
        // A picture still being received from an earlier dialog opens this one already waiting,
        // with OK disabled.
        if (AppMemoryData::sharedInstance().isPictureProgress())
            enterReceivingState();
    }
    layoutBox();
}

VEMAlertView::~VEMAlertView() = default;

void VEMAlertView::fitForm(int formHeight)
{
    m_formHeight = formHeight;
    if (m_contentView)
        m_contentView->resize(boxWidth, formHeight);
    layoutBox();
}

std::pair<int, int> VEMAlertView::allowedSpan() const
{
    // The box stays below the navigation bar of the window it covers and
    // above the window's bottom; the tab strip down there it may cover.
    int top = 0;
    // The host if there is one, else this cover, yields the navigation controller: a phone window
    // names its own, otherwise the first child found is used.
    const QWidget *cover = host() ? host() : this;
    const auto *phone = qobject_cast<const PhoneWindow *>(cover);
    const NavigationController *navigation
        = phone ? phone->navigationController() : cover->findChild<NavigationController *>();
    // Only a visible bar in this cover's window counts, since both points are mapped through that
    // window.
    if (navigation && navigation->isVisible() && navigation->window() == window()) {
        const QWidget *shown = window();
        top = mapFrom(shown, navigation->mapTo(shown, navigation->contentRect().topLeft())).y();
    }
    const int bottom = height();
    // Clamped so a bar mapped above this cover or below its bottom still gives a usable span.
    return { std::clamp(top, 0, bottom), bottom };
}

QString VEMAlertView::title() const
{
    return m_titleLabel->text();
}

void VEMAlertView::present()
{
    show();
    raise();
    // The effect hangs on the box, starting at growFrom scale and fully transparent.
    auto *effect = new GrowEffect(m_box);
    effect->setProgress(growFrom, 0);
    m_box->setGraphicsEffect(effect);
    // The animation may outlive the box, so each step goes through a guarded pointer.
    QPointer<QWidget> box(m_box);
    TimedAnimation::run(
        this, growInMs,
        [box](qreal progress) {
            if (box && box->graphicsEffect())
                static_cast<GrowEffect *>(box->graphicsEffect())
                    ->setProgress(growFrom + (1 - growFrom) * progress, progress);
        },
        [box] {
            // Drawn directly once in place: the effect would only cost repaints.
            if (box)
                box->setGraphicsEffect(nullptr);
        });
}

std::optional<std::pair<qreal, qreal>> VEMAlertView::growState() const
{
    // Present only during the grow-in; absent before present and once the animation has finished.
    const auto *effect = dynamic_cast<const GrowEffect *>(m_box->graphicsEffect());
    if (!effect)
        return std::nullopt;
    return std::pair(effect->scale(), effect->opacity());
}

void VEMAlertView::layoutBox()
{
    // Nothing to place until the constructor has created the form area.
    if (!m_formArea)
        return;
    const int full = m_formHeight + boxChrome;
    const auto [top, bottom] = allowedSpan();
    // Centred on the window, whose frame starts 5 points above it.
    const int centred = (height() - full) / 2 - 5;
    int boxTop = 0;
    int boxBottom = 0;
    if (m_shift == 0) {
        // Clamped between the bar's edge and the last top where the whole box fits; with top 64 it
        // stays 95 and the bottom is 375, so all 200 of the form is in view. When the span is
        // shorter than the box, the top wins and the bottom is cut at the window's edge.
        boxTop = std::clamp(centred, top, std::max(top, bottom - full));
        boxBottom = std::min(bottom, boxTop + full);
    } else {
        // The keyboard: the lower edge rises by the whole shift, the top only
        // as far as the navigation bar; the form scrolls in what is left.
        boxTop = std::max(top, centred - m_shift);
        // With a shift of 112 and the numbers above, the top is max(64, −17) = 64 and the bottom
        // min(480, max(263, 184)) = 263, leaving 119 of the form to scroll in; the second term
        // keeps at least 40 of the form however far the shift goes.
        boxBottom = std::min(bottom, std::max(centred - m_shift + full, boxTop + boxChrome + leastFormInView));
    }
    // Never negative, so a span too short for the chrome gives an empty form area rather than a
    // reversed box.
    const int inView = std::max(0, boxBottom - boxTop - boxChrome);
    m_box->setGeometry((width() - boxWidth) / 2, boxTop, boxWidth, inView + boxChrome);
    static_cast<DialogBox *>(m_box)->setFormHeight(inView);
    m_formArea->setGeometry(0, titleBarHeight, boxWidth, inView);
    // The buttons follow the visible form's height, so they stay inside the box as it shrinks for
    // the keyboard.
    m_okButton->setGeometry(60, inView + 45, 90, 30);
    m_cancelButton->setGeometry(180, inView + 45, 90, 30);
}

void VEMAlertView::resizeEvent(QResizeEvent *event)
{
    CoverWidget::resizeEvent(event);
    // The span and the centre depend on this cover's size, so each resize moves the box.
    layoutBox();
}

void VEMAlertView::paintEvent(QPaintEvent *)
{
    // Clear: the screen below stays visible.
}

void VEMAlertView::stopObservingKeyboard()
{
    // Disconnecting a connection that was never made or is already cut does nothing, so this may
    // run for any form and more than once.
    QObject::disconnect(m_keyboardConnection);
}

void VEMAlertView::keyboardWillShowOrHide(bool showing)
{
    // Repeated reports of the same keyboard state start no new animation.
    if (m_isShow && showing)
        return;
    if (!m_isShow && !showing)
        return;
    m_isShow = showing;
    // The shift is 35% of the screen width, e.g. 112 on a screen 320 wide.
    const int distance = int(0.35 * ScreenMetrics::screenSize().width());
    const int from = m_shift;
    const int to = showing ? distance : 0;
    // Animates from the current shift, so a keyboard hidden mid-rise brings the box back from
    // where it is; each step lays the box out again.
    TimedAnimation::run(this, keyboardShiftMs, [this, from, to](qreal progress) {
        m_shift = int(from + (to - from) * progress);
        layoutBox();
    });
}

void VEMAlertView::onBackGround()
{
    // Only focus inside the box is cleared, but the keyboard is hidden either way.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_box->isAncestorOf(focused))
        focused->clearFocus();
    QGuiApplication::inputMethod()->hide();
}

void VEMAlertView::enterReceivingState()
{
    // The shared flag is set first, so a dialog opened later, or a cancel, sees that a picture is
    // being received.
    AppMemoryData::sharedInstance().setIsPictureProgress(true);
    m_okButton->setEnabled(false);
    if (!m_contentView)
        return;
    if (Spinner *indicator = m_contentView->indicator()) {
        indicator->show();
        indicator->startAnimating();
    }
    // The form's controls are looked up by tag and may be missing, so each is tested before use.
    if (QLabel *receiving = m_contentView->label(1016)) {
        receiving->setText(tr("接收中..."));
        receiving->show();
    }
    for (int tag : { 1017, 1018 }) {
        if (ImageButton *button = m_contentView->button(tag))
            button->setEnabled(false);
    }
}

void VEMAlertView::doneAction()
{
    // Once dismissed, or with the form gone, OK does nothing.
    if (m_dismissed || !m_contentView)
        return;
    // The box stops following the keyboard from the first OK, even when the input is then refused.
    stopObservingKeyboard();
    const int tag = m_contentView->tag();
    // The picture form has no checks in validate, so it always goes on to the delegate after
    // entering the waiting state.
    if (tag == 1)
        enterReceivingState();
    if (const auto refusal = RemoteFormRules::validate(tag, m_contentView->texts())) {
        AlertPresenter::shared().show(refusal->title, refusal->message, { refusal->button });
        return;
    }
    // The upgrade dialog stays open after OK; disabling OK keeps it from sending twice.
    if (tag == 3)
        m_okButton->setEnabled(false);
    // The delegate may delete this dialog, so it is tested through a guarded pointer before
    // dismissing.
    QPointer<VEMAlertView> self(this);
    if (m_delegate)
        m_delegate->clickedButtonAtIndex(m_contentView, VEMAlertViewDelegate::okIndex);
    // The picture and upgrade dialogs stay for their results; the others close at once.
    if (self && tag != 1 && tag != 3)
        dismiss();
}

void VEMAlertView::cancelAction()
{
    if (m_dismissed)
        return;
    QPointer<VEMAlertView> self(this);
    // The delegate hears of the cancel before anything is torn down, and may delete the dialog.
    if (m_delegate)
        m_delegate->clickedButtonAtIndex(m_contentView, VEMAlertViewDelegate::cancelIndex);
    if (!self)
        return;
    stopObservingKeyboard();
    m_doneObserver.reset();
    m_failObserver.reset();
    // Leaving while a picture is still received shows a short notice for pictureNoticeMs on the
    // key window, or on the host when there is none.
    if (m_contentView && m_contentView->tag() == 1 && AppMemoryData::sharedInstance().isPictureProgress()) {
        auto *notice = new ProgressOverlay(KeyWindow::get() ? KeyWindow::get() : host());
        notice->setMode(ProgressOverlay::Mode::Text);
        notice->setLabelText(tr("拍照中，请勿离开主界面"));
        notice->showOverlay();
        notice->hideOverlay(pictureNoticeMs);
    }
    dismiss();
}

void VEMAlertView::ask()
{
    if (m_dismissed || !m_contentView || !m_delegate)
        return;
    // Only tags 2 and 3 have the button, so any tag other than 2 asks for the upgrade query.
    m_delegate->clickedButtonAtIndex(m_contentView,
                                     m_contentView->tag() == 2 ? VEMAlertViewDelegate::intervalQueryIndex
                                                               : VEMAlertViewDelegate::upgradeQueryIndex);
}

void VEMAlertView::picturesInDone()
{
    // Both a finished and a failed picture end here, undoing what enterReceivingState set on the
    // controls.
    m_okButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    if (!m_contentView)
        return;
    if (Spinner *indicator = m_contentView->indicator()) {
        indicator->stopAnimating();
        indicator->hide();
    }
    if (QLabel *receiving = m_contentView->label(1016))
        receiving->hide();
    for (int tag : { 1017, 1018 }) {
        if (ImageButton *button = m_contentView->button(tag))
            button->setEnabled(true);
    }
}

void VEMAlertView::dismiss()
{
    // Runs once; later calls from OK, Cancel or the delegate stop here.
    if (m_dismissed)
        return;
    m_dismissed = true;
    stopObservingKeyboard();
    m_doneObserver.reset();
    m_failObserver.reset();
    releaseHost();
    hide();
    // Deletion is deferred, so dismiss may run from inside this dialog's own button handlers and
    // delegate calls.
    deleteLater();
}

/*
 * Builds the controls of each form kind from the constructor and registers every addressable
 * control under an integer tag in m_views. The typed lookups, texts() and checks() read only that
 * registry. changeInfoData() passes the form's tag and those values to RemoteFormRules::infoFor to
 * produce info(). The upgrade form lays itself out again whenever its status text changes and
 * emits formHeightChanged when its height moves. The picture form shows transfer progress from
 * notifications and posts showPicturesImage when asked to show the picture.
 */
#include "control/remote/VEMRemoteContentView.h"

#include "control/remote/BECheckBox.h"
#include "core/manager/PictureImageManage.h"
#include "core/util/Deployment.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/PlainTextView.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace {
constexpr int fieldPoints = 15;
const QString offImage = QStringLiteral("ly_set_lv_select.png");
const QString onImage = QStringLiteral("ly_set_lv_selected.png");

// White input on the dialog's light background, with a hairline so that an
// empty field can be seen.
const QString inputStyle = QStringLiteral("background: white; color: black; border: 1px solid #C8C8C8;");

// Used as the window colour of every label so the dialog's background shows through.
QColor clear()
{
    return Qt::transparent;
}
} // namespace

VEMRemoteContentView::VEMRemoteContentView(const QRect &frame, const QString &title, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_kind(kind)
{
    // The geometry must be set before the builders run, since they size their controls from
    // width(), height() and rect().
    setObjectName(QStringLiteral("VEMRemoteContentView"));
    setGeometry(frame);
    switch (kind) {
    case Kind::Confirm:
        initUIWithTilte(title);
        break;
    case Kind::Phone:
        initUI1();
        break;
    case Kind::Picture:
        initUI2();
        break;
    case Kind::Interval:
        initUI3();
        break;
    case Kind::Upgrade:
        initUI4();
        break;
    case Kind::Text:
        initUI5();
        break;
    case Kind::Question:
        initUI6();
        break;
    }
    // Registered for every kind, but picturesInProgress only acts when label 1016 exists, which
    // only the picture form creates.
    m_progressObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::picturesInProgress),
        [this](const Notification &notification) { picturesInProgress(notification); });
}

VEMRemoteContentView::~VEMRemoteContentView() = default;

void VEMRemoteContentView::remember(int tag, QWidget *view)
{
    // The object name mirrors the tag. QHash::insert replaces an earlier control of the same tag,
    // so the last control registered under a tag is the one found.
    view->setObjectName(QString::number(tag));
    m_views.insert(tag, view);
}

QLineEdit *VEMRemoteContentView::addTextField(int tag, const QRect &frame, const QString &placeholder)
{
    auto *field = new QLineEdit(this);
    field->setGeometry(frame);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setPlaceholderText(placeholder);
    field->setFont(SystemFont::ofSize(fieldPoints));
    field->setStyleSheet(inputStyle);
    remember(tag, field);
    return field;
}

QPlainTextEdit *VEMRemoteContentView::addTextView(int tag, const QRect &frame)
{
    auto *view = new PlainTextView(this);
    view->setGeometry(frame);
    view->setFont(SystemFont::ofSize(fieldPoints));
    view->setStyleSheet(inputStyle);
    remember(tag, view);
    return view;
}

QLabel *VEMRemoteContentView::addLabel(const QRect &frame, const QString &text, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    // Vertical centring is always added, so callers pass only the horizontal alignment.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(SystemFont::ofSize(fieldPoints));
    // Labels made here are not registered. Only those later passed to remember() appear in texts()
    // or can be found by tag.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, clear());
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

void VEMRemoteContentView::initUIWithTilte(const QString &title)
{
    // Inset by two pixels from the left so the text does not touch the form's edge.
    m_confirmLabel = addLabel(QRect(2, 0, width() - 2, height()), RemoteFormRules::confirmText(title), Qt::AlignLeft);
    m_confirmLabel->setFont(SystemFont::ofSize(16));
}

void VEMRemoteContentView::initUI1()
{
    addTextField(1071, rect(), tr("请输入电话号码"));
}

void VEMRemoteContentView::initUI2()
{
    const int w = width();
    auto makeButton = [this](int tag, const QString &title, const QRect &frame) {
        auto *button = new ImageButton(title, this);
        button->setGeometry(frame);
        button->setBackgroundImage(QStringLiteral("url_set_button_selected.png"));
        button->setTitleColor(Qt::black);
        button->setTitleColor(QColor(0x99, 0x99, 0x99), ImageButton::State::Disabled);
        button->setFont(SystemFont::ofSize(15));
        remember(tag, button);
        return button;
    };
    ImageButton *history = makeButton(1018, tr("显示历史图片"), QRect(20, 5, 120, 30));
    history->hide();
    connect(history, &ImageButton::clicked, this, &VEMRemoteContentView::showHistoryImage);
    ImageButton *show = makeButton(1017, tr("显示拍照图片"), QRect(160, 5, 120, 30));
    // Enabled only if the manager holds a picture when the form is built. Nothing here enables it
    // again later.
    show->setEnabled(!PictureImageManage::sharedInstance().pictureImage().isNull());
    connect(show, &ImageButton::clicked, this, &VEMRemoteContentView::showImage);

    addLabel(QRect(5, 40, w - 5, 30), tr("选择摄像头"), Qt::AlignLeft);
    // Camera boxes take tags 1001–1004 and resolution boxes take 1011–1014. The first box of each
    // group starts checked.
    const QList<BECheckBox *> cameras
        = addRadioGroup(1001, { tr("摄像头1"), tr("摄像头2"), tr("摄像头3"), tr("摄像头4") }, 70);
    addLabel(QRect(5, 140, w - 5, 30), tr("选择分别率"), Qt::AlignLeft);
    const QList<BECheckBox *> resolutions = addRadioGroup(
        1011,
        { QStringLiteral("320*240"), QStringLiteral("640*480"), QStringLiteral("800*600"), QStringLiteral("1024*768") },
        170);
    cameras.first()->setIsChecked(true);
    resolutions.first()->setIsChecked(true);

    auto *spinner = new Spinner(this, 20);
    spinner->setColor(QColor(0x80, 0x80, 0x80));
    spinner->setHidesWhenStopped(true);
    // The offsets centre a 20×20 spinner on the point (12, 260). The receiving label below is
    // likewise centred on (85, 260).
    spinner->setGeometry(12 - 10, 260 - 10, 20, 20);
    spinner->hide();
    remember(1015, spinner);

    QLabel *receiving = addLabel(QRect(85 - 60, 260 - 15, 120, 30), tr("接收中..."), Qt::AlignLeft);
    QPalette palette = receiving->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    receiving->setPalette(palette);
    receiving->hide();
    remember(1016, receiving);
}

QList<BECheckBox *> VEMRemoteContentView::addRadioGroup(int firstTag, const QStringList &titles, int y)
{
    QList<BECheckBox *> group;
    for (int i = 0; i < titles.size(); ++i) {
        // Two boxes per row: even indexes go at x 20 and odd ones at x 140, with rows 40 apart.
        // For example, i = 3 lands at (140, y + 40).
        const QRect frame((i % 2) ? 140 : 20, y + (i / 2) * 40, 120, 30);
        auto *box = new BECheckBox(frame, offImage, onImage, titles.at(i), 15, this);
        remember(firstTag + i, box);
        group << box;
    }
    // Each box gets the whole group, itself included, and that list is what ties the boxes
    // together as one group.
    for (BECheckBox *box : std::as_const(group))
        box->setGroups(group);
    return group;
}

void VEMRemoteContentView::initUI3()
{
    addTextField(1020, rect(), tr("设置位置上传间隔，单位为秒"));
}

void VEMRemoteContentView::initUI4()
{
    const int w = width();
    // The upgrade server's answer can be longer than a line: it wraps, and
    // the form grows to show it (scrolling past a few lines).
    m_statusArea = new QScrollArea(this);
    m_statusArea->setFrameShape(QFrame::NoFrame);
    m_statusArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_statusArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_statusArea->setWidgetResizable(true);
    m_statusArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_statusArea->viewport()->setAutoFillBackground(false);
    // Parented to the form first, then handed to the scroll area by setWidget. It stays registered
    // under tag 1041 either way.
    QLabel *status = addLabel(QRect(0, 0, w, statusHeight), QString(), Qt::AlignRight);
    status->setFont(SystemFont::ofSize(13));
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusArea->setWidget(status);
    remember(1041, status);
    struct Row
    {
        QString label;
        QString text;
    };
    const QList<Row> rows {
        { tr("拨号点名称"), QStringLiteral("CMNET") },
        { tr("拨号用户名"), QString() },
        { tr("拨号密码"), QString() },
        { tr("服务器地址"), Deployment::value(Deployment::UpgradeHost) },
        { tr("UDP端口"), Deployment::value(Deployment::UpgradePort) },
        { tr("制造商ID"), Deployment::value(Deployment::UpgradeManufacturerId) },
        { tr("固件版本"), QString() },
        { tr("硬件版本"), QString() },
        { tr("URL地址"), QString() },
        { tr("连接限时/分钟"), QStringLiteral("40") },
    };
    constexpr int labelWidth = 120;
    for (int i = 0; i < rows.size(); ++i) {
        // Rows are created at y 0. layoutUpgradeForm at the end of this method moves them to their
        // real positions.
        QLabel *label = addLabel(QRect(0, 0, labelWidth, upgradeRowHeight), rows.at(i).label, Qt::AlignRight);
        QLineEdit *field
            = addTextField(1031 + i, QRect(labelWidth, 0, w - 5 - labelWidth, upgradeRowHeight), QString());
        field->setText(rows.at(i).text);
        field->setFont(SystemFont::ofSize(14));
        m_upgradeRows.append({ label, field });
    }
    // The dial-up password is typed as a secret.
    textField(1033)->setEchoMode(QLineEdit::Password);
    // Taken before the first layout, so it is the form's height with a one-line status. Any extra
    // status height is added on top of it.
    m_baseHeight = height();
    layoutUpgradeForm();
}

void VEMRemoteContentView::setStatusText(const QString &text)
{
    QLabel *status = label(1041);
    // Forms without label 1041, meaning every kind but upgrade, ignore the call.
    if (!status)
        return;
    status->setFont(SystemFont::ofSize(13));
    status->setText(text);
    if (m_kind == Kind::Upgrade)
        layoutUpgradeForm();
}

void VEMRemoteContentView::layoutUpgradeForm()
{
    QLabel *status = label(1041);
    if (!m_statusArea || !status)
        return;
    const int w = width();
    // With word wrap on, heightForWidth gives the height the text needs at the form's width. An
    // empty status keeps the one-line height.
    const int needed = status->text().isEmpty() ? statusHeight : status->heightForWidth(w);
    const int cap = status->fontMetrics().lineSpacing() * maximumStatusLines;
    // qMax keeps the upper bound at least statusHeight, so qBound never gets a maximum below its
    // minimum. For example, with a 16 px line spacing the cap is 64. If the text needs 40, shown
    // is 40 and extra is 20. If it needs 100, shown stops at 64 and the rest scrolls.
    const int shown = qBound(statusHeight, needed, qMax(statusHeight, cap));
    // The label is as wide as the area unless a scroll bar takes its room.
    m_statusArea->setGeometry(0, statusTop, w, shown);
    const int extra = shown - statusHeight;
    for (int i = 0; i < m_upgradeRows.size(); ++i) {
        // 25 px rows 27 apart leave a 2 px gap. Every row drops by the same extra the status
        // gained, so with extra 20 the first row sits at y 52.
        const int y = 32 + extra + i * 27;
        m_upgradeRows.at(i).first->move(0, y);
        // Only y changes; each field keeps the x after the 120 px label column.
        m_upgradeRows.at(i).second->move(m_upgradeRows.at(i).second->x(), y);
    }
    const int formHeight = m_baseHeight + extra;
    // The signal fires only on a real change, so setting a status of the same height does not make
    // the dialog re-fit.
    if (formHeight != height()) {
        resize(w, formHeight);
        Q_EMIT formHeightChanged(formHeight);
    }
}

void VEMRemoteContentView::addMessageFlags(int firstTag, int y)
{
    struct Flag
    {
        QString title;
        int x;
        int width;
        bool on;
    };
    const QList<Flag> flags {
        { tr("紧急"), 5, 60, false },
        { tr("显示屏"), 65, 80, true },
        { tr("广告屏"), 150, 80, false },
        { QStringLiteral("TTS"), 235, 60, true },
    };
    for (int i = 0; i < flags.size(); ++i) {
        const Flag &flag = flags.at(i);
        // Tags run from firstTag: 1052–1055 on the text form and 1063–1066 on the question form.
        // The second and fourth boxes start checked.
        auto *box = new BECheckBox(QRect(flag.x, y, flag.width, 30), offImage, onImage, flag.title, 5, this);
        box->setIsChecked(flag.on);
        remember(firstTag + i, box);
    }
}

void VEMRemoteContentView::initUI5()
{
    addTextView(1051, QRect(0, 0, width(), 70));
    addMessageFlags(1052, 110);
}

void VEMRemoteContentView::initUI6()
{
    QLineEdit *question = addTextField(1061, QRect(0, 0, width(), 40), tr("提问信息"));
    question->setFont(SystemFont::ofSize(13));
    QPlainTextEdit *answers = addTextView(1062, QRect(0, 45, width(), 100));
    answers->setFont(SystemFont::ofSize(13));
    // Fixed under the answers view, which ends at y 145.
    addLabel(QRect(0, 150, width(), 40), tr("多个条目用换行符分隔"), Qt::AlignRight);
    addMessageFlags(1063, 200);
}

QLineEdit *VEMRemoteContentView::textField(int tag) const
{
    // qobject_cast returns null both for a missing tag and for a control of another type.
    return qobject_cast<QLineEdit *>(viewWithTag(tag));
}

QPlainTextEdit *VEMRemoteContentView::textView(int tag) const
{
    return qobject_cast<QPlainTextEdit *>(viewWithTag(tag));
}

QLabel *VEMRemoteContentView::label(int tag) const
{
    return qobject_cast<QLabel *>(viewWithTag(tag));
}

BECheckBox *VEMRemoteContentView::checkBox(int tag) const
{
    return qobject_cast<BECheckBox *>(viewWithTag(tag));
}

ImageButton *VEMRemoteContentView::button(int tag) const
{
    return qobject_cast<ImageButton *>(viewWithTag(tag));
}

Spinner *VEMRemoteContentView::indicator() const
{
    return qobject_cast<Spinner *>(viewWithTag(1015));
}

RemoteFormRules::Texts VEMRemoteContentView::texts() const
{
    RemoteFormRules::Texts texts;
    // The first matching cast wins. Registered labels, such as the picture form's 1016 or the
    // upgrade status 1041, are gathered along with the inputs.
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (auto *field = qobject_cast<QLineEdit *>(it.value()))
            texts.insert(it.key(), field->text());
        else if (auto *view = qobject_cast<QPlainTextEdit *>(it.value()))
            texts.insert(it.key(), view->toPlainText());
        else if (auto *label = qobject_cast<QLabel *>(it.value()))
            texts.insert(it.key(), label->text());
    }
    return texts;
}

RemoteFormRules::Checks VEMRemoteContentView::checks() const
{
    RemoteFormRules::Checks checks;
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (auto *box = qobject_cast<BECheckBox *>(it.value()))
            checks.insert(it.key(), box->isChecked());
    }
    return checks;
}

void VEMRemoteContentView::changeInfoData()
{
    // Reads the controls as they are at the time of the call, so it must be called again after
    // edits. It uses whatever m_tag holds, 0 until setTag is called.
    m_info = RemoteFormRules::infoFor(m_tag, texts(), checks());
}

void VEMRemoteContentView::picturesInProgress(const Notification &notification)
{
    QLabel *progress = label(1016);
    if (!progress)
        return;
    // The payload must be a list whose first two entries are received and total. A shorter list
    // leaves the label as it was.
    const QVariantList counts = LooseValue::listValue(notification.object);
    if (counts.size() < 2)
        return;
    progress->setText(RemoteFormRules::progressText(int(LooseValue::intValue(counts.at(0))),
                                                    int(LooseValue::intValue(counts.at(1)))));
}

void VEMRemoteContentView::showHistoryImage()
{
    ImageButton *history = button(1018);
    // Only toggles the button's title between its two texts. The button is hidden when the form is
    // built.
    history->setTitle(history->title() == tr("显示历史图片") ? tr("隐藏历史图片") : tr("显示历史图片"));
}

void VEMRemoteContentView::showImage()
{
    // Posts with no object. The observers of that notification decide what to show.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::showPicturesImage));
}

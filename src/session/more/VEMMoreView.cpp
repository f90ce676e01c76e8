/*
 * Builds the More tab of a vehicle screen: a caption with the vehicle and its online state over a
 * scroll list of white cards of rows. reloadData rebuilds every card from rowsForSection, which
 * reads the settings, the update flag and the bind state; it runs on load, on each appearance and
 * after every change. A tap goes through didSelectRow to a setting sheet, the version screen, the
 * update check, switch user, bind, unbind or the password screen. Web-service calls run through
 * runInBackground and their results return to this view. The host in m_parentView gives the
 * navigation and the link that binding frames go on.
 */
#include "session/more/VEMMoreView.h"

#include "common/CarInfoCaption.h"
#include "common/ColorExtension.h"
#include "common/CommUtility.h"
#include "common/NavigaTitleView.h"
#include "common/PatternBackground.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/manager/VersionManager.h"
#include "core/service/NetworkState.h"
#include "core/service/SynchronousOperation.h"
#include "core/terminal/DataBuilder.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/Background.h"
#include "platform/SystemOpener.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SystemFont.h"
#include "session/login/LoginFields.h"
#include "session/more/MoreCell.h"
#include "session/more/MoreTabHost.h"
#include "session/more/VEMVersionInformationView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Bind and unbind results and a missing binding frame are logged under this category.
Q_LOGGING_CATEGORY(lcMore, "quonda.session.more")

constexpr int headerHeight = 40;
constexpr int sectionGap = 10;
constexpr int groupInset = 10;
constexpr int footerHeight = 70;
constexpr int exitButtonHeight = 55;

// One group of rows drawn as the phone's grouped lists draw it: a white card
// with rounded corners and a line between rows.
class SectionView : public QWidget
{
public:
    explicit SectionView(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    // The card uses the same half-point inset and grey outline as the setting cells, and a lighter
    // separator at every row boundary except the bottom edge.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(card, 8, 8);
        painter.fillPath(path, Qt::white);
        painter.setPen(QPen(QColor(0xAB, 0xAB, 0xAB), 1));
        painter.drawPath(path);
        painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        // For a group of three 38-point rows, 114 tall, the lines go at y 38 and 76; the loop
        // stops before 113, so no line lands on the card's bottom edge.
        for (int y = MoreCell::rowHeight; y < height() - 1; y += MoreCell::rowHeight)
            painter.drawLine(QPointF(1, y + 0.5), QPointF(width() - 1, y + 0.5));
    }
};

// The password-screen route is shared by every More view, kept in a function-local static that
// exists from first use; it stays empty until setPasswordScreenRoute is called.
VEMMoreView::ScreenRoute &passwordRoute()
{
    static VEMMoreView::ScreenRoute route;
    return route;
}

// The one exit handler for all More views; while it is empty, confirming exit quits the
// application with code 0.
VEMMoreView::ExitHandler &exitHandler()
{
    static VEMMoreView::ExitHandler handler;
    return handler;
}

// The settings sheets, by row of the first section.
struct SettingSheet
{
    QString title;
    QStringList choices;
    // The SettingManager key the chosen value is written under.
    const char *key;
};

// Indexed by the row of the first section: the order must match section 0 of rowsForSection and
// the four sheet-handle fields that chooseSetting picks by row.
const QList<SettingSheet> &settingSheets()
{
    static const QList<SettingSheet> sheets {
        { QStringLiteral("行驶轨迹显示方式"),
          { QStringLiteral("线显示"), QStringLiteral("点显示") },
          SettingManager::kSettingCoursePlaybackStyleLineOnKey },
        { QStringLiteral("轨迹播放速度"),
          { QStringLiteral("非常快"), QStringLiteral("快"), QStringLiteral("正常"), QStringLiteral("慢"),
            QStringLiteral("非常慢") },
          SettingManager::kSettingCoursePlaySpeedKey },
        { QStringLiteral("轨迹下载最小速度"),
          { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
            QStringLiteral("10") },
          SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey },
        { QStringLiteral("实时定位显示方式"),
          { QStringLiteral("轨迹"), QStringLiteral("追踪") },
          SettingManager::kSettingPositionShow },
    };
    return sheets;
}

// Seconds per playback step of each speed choice; stored as "%f" of the
// single-precision value, as the track player reads it.
constexpr float playSpeeds[] = { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };

// What the binding worker hands back: ok is the web service's answer, and frame is the link frame
// to write, empty when the builder gave none.
struct BindOutcome
{
    bool ok = false;
    std::optional<QByteArray> frame;
};
} // namespace

// One row as rowsForSection describes it; a row whose enabled is false is drawn with a grey name
// and takes no taps.
struct VEMMoreView::Row
{
    QString name;
    QString value;
    QColor valueColor;
    bool enabled = true;
};

VEMMoreView::VEMMoreView(QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("VEMMoreView"));
}

VEMMoreView::~VEMMoreView() = default;

// Only stored here; viewDidLoad puts the plate in the caption, so a record set after loading shows
// there only at the next online-state notification.
void VEMMoreView::setCarMsg(const CarMsgEntity &carMsg)
{
    m_carMsg = carMsg;
}

void VEMMoreView::viewDidLoad()
{
    // The caption label comes from CarInfoCaption; later text comes from updateOnLineState.
    m_curCarInfoLabel = CarInfoCaption::label(this);
    showCarInfo(QStringLiteral("当前车辆:%1 (%2)"), AppMemoryData::sharedInstance().isOnLine());

    // The list is clear over the patterned background this view paints.
    m_tableView = new QScrollArea(this);
    m_tableContent = PatternBackground::clearScrollContent(m_tableView);
    auto *contentLayout = new QVBoxLayout(m_tableContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // reloadData fills this inner layout with the sections; its side margins inset every card by
    // 10 points.
    m_sectionsLayout = new QVBoxLayout;
    m_sectionsLayout->setContentsMargins(groupInset, 0, groupInset, 0);
    m_sectionsLayout->setSpacing(0);
    contentLayout->addLayout(m_sectionsLayout);

    // The exit button sits in a fixed 70-point footer under the last section, 320 wide and 55
    // tall, and reloadData leaves it in place.
    auto *footer = new QWidget(m_tableContent);
    footer->setFixedHeight(footerHeight);
    m_exitButton = new ImageButton(QStringLiteral("退出登录"), footer);
    m_exitButton->setGeometry(0, 0, 320, exitButtonHeight);
    m_exitButton->setBackgroundImage(QStringLiteral("more_exit.png"));
    m_exitButton->setTitleColor(Qt::white);
    m_exitButton->setFont(SystemFont::boldOfSize(17));
    connect(m_exitButton, &ImageButton::clicked, this, &VEMMoreView::onExit);
    contentLayout->addWidget(footer);
    // The stretch keeps the sections and footer at the top when the content is taller than they
    // need.
    contentLayout->addStretch(1);
    m_tableView->setWidget(m_tableContent);

    // A slim indicator over the list's right edge, as the phone shows while
    // scrolling, in place of a scroll bar that would narrow the rows.
    m_scrollIndicator = new QScrollBar(Qt::Vertical, this);
    m_scrollIndicator->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 90); border-radius: 2px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    QScrollBar *listBar = m_tableView->verticalScrollBar();
    // The indicator copies the list's range and page step, and hides when there is nothing to
    // scroll.
    connect(listBar, &QScrollBar::rangeChanged, m_scrollIndicator, [this, listBar](int minimum, int maximum) {
        m_scrollIndicator->setRange(minimum, maximum);
        m_scrollIndicator->setPageStep(listBar->pageStep());
        m_scrollIndicator->setVisible(maximum > minimum);
    });
    // Values are mirrored both ways so dragging the indicator scrolls the list; setting an
    // unchanged value emits nothing, which ends the echo.
    connect(listBar, &QScrollBar::valueChanged, m_scrollIndicator, &QScrollBar::setValue);
    connect(m_scrollIndicator, &QScrollBar::valueChanged, listBar, &QScrollBar::setValue);
    m_scrollIndicator->setVisible(false);

    // The update row is enabled only when the update-server address text equals the standard group
    // text; this is read once, on load.
    m_isBubiao = SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText();
    reloadData();
    // Called directly so the caption, list and indicator get their geometry before the first real
    // resize; resizeEvent ignores its argument.
    resizeEvent(nullptr);
}

void VEMMoreView::viewWillAppear(bool)
{
    // Without network no observer is added and the bind state is not fetched; the rows are still
    // rebuilt from stored state in viewDidAppear.
    if (!NetworkState::isNetworkEnabled())
        return;
    // Registering again keeps the one registration.
    m_onlineObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::online_state_change),
        [this](const Notification &notification) { updateOnLineState(notification); });
    // Only a single-vehicle login has the binding section, so only then is the bind state asked
    // for.
    if (AppMemoryData::sharedInstance().isSingleUser())
        fetchBindState();
}

void VEMMoreView::viewDidAppear(bool)
{
    // Rebuilding on each appearance picks up settings changed on other screens.
    reloadData();
}

// Logs the vehicle in again off the main thread with the stored name and password, and passes the
// record as a variant map, or empty on failure, to applyBindState.
void VEMMoreView::fetchBindState()
{
    const QString userName = AppMemoryData::sharedInstance().userName();
    const QString password = AppMemoryData::sharedInstance().password();
    // m_bindChanges counts bind and unbind attempts; the value taken now is compared when the
    // answer comes back.
    const quint64 changesBefore = m_bindChanges;
    runInBackground(
        this,
        [userName, password]() -> std::optional<QVariantMap> {
            const std::optional<QJsonObject> answer
                = SynchronousOperation::sharedInstance().singleVehicleLoginWithVehicleNumber(userName, password);
            if (!answer)
                return std::nullopt;
            return answer->toVariantMap();
        },
        [this, changesBefore](const std::optional<QVariantMap> &answer) {
            // A bind or unbind started meanwhile knows better than an answer
            // asked for before it: that answer is dropped.
            if (changesBefore == m_bindChanges)
                applyBindState(answer);
        });
}

void VEMMoreView::applyBindState(const std::optional<QVariantMap> &answer)
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // A fresh answer replaces both this view's copy and the stored bind info; with no answer the
    // stored bind info is used, so a failed call keeps the last known state.
    if (answer) {
        m_info = *answer;
        memory.setBindInfo(*answer);
    } else {
        m_info = memory.bindInfo();
    }
    // Whether the vehicle is bound to this phone is decided from the record's PhoneId and this
    // device's token, then written to both managers before the rows are rebuilt.
    const bool bound = TerminalIDManager::isPhoneBound(LooseValue::stringValue(m_info.value(QStringLiteral("PhoneId"))),
                                                       memory.deviceTokenString());
    TerminalIDManager::sharedInstance().setIsBind(bound);
    SettingManager::sharedInstance().setIsBind(bound,
                                               LooseValue::stringValue(m_info.value(QStringLiteral("TerminalID"))));
    reloadData();
}

void VEMMoreView::updateOnLineState(const Notification &notification)
{
    // The online flag is read loosely from the notification's user info, so any form LooseValue
    // accepts will do.
    const bool online = LooseValue::boolValue(notification.userInfo.value(QLatin1String(NotificationKeys::isOnLine)));
    showCarInfo(QStringLiteral("当前车辆：%1 (%2)"), online);
}

void VEMMoreView::showCarInfo(const QString &format, bool online)
{
    // Nothing is shown before viewDidLoad makes the label; %1 is filled with the plate in upper
    // case and %2 with the word for the online state.
    if (m_curCarInfoLabel)
        m_curCarInfoLabel->setText(format.arg(m_carMsg.VehicleNO.toUpper(), CarInfoCaption::onlineWord(online)));
}

// Stored method 0 reads as line display and 1 as point display; any other value gives an empty
// text.
QString VEMMoreView::palyMethod2Text(const QVariant &value)
{
    switch (LooseValue::intValue(value)) {
    case 0:
        return QStringLiteral("线显示");
    case 1:
        return QStringLiteral("点显示");
    default:
        return QString();
    }
}

QString VEMMoreView::palySpeed2Text(const QVariant &value)
{
    // The stored value is narrowed to float before comparing, so stored text of 0.200000 becomes
    // 0.2f and matches exactly; 0.6 and every unlisted value read as normal.
    const float speed = float(LooseValue::doubleValue(value));
    if (speed == 0.2f)
        return QStringLiteral("非常快");
    if (speed == 0.4f)
        return QStringLiteral("快");
    if (speed == 0.8f)
        return QStringLiteral("慢");
    if (speed == 1.0f)
        return QStringLiteral("非常慢");
    return QStringLiteral("正常");
}

QString VEMMoreView::position2Text(const QVariant &value)
{
    // Zero reads as track display; every other value reads as follow.
    return LooseValue::intValue(value) == 0 ? QStringLiteral("轨迹") : QStringLiteral("追踪");
}

int VEMMoreView::numberOfSections() const
{
    // Only single-vehicle users get the third, alarm-binding section.
    return AppMemoryData::sharedInstance().isSingleUser() ? 3 : 2;
}

int VEMMoreView::numberOfRowsInSection(int section) const
{
    // Counted by building the rows, so the count follows the same rules as the list.
    return int(rowsForSection(section).size());
}

QList<VEMMoreView::Row> VEMMoreView::rowsForSection(int section) const
{
    const QColor plain(Qt::black);
    SettingManager &settings = SettingManager::sharedInstance();
    switch (section) {
    case 0:
        // The minimum speed is shown as stored; a number stored by the track
        // screen's switch shows as its digits.
        return {
            { QStringLiteral("行驶轨迹显示方式"), palyMethod2Text(settings.getCoursePlayMethod()), plain },
            { QStringLiteral("轨迹播放速度选择"), palySpeed2Text(settings.getCoursePlaySpeed()), plain },
            { QStringLiteral("轨迹下载最小速度"),
              LooseValue::stringValue(settings.getCoursePlaybackZeroVelocityDownload()), plain },
            { QStringLiteral("实时定位显示方式"), position2Text(settings.getPositionShow()), plain },
        };
    // In this section only the update row can be disabled, through m_isBubiao.
    case 1:
        return {
            { QStringLiteral("版本信息"), QString(), plain },
            { QStringLiteral("更新软件"), QString(), plain, m_isBubiao },
            { QStringLiteral("切换用户"), QString(), plain },
        };
    case 2: {
        if (numberOfSections() < 3)
            return {};
        // Binding is enabled only while unbound and unbinding only while bound; the bound state
        // shows in blue on the first row, the unbound state in grey on the second.
        const bool bound = TerminalIDManager::sharedInstance().isBind();
        return {
            { QStringLiteral("绑定报警信息"), bound ? QStringLiteral("已绑定") : QString(),
              ColorExtension::colorWithRGBHex(0x00BFFF), !bound },
            { QStringLiteral("取消报警绑定"), bound ? QString() : QStringLiteral("未绑定"), QColor(Qt::gray), bound },
            { QStringLiteral("修改资料"), QString(), plain },
        };
    }
    default:
        return {};
    }
}

void VEMMoreView::reloadData()
{
    // Before viewDidLoad there is no layout to fill.
    if (!m_sectionsLayout)
        return;
    // A reload may come from a row's own tap: the old rows go from the event loop.
    while (QLayoutItem *item = m_sectionsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the layout item also frees the gaps, which have no widget.
        delete item;
    }
    // Cells are collected again section by section in row order, so cellForRow indices match the
    // rows just built.
    m_cells.clear();
    for (int section = 0; section < numberOfSections(); ++section) {
        const QList<Row> rows = rowsForSection(section);
        // Each card sits between two 10-point gaps, so neighbouring cards are 20 points apart.
        m_sectionsLayout->addSpacing(sectionGap);
        auto *group = new SectionView(m_tableContent);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(0);
        QList<MoreCell *> cells;
        for (int index = 0; index < rows.size(); ++index) {
            const Row &row = rows.at(index);
            auto *cell = new MoreCell(group);
            cell->setName(row.name);
            cell->setValue(row.value, row.valueColor);
            cell->setRowEnabled(row.enabled);
            // The tap carries the section and row captured when the cell is built; every change
            // that alters a row's meaning rebuilds the cells.
            connect(cell, &MoreCell::tapped, this, [this, section, index] { didSelectRow(section, index); });
            groupLayout->addWidget(cell);
            cells.append(cell);
        }
        // The card is rows times 38 tall, the height the separator drawing assumes; three rows
        // give 114.
        group->setFixedHeight(int(rows.size()) * MoreCell::rowHeight);
        m_sectionsLayout->addWidget(group);
        // Shown now, so that the list is measured with its new rows.
        if (m_tableContent->isVisible())
            group->show();
        m_sectionsLayout->addSpacing(sectionGap);
        m_cells.append(cells);
    }
    // The content is resized after each rebuild so the scroll range fits the new rows.
    layoutTable();
}

void VEMMoreView::layoutTable()
{
    if (!m_tableView)
        return;
    // The layout is activated first so its minimum size counts the rows just added.
    m_tableContent->layout()->activate();
    const QSize viewport = m_tableView->maximumViewportSize();
    const int needed = m_tableContent->layout()->minimumSize().height();
    // The content is at least as tall as the viewport, so a short list still fills it.
    m_tableContent->resize(viewport.width(), qMax(viewport.height(), needed));
}

MoreCell *VEMMoreView::cellForRow(int section, int row) const
{
    // Indices outside the built cells give null.
    if (section < 0 || section >= m_cells.size() || row < 0 || row >= m_cells.at(section).size())
        return nullptr;
    return m_cells.at(section).at(row);
}

void VEMMoreView::didSelectRow(int section, int row)
{
    // Rows of section 0 open their setting sheets.
    if (section == 0) {
        chooseSetting(row);
        return;
    }
    if (section == 1) {
        // Section 1 is version information, update (only with network) and switch user; any later
        // section is bind, unbind, and the password screen (only with network).
        if (row == 0)
            pushScreen(new VEMVersionInformationView);
        else if (row == 1 && NetworkState::isNetworkEnabled())
            softwareUpdates();
        else if (row == 2)
            switchUser();
        return;
    }
    if (row == 0)
        bind();
    else if (row == 1)
        unbind();
    else if (row == 2 && NetworkState::isNetworkEnabled())
        pushScreen(makePasswordScreen(m_carMsg));
}

void VEMMoreView::pushScreen(Screen *screen)
{
    // Screens go onto the host's navigation; with no host or no navigation the new screen is
    // deleted, since nothing else would own it.
    NavigationController *navigation = m_parentView ? m_parentView->navigationController() : nullptr;
    if (!navigation) {
        delete screen;
        return;
    }
    navigation->pushViewController(screen, true);
}

void VEMMoreView::chooseSetting(int row)
{
    if (row < 0 || row >= settingSheets().size())
        return;
    const SettingSheet &sheet = settingSheets().at(row);
    const int choiceCount = int(sheet.choices.size());
    const char *key = sheet.key;
    // The sheet is shown with no parent view; the callback gets the chosen index, and an index
    // outside the choices stores nothing.
    ActionSheet *shown = ActionSheet::showIn(nullptr, sheet.title, QStringLiteral("取消"), QString(), sheet.choices,
                                             [this, row, key, choiceCount](int index) {
                                                 if (index >= 0 && index < choiceCount) {
                                                     // Playback speed stores the seconds per step as %f
                                                     // text, from 0.2 to 1.0; each other sheet stores the
                                                     // choice's index, which for the minimum speed equals
                                                     // its digits.
                                                     const QString value = row == 1
                                                         ? LooseValue::formatF(playSpeeds[index])
                                                         : QString::number(index);
                                                     SettingManager &settings = SettingManager::sharedInstance();
                                                     settings.setSettingValue(QLatin1String(key), value);
                                                     settings.save();
                                                 }
                                                 // The rows are rebuilt after every answer so the row
                                                 // shows the value now saved.
                                                 reloadData();
                                             });
    // The sheet is kept in the field matching its row; row is 0 to 3 here, one per field.
    QPointer<ActionSheet> *fields[]
        = { &m_playMethodActionSheet, &m_playSpeedActionSheet, &m_downSpeedActionSheet, &m_positionActionSheet };
    *fields[row] = shown;
}

void VEMMoreView::softwareUpdates()
{
    // The check's answer picks between a plain notice that the version is current and an offer to
    // update.
    CommUtility::CheckNewVersion(this, [this](bool newer) {
        if (!newer) {
            AlertPresenter::shared().show(QStringLiteral("更新提示:"), QStringLiteral("您的版本已是最新的"),
                                          { QStringLiteral("确定") });
            return;
        }
        m_updateAlert
            = AlertPresenter::shared().show(QStringLiteral("更新提示:"), QStringLiteral("发现新版本！"),
                                            { QStringLiteral("以后再说"), QStringLiteral("马上更新") }, [](int index) {
                                                VersionManager &versions = VersionManager::sharedInstance();
                                                // Index 0, the first button, only records that flag
                                                // and opens nothing.
                                                if (index == 0) {
                                                    versions.setNowIsUpload(true);
                                                    return;
                                                }
                                                // Only an http or https store page is handed to the system.
                                                const QString url = versions.versionUrl();
                                                if (!url.isEmpty())
                                                    SystemOpener::open(url);
                                            });
    });
}

void VEMMoreView::switchUser()
{
    // Without a host or navigation the screen list is empty, but the session flags below are still
    // reset.
    NavigationController *navigation = m_parentView ? m_parentView->navigationController() : nullptr;
    const QList<Screen *> screens = navigation ? navigation->viewControllers() : QList<Screen *>();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    if (!screens.isEmpty()) {
        memory.setIsDownload(false);
        // The root screen is the login; its fields are emptied so the previous user's name and
        // password are not left in them.
        if (auto *login = dynamic_cast<LoginFields *>(screens.first())) {
            if (QLineEdit *field = login->usernameTextField())
                field->setText(QString());
            if (QLineEdit *field = login->passwordTextField())
                field->setText(QString());
        }
        // Every vehicle screen on the stack has its timers stopped and its link dropped before the
        // pop.
        for (Screen *screen : screens) {
            if (auto *vehicleScreen = dynamic_cast<MoreTabHost *>(screen)) {
                vehicleScreen->cancelTimer();
                vehicleScreen->disconnectServer();
            }
        }
    }
    // Automatic login is turned off so the login screen waits for a new user; the next login
    // starts as a single vehicle with password saving on.
    SettingManager::sharedInstance().setShouldAutoLogin(false);
    memory.setIsSavePass(true);
    memory.setIsSingleUser(true);
    resetLastData();
    if (navigation)
        navigation->popToRootViewControllerAnimated(true);
}

// Clears the last address, record, speed, time, map annotation and coordinates kept from the
// previous vehicle.
void VEMMoreView::resetLastData()
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setLastAdress(QString());
    memory.setLastDic(QVariantMap());
    memory.setLastSpeed(QString());
    memory.setLastTime(QString());
    memory.setLastAnnotation(nullptr);
    memory.setLastLatitude(0);
    memory.setLastLongitude(0);
}

void VEMMoreView::bind()
{
    changeBinding(true);
}

void VEMMoreView::unbind()
{
    changeBinding(false);
}

void VEMMoreView::changeBinding(bool binding)
{
    // Without network nothing starts and m_bindChanges is left as it was.
    if (!NetworkState::isNetworkEnabled())
        return;
    // Raised before the worker starts, so a bind-state answer asked for earlier is dropped when it
    // arrives.
    ++m_bindChanges;
    auto *overlay = new ProgressOverlay(this);
    // The overlay removes itself once hidden; guard tells the result callback whether it still
    // exists.
    overlay->setRemoveFromParentOnHide(true);
    overlay->setLabelText(binding ? QStringLiteral("绑定中...") : QStringLiteral("解除绑定中..."));
    overlay->showOverlay();

    // Inputs are read here, on the main thread, and handed to the worker as copies.
    const QString terminal = m_carMsg.TerminalID;
    const QString token = AppMemoryData::sharedInstance().deviceTokenString();
    const QString password = SettingManager::sharedInstance().password();
    QPointer<ProgressOverlay> guard(overlay);
    runInBackground(
        this,
        [terminal, token, password, binding] {
            BindOutcome outcome;
            // Unbinding tells the service an empty token; the frame carries the real one.
            outcome.ok = SynchronousOperation::sharedInstance().updateCarDeviceToken(terminal, password,
                                                                                     binding ? token : QString());
            // The frame is built whatever the service answered, from the same terminal and token.
            outcome.frame = binding ? DataBuilder::buildBindTelephoneWithTerminalID(terminal, token)
                                    : DataBuilder::buildUnbindTelephoneWithTerminalID(terminal, token);
            return outcome;
        },
        [this, guard, terminal, binding](const BindOutcome &outcome) {
            // The relay hears of the change whatever the web service said.
            if (outcome.frame && m_parentView)
                m_parentView->writeData(*outcome.frame, bindWriteTimeoutSeconds, bindWriteTag);
            else if (!outcome.frame)
                qCWarning(lcMore) << "no binding frame for the vehicle";
            qCInfo(lcMore) << (binding ? "bind" : "unbind") << (outcome.ok ? "accepted" : "refused");
            QString text;
            // Only an accepted change updates the stored bind state and the rows; a refusal leaves
            // both as they were.
            if (outcome.ok) {
                text = binding ? QStringLiteral("绑定成功") : QStringLiteral("解除绑定成功");
                SettingManager::sharedInstance().setIsBind(binding, terminal);
                TerminalIDManager::sharedInstance().setIsBind(binding);
                reloadData();
            } else {
                text = binding ? QStringLiteral("绑定失败") : QStringLiteral("解除绑定失败");
            }
            // The overlay shows the result text, then hides after the binding or unbinding result
            // delay.
            if (guard) {
                guard->setLabelText(text);
                guard->hideOverlay(binding ? bindResultMs : unbindResultMs);
            }
        });
}

void VEMMoreView::onExit()
{
    // Exit asks first; button index 1 confirms, and any other index does nothing.
    m_exitAlert = AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("确定要退出当前应用吗？"),
                                                { QStringLiteral("取消"), QStringLiteral("确定") }, [this](int index) {
                                                    if (index != 1)
                                                        return;
                                                    AppMemoryData &memory = AppMemoryData::sharedInstance();
                                                    memory.setIsDownload(false);
                                                    memory.setLoginUser(QString());
                                                    // Automatic login is turned on, and the vehicle
                                                    // record and last position are cleared before the
                                                    // application ends.
                                                    SettingManager::sharedInstance().setShouldAutoLogin(true);
                                                    memory.setCarMsg(std::nullopt);
                                                    resetLastData();
                                                    // A set exit handler is called with 0 instead of
                                                    // quitting.
                                                    if (exitHandler())
                                                        exitHandler()(0);
                                                    else
                                                        QCoreApplication::exit(0);
                                                });
}

void VEMMoreView::setPasswordScreenRoute(ScreenRoute route)
{
    // The route applies to every More view from now on.
    passwordRoute() = std::move(route);
}

Screen *VEMMoreView::makePasswordScreen(const CarMsgEntity &carMsg)
{
    // A set route builds the password screen for this vehicle; otherwise a bare Screen with that
    // object name and the standard title view is returned, and the caller owns it.
    if (passwordRoute())
        return passwordRoute()(carMsg);
    auto *screen = new Screen;
    screen->setObjectName(QStringLiteral("VEMCarModifyPassViewController"));
    screen->navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    return screen;
}

void VEMMoreView::setExitHandler(ExitHandler handler)
{
    exitHandler() = std::move(handler);
}

void VEMMoreView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pattern fills everything below the 40-point header, and the header gets the caption
    // strip.
    PatternBackground::paint(painter, QRect(0, headerHeight, width(), height() - headerHeight));
    PatternBackground::paintCaptionStrip(painter, QRect(0, 0, width(), headerHeight));
}

void VEMMoreView::resizeEvent(QResizeEvent *)
{
    if (m_curCarInfoLabel)
        m_curCarInfoLabel->setGeometry(13, 0, width() - 13, headerHeight);
    if (m_tableView)
        m_tableView->setGeometry(0, headerHeight, width(), height() - headerHeight);
    if (m_scrollIndicator)
        m_scrollIndicator->setGeometry(width() - 5, headerHeight + 2, 4, height() - headerHeight - 4);
    // Runs after the geometry changes so the content width follows the new viewport.
    layoutTable();
}

/*
 * Checks the alarm banner on the single-vehicle main screen: which posted alarms bring it up, how
 * long it stays, what hides it, what a tap opens and how it is laid out. It also checks how
 * getAddress shortens a geocoded address. Alarms are mostly posted straight to the notification
 * center with the push flag cleared, and BannerFixture supplies a logged-in main screen on a
 * silent relay. Time runs on the fixture's virtual clock. A banner taken away is destroyed only
 * when letGo() flushes deferred deletes, so the QPointer checks come after it.
 */
#include "session/vehicle/AlarmBanner.h"

#include "MainScreenFixture.h"
#include "TestRegistry.h"

#include "core/util/NotificationNames.h"
#include "peers/FakeGeocoder.h"
#include "platform/Background.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/TabBar.h"

#include <QLabel>
#include <QTest>

using namespace MainTest;

namespace {
// The date and content are fixed, so tests can compare the banner's whole text; the default
// content ends in a tab, which the expected texts keep.
AlarmPtr alarmFor(const QString &vehicle, const QString &content = QStringLiteral("超速报警\t"))
{
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = vehicle;
    alarm->content = content;
    alarm->date = QDateTime(QDate(2026, 1, 1), QTime(8, 30, 5));
    return alarm;
}

void postAlarm(const AlarmPtr &alarm)
{
    // Posts the alarm-received notification with no sender and the alarm under the user-info key,
    // the same shape the receiving screen reads.
    NotificationCenter::defaultCenter().post(
        QLatin1String(NotificationNames::alarm_receive_notification), {},
        { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(alarm) } });
}

// An alarm found on the link (the dispatch marks it so before posting).
void postLinkAlarm(const AlarmPtr &alarm)
{
    AppMemoryData::sharedInstance().setIsPushAlarm(false);
    postAlarm(alarm);
}

// Matches the login user BannerFixture sets, so its alarms are the logged-in vehicle's own.
const QString plate = QStringLiteral("皖A12345");

// The main screen of the plate logged in, on a silent relay.
struct BannerFixture : MainFixture
{
    VEMSingleUserMain *screen = nullptr;

    BannerFixture()
    {
        relay.setSilent(true);
        AppMemoryData::sharedInstance().setLoginUser(plate);
        // The login user is set before the screen is pushed, the same order the data-driven test
        // uses.
        screen = push();
    }
};

// Lets a banner taken away (later, from the event loop) go.
void letGo()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestAlarmBanner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shownOnlyForTheLoggedInPlate_data();
    void shownOnlyForTheLoggedInPlate();
    void alarmFoundOnTheLink();
    void hidesTenSecondsAfterItWasShown();
    void anotherTabHidesIt();
    void onlyWhileTheScreenIsShown();
    void tapOpensTheDetailWithoutTheLink();
    void layout();
    void getAddressCutsToSixCharacters_data();
    void getAddressCutsToSixCharacters();
};

void TestAlarmBanner::shownOnlyForTheLoggedInPlate_data()
{
    QTest::addColumn<bool>("fleet");
    QTest::addColumn<QString>("loginUser");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<bool>("shown");
    QTest::newRow("own plate") << false << plate << plate << false << true;
    // A login name that differs only in letter case still counts as the own plate.
    QTest::newRow("own plate, other case") << false << QStringLiteral("皖a12345") << plate << false << true;
    // A fleet login never shows the banner, even for a matching plate.
    QTest::newRow("fleet login") << true << plate << plate << false << false;
    QTest::newRow("other plate") << false << plate << QStringLiteral("皖B99999") << false << false;
    QTest::newRow("no login user") << false << QString() << plate << false << false;
    // An alarm handled while the push flag is set gets no banner.
    QTest::newRow("pushed alarm") << false << plate << plate << true << false;
}

void TestAlarmBanner::shownOnlyForTheLoggedInPlate()
{
    QFETCH(bool, fleet);
    QFETCH(QString, loginUser);
    QFETCH(QString, vehicle);
    QFETCH(bool, pushed);
    QFETCH(bool, shown);
    MainFixture f;
    f.relay.setSilent(true);
    SettingManager::sharedInstance().setGroupUserLogin(fleet);
    AppMemoryData::sharedInstance().setLoginUser(loginUser);
    VEMSingleUserMain *main = f.push();
    // Set after the screen is pushed, right before posting, so the flag applies only to this
    // alarm's handling.
    AppMemoryData::sharedInstance().setIsPushAlarm(pushed);
    const AlarmPtr alarm = alarmFor(vehicle);
    postAlarm(alarm);
    QCOMPARE(main->alarmView() != nullptr, shown);
    // The screen keeps the alarm it shows, so the stored alarm and the banner must appear together
    // or not at all.
    QCOMPARE(main->alarmData() == alarm, shown);
    if (shown) {
        QVERIFY(main->alarmView()->isVisible());
        // The banner is a direct child of the main screen itself, not of a tab's screen.
        QCOMPARE(main->alarmView()->parentWidget(), main);
    }
}

void TestAlarmBanner::alarmFoundOnTheLink()
{
    MainFixture f;
    AppMemoryData::sharedInstance().setLoginUser(QStringLiteral("皖A12345"));
    TerminalIDManager::sharedInstance().setIsBind(true);
    // A pushed alarm came before: the link's own alarm is still shown.
    AppMemoryData::sharedInstance().setIsPushAlarm(true);
    VEMSingleUserMain *main = f.push();
    // The relay can only send once the screen's link has logged in.
    QTRY_VERIFY(main->hasLoggedIn());
    // The alarm word has only bit 1 set (value 2); the test expects it to arrive with the content
    // checked below.
    f.relay.sendAlarm(terminalId, 1u << 1);
    QTRY_VERIFY(main->alarmView());
    QCOMPARE(main->alarmView()->alarm()->content, QStringLiteral("超速报警\t"));
    // Only the start of the text is compared; its time stamp comes from the relay's alarm, not
    // from alarmFor.
    QVERIFY(main->alarmView()->label()->text().startsWith(QStringLiteral("您的爱车：皖A12345在2026-01-01 08:00:00")));
}

void TestAlarmBanner::hidesTenSecondsAfterItWasShown()
{
    BannerFixture f;
    VEMSingleUserMain *main = f.screen;
    postLinkAlarm(alarmFor(plate, QStringLiteral("紧急报警\t")));
    QPointer<AlarmBanner> first = main->alarmView();
    QVERIFY(first);
    f.clock.advance(9999);
    letGo();
    // At 9999 ms the banner is still there, and 1 ms later it is gone, so it lasts exactly 10000
    // ms.
    QVERIFY(first && first->isVisible());
    f.clock.advance(1);
    letGo();
    QVERIFY(!first);
    QVERIFY(!main->alarmView());

    // A banner replaced by the next alarm's: the next one keeps its own 10 s.
    postLinkAlarm(alarmFor(plate, QStringLiteral("紧急报警\t")));
    first = main->alarmView();
    f.clock.advance(5000);
    // The first banner was shown at 0 ms and is replaced at 5000 ms; the new one must last until
    // 15000 ms, not until the first one's 10000 ms.
    postLinkAlarm(alarmFor(plate, QStringLiteral("非法开门\t")));
    QPointer<AlarmBanner> second = main->alarmView();
    letGo();
    QVERIFY(!first);
    QVERIFY(second);
    QCOMPARE(second->alarm()->content, QStringLiteral("非法开门\t"));
    f.clock.advance(5000);
    letGo();
    QVERIFY(second);
    f.clock.advance(5000);
    letGo();
    QVERIFY(!second);
}

void TestAlarmBanner::anotherTabHidesIt()
{
    BannerFixture f;
    VEMSingleUserMain *main = f.screen;
    postLinkAlarm(alarmFor(plate));
    // The real-time tab tapped again is put back below the banner.
    main->tabBar()->button(1)->click();
    QVERIFY(main->alarmView());
    QVERIFY(main->tabScreen(1)->isVisible());
    const QWidgetList siblings = main->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Later in the direct-children list means higher in the stacking order, so the banner stays
    // drawn above the real-time tab.
    QVERIFY(siblings.indexOf(main->alarmView()) > siblings.indexOf(main->tabScreen(1)));
    main->tabBar()->button(2)->click();
    // Any other tab removes the banner at once.
    QVERIFY(!main->alarmView());
}

void TestAlarmBanner::onlyWhileTheScreenIsShown()
{
    BannerFixture f;
    VEMSingleUserMain *main = f.screen;
    postLinkAlarm(alarmFor(plate));
    QVERIFY(main->alarmView());
    f.navigation()->pushViewController(new Screen, false);
    QVERIFY(!main->alarmView());
    postLinkAlarm(alarmFor(plate));
    // Alarms posted while another screen covers this one show nothing, even after the way back.
    QVERIFY(!main->alarmView());
    f.navigation()->popViewControllerAnimated(false);
    postLinkAlarm(alarmFor(plate));
    // Only an alarm posted after returning shows a banner again.
    QVERIFY(main->alarmView());
}

void TestAlarmBanner::tapOpensTheDetailWithoutTheLink()
{
    MainFixture f;
    AppMemoryData::sharedInstance().setLoginUser(QStringLiteral("皖A12345"));
    AlarmPtr opened;
    // Replaces the detail builder, so the test learns which alarm was opened and can find the
    // screen by its object name.
    UniformViewController::setAlarmDetailMaker([&opened](const AlarmPtr &alarm) {
        opened = alarm;
        auto *screen = new Screen;
        screen->setObjectName(QStringLiteral("detail"));
        return screen;
    });
    VEMSingleUserMain *main = f.push();
    QTRY_VERIFY(main->hasLoggedIn());
    // A stored push alarm for another plate, which the tap is expected to clear.
    AppMemoryData::sharedInstance().setPushAlarm(alarmFor(QStringLiteral("皖A99999")));
    const AlarmPtr alarm = alarmFor(plate);
    postLinkAlarm(alarm);
    QPointer<AlarmBanner> banner = main->alarmView();
    // Clicks inside the banner's top-left area, on its label.
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(opened, alarm);
    QCOMPARE(f.navigation()->topViewController()->objectName(), u"detail");
    QVERIFY(!main->alarmView());
    QVERIFY(!main->alarmData());
    QVERIFY(!main->socket());
    // The tap drops the socket but keeps the logged-in state; that kept state is why no second
    // login is sent below.
    QVERIFY(main->hasLoggedIn());
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());
    letGo();
    QVERIFY(!banner);
    // Back from the detail: the link is rebuilt without a new login.
    f.navigation()->popViewControllerAnimated(false);
    QVERIFY(main->socket());
    QTRY_VERIFY(f.relay.openConnectionCount() == 1);
    // One open connection and only the first SingleLogin message: returning reuses the earlier
    // login.
    QCOMPARE(f.relay.received(FakeRelay::SingleLogin).size(), 1);
}

void TestAlarmBanner::layout()
{
    BannerFixture f;
    VEMSingleUserMain *main = f.screen;
    postLinkAlarm(alarmFor(plate));
    AlarmBanner *banner = main->alarmView();
    QCOMPARE(banner->label()->text(),
             QStringLiteral("您的爱车：皖A12345在2026-01-01 08:30:05发生以下报警信息：超速报警\t 请关注"));
    const int textHeight = banner->label()->height();
    // Centred vertically, 10 from the left, 300 wide and 10 taller than the label. With a screen
    // height of 480 and a label of 40, y is (480 - 40 - 10) / 2 = 215 and the height is 50.
    QCOMPARE(banner->geometry(), QRect(10, (main->height() - textHeight - 10) / 2, 300, textHeight + 10));
    QCOMPARE(banner->label()->pos(), QPoint(5, 5));
    QVERIFY(banner->label()->width() <= 270 + 12);
    // Plain text, so characters in an alarm's content are never read as markup.
    QCOMPARE(banner->label()->textFormat(), Qt::PlainText);

    // An alarm without a date still reads.
    auto undated = alarmFor(plate);
    undated->date = QDateTime();
    postLinkAlarm(undated);
    QCOMPARE(main->alarmView()->label()->text(),
             QStringLiteral("您的爱车：皖A12345在发生以下报警信息：超速报警\t 请关注"));
}

void TestAlarmBanner::getAddressCutsToSixCharacters_data()
{
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("expected");
    // Ten characters come back cut to their first six; five come back whole; a latitude of "0"
    // gives a null string.
    QTest::newRow("ten characters") << QStringLiteral("安徽省合肥市蜀山区政") << QStringLiteral("31.8596")
                                    << QStringLiteral("安徽省合肥市");
    QTest::newRow("five characters") << QStringLiteral("合肥市政务") << QStringLiteral("31.8596")
                                     << QStringLiteral("合肥市政务");
    QTest::newRow("no position") << QStringLiteral("安徽省合肥市蜀山区政") << QStringLiteral("0") << QString();
}

void TestAlarmBanner::getAddressCutsToSixCharacters()
{
    QFETCH(QString, formatted);
    QFETCH(QString, latitude);
    QFETCH(QString, expected);
    FakeGeocoder fallback(FakeGeocoder::Kind::Fallback);
    QVERIFY(fallback.listenLocal());
    Deployment::setValue(Deployment::GeocoderFallback, fallback.baseUrl());
    // The place sits at the coordinates the test passes, so the fallback geocoder answers with the
    // formatted text under test.
    fallback.addPlace(FakePlace { 31.8596, 117.271, {}, {}, {}, formatted });
    QObject context;
    std::optional<QString> address;
    // Longitude follows latitude, so the no-position row sends zero for both.
    const QString longitude = latitude == u"0" ? QStringLiteral("0") : QStringLiteral("117.271");
    // getAddress runs on a background thread and its answer comes back to the callback through
    // context; QTRY_VERIFY waits for it.
    runInBackground(
        &context, [latitude, longitude] { return UniformViewController::getAddress(latitude, longitude); },
        [&address](const QString &answer) { address = answer; });
    QTRY_VERIFY(address.has_value());
    QCOMPARE(*address, expected);
    // A null answer and an empty one are told apart: only the no-position row may give null.
    QCOMPARE(address->isNull(), expected.isNull());
    // A zero position never reaches the geocoder; any other position asks it once.
    QCOMPARE(fallback.requests().size(), expected.isNull() ? 0 : 1);
    Deployment::clearOverrides();
}

QUONDA_TEST(TestAlarmBanner)
#include "tst_AlarmBanner.moc"

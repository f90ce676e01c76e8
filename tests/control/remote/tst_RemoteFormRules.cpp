/*
 * Tests RemoteFormRules, the checks and texts behind the remote-control forms. validate takes a
 * command tag and the typed texts keyed by field tag, and returns either a refusal with a title,
 * message and button, or nothing. infoFor turns the texts and check-box states into the key map
 * kept for a command, and confirmText and progressText format the dialog's strings. One test
 * builds the text and question frames with DataBuilder to show that validate refuses exactly the
 * inputs no frame can carry. refusalOf flattens a refusal into one string so table rows can
 * compare it.
 */
#include "control/remote/RemoteFormRules.h"

#include "TestRegistry.h"

#include "core/terminal/DataBuilder.h"

#include <QTest>

namespace {
using Texts = RemoteFormRules::Texts;

// "title/message/button", or "" when the input is taken.
QString refusalOf(int tag, const Texts &texts)
{
    const auto refusal = RemoteFormRules::validate(tag, texts);
    return refusal ? refusal->title + QLatin1Char('/') + refusal->message + QLatin1Char('/') + refusal->button
                   : QString();
}
} // namespace

class TestRemoteFormRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validate_data();
    void validate();
    void refusesExactlyWhatNoFrameCarries_data();
    void refusesExactlyWhatNoFrameCarries();
    void infoKeys();
    void pictureInfoFollowsTheBoxesOn();
    void confirmText();
    void progressText_data();
    void progressText();
};

void TestRemoteFormRules::validate_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QString>("refusal");
    // A title with an empty message and an OK button; the phone rows use 好 as their button
    // instead.
    const QString empty = QStringLiteral("输入不能为空//OK");
    // The three upgrade fields that must be filled, each valid on its own, so each row below
    // changes just one of them.
    const Texts upgrade { { 1034, "127.0.0.1" }, { 1035, "9888" }, { 1037, "V1" } };
    QTest::newRow("picture") << 1 << Texts() << QString();
    QTest::newRow("interval empty") << 2 << Texts { { 1020, "" } } << empty;
    // Zero passes the form; the row's name leaves a zero interval to the menu.
    QTest::newRow("interval zero is the menu's business") << 2 << Texts { { 1020, "0" } } << QString();
    QTest::newRow("upgrade complete") << 3 << upgrade << QString();
    // Clearing any one of the three fields gives the same combined refusal.
    for (int field : { 1034, 1035, 1037 }) {
        Texts missing = upgrade;
        missing[field].clear();
        QTest::addRow("upgrade without %d", field)
            << 3 << missing << QStringLiteral("服务器地址、UDP端口、固件版本输入不能为空//OK");
    }
    const auto port = [&upgrade](const QString &typed) {
        Texts withPort = upgrade;
        withPort[1035] = typed;
        return withPort;
    };
    const QString notANumber = QStringLiteral("UDP端口必须是数字//OK");
    const QString outOfRange = QStringLiteral("UDP端口必须在1到65535之间//OK");
    // 0, 65536 and 99999 are numbers outside 1 to 65535, while 8a is not a number at all, so the
    // two refusals differ.
    QTest::newRow("upgrade port 0") << 3 << port("0") << outOfRange;
    QTest::newRow("upgrade port 1") << 3 << port("1") << QString();
    QTest::newRow("upgrade port 65535") << 3 << port("65535") << QString();
    QTest::newRow("upgrade port 65536") << 3 << port("65536") << outOfRange;
    QTest::newRow("upgrade port 99999") << 3 << port("99999") << outOfRange;
    // Blanks around the port are accepted, as PortNumber accepts them.
    QTest::newRow("upgrade port between blanks") << 3 << port(" 80 ") << QString();
    QTest::newRow("upgrade port 8a") << 3 << port("8a") << notANumber;
    QTest::newRow("reset") << 4 << Texts() << QString();
    QTest::newRow("text empty") << 5 << Texts { { 1051, "" } } << empty;
    QTest::newRow("text") << 5 << Texts { { 1051, "hello" } } << QString();
    // A question needs both its text and its answers; either one alone being empty is refused.
    QTest::newRow("question without answers") << 6 << Texts { { 1061, "q" }, { 1062, "" } } << empty;
    QTest::newRow("answers without question") << 6 << Texts { { 1061, "" }, { 1062, "a" } } << empty;
    QTest::newRow("question") << 6 << Texts { { 1061, "q" }, { 1062, "a\nb" } } << QString();
    for (int tag : { 7, 8 }) {
        QTest::addRow("phone %d empty", tag) << tag << Texts { { 1071, "" } } << QStringLiteral("输入不能为空//好");
        QTest::addRow("phone %d ten digits", tag)
            << tag << Texts { { 1071, "1380000000" } } << QStringLiteral("错误/手机号格式不正确/好");
        QTest::addRow("phone %d eleven characters", tag) << tag << Texts { { 1071, "abcdefghijk" } } << QString();
    }
    QTest::newRow("oil") << 11 << Texts() << QString();
}

void TestRemoteFormRules::validate()
{
    QFETCH(int, tag);
    QFETCH(Texts, texts);
    QFETCH(QString, refusal);
    QCOMPARE(refusalOf(tag, texts), refusal);
}

void TestRemoteFormRules::refusesExactlyWhatNoFrameCarries_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<Texts>("texts");
    const QString han = QStringLiteral("中"); // two bytes in GB 18030
    const auto text = [](const QString &typed) { return Texts { { 1051, typed } }; };
    const auto question = [](const QString &ask, const QString &answers) {
        return Texts { { 1061, ask }, { 1062, answers } };
    };
    // The rows sit on each side of a limit: 1022 and 1023 bytes of text, 255 and 256 bytes of
    // question, 255 and 256 answers, and 1023 and 1024 bytes of body. Each row only checks that
    // the form and the builder agree.
    QTest::newRow("text of 1022 bytes") << 5 << text(han.repeated(511));
    QTest::newRow("text of 1023 bytes") << 5 << text(QString(1023, u'a'));
    // The blanks around the 1022 letters check that both sides treat surrounding blanks the same
    // way.
    QTest::newRow("text of 1022 bytes between blanks") << 5 << text(QStringLiteral(" ") + QString(1022, u'a') + u'\n');
    QTest::newRow("question of 255 bytes") << 6 << question(QString(255, u'q'), QStringLiteral("是"));
    QTest::newRow("question of 256 bytes") << 6 << question(han.repeated(128), QStringLiteral("是"));
    // 254 newlines split the answers into 255, and 255 newlines split them into 256.
    QTest::newRow("255 answers") << 6 << question(QStringLiteral("q"), QString(254, u'\n'));
    QTest::newRow("256 answers") << 6 << question(QStringLiteral("q"), QString(255, u'\n'));
    // Flags, the question's length, "q", then the answer's ID and length: 6
    // bytes besides the answer's 1017.
    QTest::newRow("body of 1023 bytes, the answer between blanks")
        << 6 << question(QStringLiteral("q"), QStringLiteral(" ") + QString(1017, u'a') + QStringLiteral("  "));
    // 1018 letters plus the 6 other bytes make a body of 1024 bytes.
    QTest::newRow("body of 1024 bytes") << 6 << question(QStringLiteral("q"), QString(1018, u'a'));
    // Nine answers of 60 Han characters, at 120 bytes each, already pass 1024 bytes together.
    QTest::newRow("answers past a frame")
        << 6 << question(QStringLiteral("q"), QStringList(9, han.repeated(60)).join(u'\n'));
}

// The form refuses on OK exactly what the frame builder could not build, so
// nothing refused could have gone out and nothing taken fails unsaid.
void TestRemoteFormRules::refusesExactlyWhatNoFrameCarries()
{
    QFETCH(int, tag);
    QFETCH(Texts, texts);
    const QString terminal = QStringLiteral("13800000001");
    // Tag 5 builds a text frame from field 1051, and the other tags build a question frame from
    // 1061 and 1062. The flags are fixed, so only the texts decide whether a frame can be built.
    const std::optional<QByteArray> frame = tag == 5
        ? DataBuilder::buildVehicleTextRequestWithTerminalID(terminal, false, true, false, true, texts.value(1051))
        : DataBuilder::buildVehicleAskRequestWithTerminalID(terminal, texts.value(1061), texts.value(1062), false, true,
                                                            false, true);
    // A refusal must come exactly when the builder returns no frame.
    QCOMPARE(RemoteFormRules::validate(tag, texts).has_value(), !frame.has_value());
}

void TestRemoteFormRules::infoKeys()
{
    Texts texts;
    // Fields 1031 to 1041 hold their own numbers, so each key shows which field fed it, from
    // yuancheng_1 from 1031 to yuancheng_11 from 1041.
    for (int i = 1031; i <= 1041; ++i)
        texts.insert(i, QString::number(i));
    const QVariantMap upgrade = RemoteFormRules::infoFor(3, texts, {});
    QCOMPARE(upgrade.size(), 11);
    QCOMPARE(upgrade.value("yuancheng_1").toString(), QStringLiteral("1031"));
    QCOMPARE(upgrade.value("yuancheng_10").toString(), QStringLiteral("1040"));
    QCOMPARE(upgrade.value("yuancheng_11").toString(), QStringLiteral("1041"));

    // Check boxes 1052 to 1055 come out as 0 or 1 under xinxixiafa_2 to xinxixiafa_5.
    const QVariantMap message = RemoteFormRules::infoFor(
        5, { { 1051, "hi" } }, { { 1052, false }, { 1053, true }, { 1054, false }, { 1055, true } });
    QCOMPARE(message.value("xinxixiafa_1").toString(), QStringLiteral("hi"));
    QCOMPARE(message.value("xinxixiafa_2").toInt(), 0);
    QCOMPARE(message.value("xinxixiafa_3").toInt(), 1);
    QCOMPARE(message.value("xinxixiafa_5").toInt(), 1);

    QCOMPARE(RemoteFormRules::infoFor(7, { { 1071, "13800000000" } }, {}).value("chezaidianhua").toString(),
             QStringLiteral("13800000000"));
    QCOMPARE(RemoteFormRules::infoFor(8, { { 1071, "13800000000" } }, {}).value("yuanchengjianting").toString(),
             QStringLiteral("13800000000"));
    QCOMPARE(RemoteFormRules::infoFor(2, {}, {}).value("zhongduan").toString(), QString());
    // Tag 4 keeps no info, even when texts are given.
    QVERIFY(RemoteFormRules::infoFor(4, texts, {}).isEmpty());
}

void TestRemoteFormRules::pictureInfoFollowsTheBoxesOn()
{
    // Only boxes 1003 and 1013 are on, and each value follows the box that is on: 1003 gives
    // shexiantou 3 and 1013 gives fenbianlv 3.
    const QVariantMap info = RemoteFormRules::infoFor(1, {}, { { 1001, false }, { 1003, true }, { 1013, true } });
    QCOMPARE(info.value("shexiantou").toInt(), 3);
    QCOMPARE(info.value("fenbianlv").toInt(), 3);
}

void TestRemoteFormRules::confirmText()
{
    QCOMPARE(RemoteFormRules::confirmText(QStringLiteral("切断油路")),
             QStringLiteral("确定发送：\"切断油路\"指令吗？"));
}

void TestRemoteFormRules::progressText_data()
{
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    // 3 of 7 is 42.86%, shown as 42, so the percent is cut down and not rounded; three spaces
    // separate the count from it.
    QTest::newRow("3 of 7") << 3 << 7 << QStringLiteral("3/7   42%");
    QTest::newRow("done") << 7 << 7 << QStringLiteral("7/7   100%");
    // With no total the percent shows as 0% rather than coming from a division by zero.
    QTest::newRow("no total") << 0 << 0 << QStringLiteral("0/0   0%");
}

void TestRemoteFormRules::progressText()
{
    QFETCH(int, received);
    QFETCH(int, total);
    QFETCH(QString, text);
    QCOMPARE(RemoteFormRules::progressText(received, total), text);
}

QUONDA_TEST(TestRemoteFormRules)
#include "tst_RemoteFormRules.moc"

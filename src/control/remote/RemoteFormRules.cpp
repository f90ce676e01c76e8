/*
 * Works on plain tag-keyed maps of a form's texts and check states, so the dialog only has to
 * collect them. validate runs one command's checks in order and returns the first refusal; infoFor
 * maps the same tags to the info keys that RemoteCommandTable later reads back, e.g. the upgrade
 * form's text 1035 becomes yuancheng_5, the UDP port that trackedFrame tests.
 */
#include "control/remote/RemoteFormRules.h"

#include "control/remote/RemoteCommandTable.h"
#include "core/terminal/DataBuilder.h"
#include "core/util/Gb18030.h"
#include "core/util/PortNumber.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("RemoteFormRules", text);
}

// The first tag of a group whose check box is on, as 1 to 4.
int chosen(const RemoteFormRules::Checks &checks, int firstTag)
{
    // A group is four consecutive tags; with 1011 off and 1012 on the result is 2.
    for (int i = 0; i < 4; ++i) {
        if (checks.value(firstTag + i))
            return i + 1;
    }
    // No box on counts as the first choice.
    return 1;
}

int state(const RemoteFormRules::Checks &checks, int tag)
{
    // A tag missing from the map reads as off, giving 0.
    return checks.value(tag) ? 1 : 0;
}
} // namespace

std::optional<RemoteFormRules::Refusal> RemoteFormRules::validate(int tag, const Texts &texts)
{
    // A field missing from the map reads as empty, so an absent control is refused like an empty
    // one.
    const auto empty = [&texts](int field) { return texts.value(field).isEmpty(); };
    const QString notEmpty = tr("输入不能为空");
    switch (tag) {
    // Tags without a case here, such as 1, 4 and the control commands, are never refused.
    case 2:
        if (empty(1020))
            return Refusal { notEmpty, QString(), tr("OK") };
        break;
    case 3:
        if (empty(1034) || empty(1035) || empty(1037))
            return Refusal { tr("服务器地址、UDP端口、固件版本输入不能为空"), QString(), tr("OK") };
        // Only reached once all three fields are filled, so an empty port gets the empty-field
        // message rather than the port one.
        if (const std::optional<QString> problem = udpPortProblem(texts.value(1035)))
            return Refusal { *problem, QString(), tr("OK") };
        break;
    case 7:
    case 8:
        if (empty(1071))
            return Refusal { notEmpty, QString(), tr("好") };
        // Only the length is tested: exactly 11 characters, e.g. 12 are refused with the format
        // message.
        if (texts.value(1071).size() != 11)
            return Refusal { tr("错误"), tr("手机号格式不正确"), tr("好") };
        break;
    case 5: {
        if (empty(1051))
            return Refusal { notEmpty, QString(), tr("OK") };
        // A frame carries no more; the message would not go out at all.
        const qsizetype bytes = Gb18030::encode(texts.value(1051).trimmed()).size();
        if (bytes > DataBuilder::MaximumTextLength)
            return Refusal { tr("信息内容过长"),
                             tr("文本信息最多%1字节（约%2个汉字），现有%3字节")
                                 .arg(DataBuilder::MaximumTextLength)
                                 .arg(DataBuilder::MaximumTextLength / 2)
                                 .arg(bytes),
                             tr("OK") };
        break;
    }
    case 6:
        if (empty(1062) || empty(1061))
            return Refusal { notEmpty, QString(), tr("OK") };
        // The question is measured untrimmed, unlike the text message.
        if (Gb18030::encode(texts.value(1061)).size() > DataBuilder::MaximumQuestionLength)
            return Refusal { tr("提问信息过长"),
                             tr("提问信息最多%1字节（约%2个汉字）")
                                 .arg(DataBuilder::MaximumQuestionLength)
                                 .arg(DataBuilder::MaximumQuestionLength / 2),
                             tr("OK") };
        // Answers are lines: "A\nB\nC" holds two breaks and counts 3, and a trailing break adds
        // one more, empty answer.
        if (texts.value(1062).count(u'\n') + 1 > DataBuilder::MaximumAnswers)
            return Refusal { tr("答案过多"), tr("答案最多%1条").arg(DataBuilder::MaximumAnswers), tr("OK") };
        // Checked last: a question and answers that each keep their own limits can still overflow
        // a single body together.
        if (DataBuilder::askRequestBodyLength(texts.value(1061), texts.value(1062)) > DataBuilder::MaximumBodyLength)
            return Refusal { tr("答案过长"), tr("提问信息与答案合计过长，请减少答案或缩短文字"), tr("OK") };
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<QString> RemoteFormRules::udpPortProblem(const QString &text)
{
    // Digits are tested first so that "abc" and "70000" get different messages.
    if (!PortNumber::isDigits(text))
        return tr("UDP端口必须是数字");
    // Kept to 16 bits it would be another port, or none: the command would
    // go astray, unsaid.
    if (!PortNumber::fromText(text))
        return tr("UDP端口必须在1到65535之间");
    return std::nullopt;
}

QVariantMap RemoteFormRules::infoFor(int tag, const Texts &texts, const Checks &checks)
{
    QVariantMap info;
    switch (tag) {
    case 1:
        info.insert(QStringLiteral("shexiantou"), chosen(checks, 1001));
        info.insert(QStringLiteral("fenbianlv"), chosen(checks, 1011));
        break;
    case 2:
        info.insert(QStringLiteral("zhongduan"), texts.value(1020));
        break;
    case 3:
        for (int i = 1; i <= 10; ++i)
            info.insert(QStringLiteral("yuancheng_%1").arg(i), texts.value(1030 + i));
        info.insert(QStringLiteral("yuancheng_11"), texts.value(1041));
        break;
    case 5:
        info.insert(QStringLiteral("xinxixiafa_1"), texts.value(1051));
        for (int i = 2; i <= 5; ++i)
            info.insert(QStringLiteral("xinxixiafa_%1").arg(i), state(checks, 1050 + i));
        break;
    case 6:
        info.insert(QStringLiteral("tixiafawen_1"), texts.value(1061));
        info.insert(QStringLiteral("tixiafawen_2"), texts.value(1062));
        for (int i = 3; i <= 6; ++i)
            info.insert(QStringLiteral("tixiafawen_%1").arg(i), state(checks, 1060 + i));
        break;
    case 7:
        // Both phone forms read field 1071 but store it under different keys.
        info.insert(QStringLiteral("chezaidianhua"), texts.value(1071));
        break;
    case 8:
        info.insert(QStringLiteral("yuanchengjianting"), texts.value(1071));
        break;
    default:
        break;
    }
    return info;
}

QString RemoteFormRules::confirmText(const QString &title)
{
    return tr("确定发送：") + QLatin1Char('"') + title + QLatin1Char('"') + tr("指令吗？");
}

QString RemoteFormRules::progressText(int received, int total)
{
    // Computed in float and cut toward zero, e.g. 3 of 7 gives 42.857 and shows "3/7   42%".
    const int percent = total != 0 ? int(float(received) / float(total) * 100.0f) : 0;
    return QStringLiteral("%1/%2   %3%").arg(received).arg(total).arg(percent);
}

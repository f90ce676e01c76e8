/*
 * Keeps the menu's commands in one static table, looked up by section and row or by tag, and turns
 * form values into terminal frames through DataBuilder. The helpers feed one another:
 * questionValues and upgradeParameters put a form's info in the order trackedFrame reads by index,
 * and commandFromData reads the reply frames of the control commands.
 */
#include "control/remote/RemoteCommandTable.h"

#include "core/terminal/DataBuilder.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/LooseValue.h"
#include "core/util/PortNumber.h"

#include <QCoreApplication>

namespace {
using Command = RemoteCommandTable::Command;
using Rule = RemoteCommandTable::Rule;
using Kind = RemoteCommandTable::FormKind;

// Each call translates under this context; the table's titles are translated once, when it is
// first built.
QString tr(const char *text)
{
    return QCoreApplication::translate("RemoteCommandTable", text);
}

bool flag(const QString &value)
{
    // Any value whose number is non-zero counts as set, so "1" is true and "0" false.
    return LooseValue::intValue(value) != 0;
}

// A control reply is exactly 19 bytes, both 0x7E flags included, with its command bits at index
// 13.
constexpr int frameSize = 19;
constexpr int commandByte = 13;
} // namespace

const QList<RemoteCommandTable::Command> &RemoteCommandTable::commands()
{
    // Built once on first use; the pointers that command and commandForTag return point into it
    // and stay valid for the rest of the run.
    static const QList<Command> table {
        { 0, 0, tr("图像抓拍拍照"), Rule::B, 1, Kind::Picture, 280 },
        { 0, 1, tr("终端发送间隔"), Rule::A, 2, Kind::Interval, 30 },
        { 0, 2, tr("远程升级"), Rule::B, 3, Kind::Upgrade, 310 },
        { 0, 3, tr("终端复位"), Rule::B, 4, Kind::Confirm, 40 },
        { 0, 4, tr("信息下发"), Rule::B, 5, Kind::Text, 150 },
        { 0, 5, tr("提问下发"), Rule::B, 6, Kind::Question, 250 },
        { 1, 0, tr("车载电话"), Rule::B, 7, Kind::Phone, 30 },
        { 1, 1, tr("远程监听"), Rule::A, 8, Kind::Phone, 30 },
        { 1, 2, tr("车辆解锁"), Rule::D, 9, Kind::Confirm, 40 },
        { 1, 3, tr("车辆加锁"), Rule::D, 10, Kind::Confirm, 40 },
        { 1, 4, tr("切断油路"), Rule::B, 11, Kind::Confirm, 40 },
        { 1, 5, tr("恢复油路"), Rule::B, 12, Kind::Confirm, 40 },
        { 1, 6, tr("切断电路"), Rule::B, 13, Kind::Confirm, 40 },
        { 1, 7, tr("恢复电路"), Rule::B, 14, Kind::Confirm, 40 },
    };
    return table;
}

int RemoteCommandTable::rowCount(int section)
{
    // Counts written to match the table: six commands in section 0, eight in section 1, none
    // elsewhere.
    switch (section) {
    case 0:
        return 6;
    case 1:
        return 8;
    default:
        return 0;
    }
}

const RemoteCommandTable::Command *RemoteCommandTable::command(int section, int row)
{
    // A linear search over the fourteen entries; null when no entry has that section and row.
    for (const Command &command : commands()) {
        if (command.section == section && command.row == row)
            return &command;
    }
    return nullptr;
}

const RemoteCommandTable::Command *RemoteCommandTable::commandForTag(int tag)
{
    for (const Command &command : commands()) {
        if (command.tag == tag)
            return &command;
    }
    return nullptr;
}

bool RemoteCommandTable::isEnabled(const Command &command, bool isBubiao)
{
    switch (command.rule) {
    case Rule::A:
        return true;
    case Rule::B:
        return isBubiao;
    case Rule::D:
        return false;
    }
    // Reached only for a value outside the enum, which is then treated as disabled.
    return false;
}

std::optional<QByteArray> RemoteCommandTable::trackedFrame(int tag, const QString &terminalId,
                                                           const QStringList &values)
{
    // A missing value reads as an empty string, so a short list is never indexed past its end.
    const auto value = [&values](int i) { return i < values.size() ? values.at(i) : QString(); };
    switch (tag) {
    case 3:
        // The message keeps 16 bits of whatever number it is given.
        if (!PortNumber::fromText(value(6)))
            return std::nullopt;
        return DataBuilder::buildVehicleUpdateWithTerminalID(terminalId, values);
    case 6:
        // Values 0 and 1 are the question and the answers, 2 to 5 the four flags, in the order
        // questionValues gives them.
        return DataBuilder::buildVehicleAskRequestWithTerminalID(terminalId, value(0), value(1), flag(value(2)),
                                                                 flag(value(3)), flag(value(4)), flag(value(5)));
    case 7:
        // Phone call and remote monitoring share one builder and differ only in the mode, 0 or 1.
        return DataBuilder::buildVehiclePhoneCallWithTerminalID(terminalId, 0, value(0));
    case 8:
        return DataBuilder::buildVehiclePhoneCallWithTerminalID(terminalId, 1, value(0));
    case 9:
        return DataBuilder::buildVehicleLockWithTerminalID(terminalId, 0);
    case 10:
        return DataBuilder::buildVehicleLockWithTerminalID(terminalId, 1);
    case 11:
    case 12:
    case 13:
    case 14:
        // Tags 11 to 14 map to controls 0 to 3, e.g. tag 13 sends 2.
        return DataBuilder::buildVehicleRemoteControlWithTerminalID(terminalId, tag - 11);
    default:
        return std::nullopt;
    }
}

QStringList RemoteCommandTable::questionValues(const QVariantMap &info)
{
    QStringList values;
    // Keys tixiafawen_1 to _6 give the six values the tag-6 branch of trackedFrame reads.
    for (int i = 1; i <= 6; ++i)
        values << LooseValue::stringValue(info.value(QStringLiteral("tixiafawen_%1").arg(i)));
    return values;
}

QStringList RemoteCommandTable::upgradeParameters(const QVariantMap &info)
{
    const auto item = [&info](int number) {
        return LooseValue::stringValue(info.value(QStringLiteral("yuancheng_%1").arg(number)));
    };
    // URL, dial-up access point, user name, password, server address, TCP
    // port, UDP port, manufacturer, hardware version, firmware version, time limit.
    return { item(9), item(1), item(2), item(3), item(4), QString(), item(5), item(6), item(8), item(7), item(10) };
}

std::optional<qint64> RemoteCommandTable::reportInterval(const QString &text)
{
    const qint64 seconds = LooseValue::intValue(text);
    // A leading number of zero or less gives no interval.
    if (seconds <= 0)
        return std::nullopt;
    return seconds;
}

QByteArray RemoteCommandTable::terminalQueryDatagram(const QString &terminalId)
{
    // E.g. terminal 12345 gives the bytes "*12345,A#".
    return (QLatin1Char('*') + terminalId + QLatin1String(",A#")).toUtf8();
}

std::optional<QString> RemoteCommandTable::firmwareVersion(const TerminalFrame &frame)
{
    const QByteArrayView body = frame.body();
    if (body.isEmpty())
        return std::nullopt;
    // A single byte above 0x7F anywhere marks the whole body as not ASCII, which gives a null
    // string rather than an absent one.
    for (const char byte : body) {
        if (quint8(byte) > 0x7F)
            return QString();
    }
    return frame.firmwareVersion();
}

std::optional<QString> RemoteCommandTable::commandFromData(QByteArrayView data)
{
    QByteArrayView frame;
    // A buffer of exactly 19 bytes is taken as the frame as it stands, flags unchecked.
    if (data.size() == frameSize) {
        frame = data;
    } else {
        // Walks from flag to flag and takes the first span of 19 bytes; a last flag with no
        // partner ends the search.
        for (qsizetype start = data.indexOf('\x7E'); start >= 0 && start < data.size();) {
            const qsizetype end = data.indexOf('\x7E', start + 1);
            if (end < 0)
                break;
            // The span counts both flags, e.g. flags at 4 and 22 give 22 − 4 + 1 = 19.
            if (end - start + 1 == frameSize) {
                frame = data.sliced(start, frameSize);
                break;
            }
            // Frames follow each other with a flag each, or share one.
            start = end + 1 < data.size() && data.at(end + 1) == '\x7E' ? end + 1 : end;
        }
    }
    if (frame.size() != frameSize)
        return std::nullopt;
    static const char *const names[]
        = { "油路断开", "油路恢复", "电路断开", "电路恢复", "远程开门", "远程关门", "远程启动", "远程寻车" };
    // The lowest set bit wins: a byte 0x06 has bits 1 and 2 set and names the second entry.
    const auto bits = quint8(frame.at(commandByte));
    for (int bit = 0; bit < 8; ++bit) {
        if (bits & (1u << bit))
            return tr(names[bit]);
    }
    // A zero command byte names nothing.
    return std::nullopt;
}

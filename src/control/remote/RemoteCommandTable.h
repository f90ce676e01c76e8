#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class TerminalFrame;

// The remote-control tab's commands, without widgets: the fourteen rows of the
// menu in two sections, which of them take touches under which server group,
// the frame each confirmed form turns into, and the small rules of the
// firmware upgrade and its terminal query.
class RemoteCommandTable
{
public:
    RemoteCommandTable() = delete;

    // B: only under the standard server group; A: always; D: never.
    enum class Rule { B, A, D };
    // The form the dialog shows for a command.
    enum class FormKind { Confirm = 0, Phone = 1, Picture = 2, Interval = 3, Upgrade = 4, Text = 5, Question = 6 };

    struct Command
    {
        int section = 0;
        int row = 0;
        QString title;
        Rule rule = Rule::A;
        // The command number that the form, the dialog and the routing share.
        int tag = 0;
        FormKind kind = FormKind::Confirm;
        // The form's height; every form is formWidth wide.
        int height = 0;
    };

    static constexpr int formWidth = 302;
    static constexpr int sectionCount = 2;

    static const QList<Command> &commands();
    static int rowCount(int section);
    // Null outside the table.
    static const Command *command(int section, int row);
    static const Command *commandForTag(int tag);
    static bool isEnabled(const Command &command, bool isBubiao);

    // The frame of a command that awaits its reply (tags 3 and 6 to 14), from
    // the form's values: tag 3 the 11 upgrade parameters, 6 the question, the
    // answers and the four flags ("1" or "0"), 7 and 8 the phone number, the
    // others none. No frame for another tag, for an upgrade whose UDP port is
    // not one (PortNumber), or when the builder refuses.
    static std::optional<QByteArray> trackedFrame(int tag, const QString &terminalId, const QStringList &values);
    // Only replies to these commands reach the menu (door, oil and circuit).
    static bool awaitsReply(int tag) { return tag >= 9 && tag <= 14; }

    // The values of a tracked send of a question form's info.
    static QStringList questionValues(const QVariantMap &info);
    // The 11 parameters of the upgrade command, in the order of the message,
    // from the upgrade form's info; the TCP port is always empty.
    static QStringList upgradeParameters(const QVariantMap &info);
    // The reporting interval typed in the interval form: its leading number,
    // absent unless positive.
    static std::optional<qint64> reportInterval(const QString &text);

    // The terminal query datagram "*<terminal ID>,A#" in UTF-8.
    static QByteArray terminalQueryDatagram(const QString &terminalId);
    // The firmware version of an answer 0x0F0A: the ASCII text before the
    // first "20" (where the build date starts; all of it without one). Null
    // when the body is not ASCII; absent for an empty body.
    static std::optional<QString> firmwareVersion(const TerminalFrame &frame);

    // The control command a terminal frame of 19 bytes names by the first set
    // bit of its byte 13; in a longer buffer, the first 0x7E-delimited frame of
    // 19 bytes counts. Absent when there is no such frame or no bit is set.
    static std::optional<QString> commandFromData(QByteArrayView data);
};

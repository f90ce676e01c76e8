/*
 * Looks alarm types up in the fixed table by grid tag or by server code. A tag indexes the table
 * directly as tag - 1, and a code is found by a linear scan under the chosen group.
 */
#include "core/entities/AlarmTypes.h"

namespace AlarmTypes {

std::optional<int> codeOf(int tag, bool isStandardGroup)
{
    if (tag < 1 || tag > int(table.size()))
        return std::nullopt;
    const Type &type = table[size_t(tag - 1)];
    const int code = isStandardGroup ? type.standardCode : type.otherCode;
    // A code of -1 marks the type as missing in that group. Example: tag 3 under the other group
    // gives no code.
    return code < 0 ? std::nullopt : std::optional<int>(code);
}

std::optional<int> tagOfCode(int code, bool isStandardGroup)
{
    // Rejects a negative code, so -1 can never match a type that is missing from the group.
    if (code < 0)
        return std::nullopt;
    for (const Type &type : table) {
        if ((isStandardGroup ? type.standardCode : type.otherCode) == code)
            return type.tag;
    }
    return std::nullopt;
}

bool isKnownCode(int code, bool isStandardGroup)
{
    return tagOfCode(code, isStandardGroup).has_value();
}

QString textOf(int tag)
{
    if (tag < 1 || tag > int(table.size()))
        return QString();
    return QString::fromUtf8(table[size_t(tag - 1)].text);
}

} // namespace AlarmTypes

#pragma once

#include <QString>

#include <array>
#include <optional>

// The fourteen alarm types of the alarm statistics and the codes that the
// web service's alarm rows give them ("WarnType"/"WanType") under the two
// server groups. This table is the one place that defines the codes: the
// alarm query keeps exactly the rows whose code it knows under the active group.
namespace AlarmTypes {

struct Type
{
    int tag; // 1 to 14: the grid position
    const char *text; // the type's text, UTF-8
    int standardCode; // under "部标"
    int otherCode; // under the other group; -1: the type does not exist there
};

inline constexpr std::array<Type, 14> table { {
    { 1, "紧急报警", 0, 2 },
    { 2, "超速报警", 1, 1 },
    { 3, "疲劳驾驶", 2, -1 },
    { 4, "主机欠压", 7, 4 },
    { 5, "主机断电", 8, 3 },
    { 6, "震动报警", 16, 23 },
    { 7, "刹车报警", 17, 24 },
    { 8, "进出区域", 20, -1 },
    { 9, "进出路线", 21, -1 },
    { 10, "路线偏离", 23, -1 },
    { 11, "防盗报警", 26, 5 },
    { 12, "非法点火", 27, 21 },
    { 13, "非法位移", 28, -1 },
    { 14, "非法开门", 31, 22 },
} };

// The type's code under a group ("部标" when isStandardGroup); absent when
// the type does not exist under that group or the tag is not 1 to 14.
std::optional<int> codeOf(int tag, bool isStandardGroup);
// The tag of the type with that code under the group; absent for another code.
std::optional<int> tagOfCode(int code, bool isStandardGroup);
// True when some type has that code under the group.
bool isKnownCode(int code, bool isStandardGroup);
// The type's text; empty for a tag outside 1 to 14.
QString textOf(int tag);

} // namespace AlarmTypes

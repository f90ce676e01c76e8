#pragma once

// Every name posted or observed through NotificationCenter, spelled exactly as
// the screens and services expect it: the text of a name is part of the
// contract between poster and observer. Unless noted, a name carries no object
// and no user information; every post happens on the main thread.
namespace NotificationNames {
// Going to the background, in this order: DisConnectServer, stopButtonAction,
// uploadNoReadAlarmCount, hideDateTime, stopPictures, picturesInDone.
inline constexpr char DisConnectServer[] = "DisConnectServer";
inline constexpr char stopButtonAction[] = "stopButtonAction";
// Posted, never observed.
inline constexpr char uploadNoReadAlarmCount[] = "uploadNoReadAlarmCount";
inline constexpr char hideDateTime[] = "hideDateTime";
inline constexpr char stopPictures[] = "stopPictures";
inline constexpr char picturesInDone[] = "picturesInDone";

// Coming back: viewWillAppear, allButtonAction, then from the main queue
// initDateTime (only while no track has been downloaded).
inline constexpr char viewWillAppear[] = "viewWillAppear";
inline constexpr char allButtonAction[] = "allButtonAction";
inline constexpr char initDateTime[] = "initDateTime";

inline constexpr char sendPositionInformationQuery[] = "sendPositionInformationQuery";
// Object and user information: {"isOnLine": number read as a flag}.
inline constexpr char online_state_change[] = "online_state_change";
// User information: {"alarm_user_info_key": AlarmPtr}.
inline constexpr char alarm_receive_notification[] = "alarm_receive_notification";
// Posted by the alarm archive after every change.
inline constexpr char alarm_change_notification[] = "alarm_change_notification";
inline constexpr char goAlarmDetailView[] = "goAlarmDetailView";

// Object: list [packages received, total packages] (numbers).
inline constexpr char picturesInProgress[] = "picturesInProgress";
inline constexpr char picturesInFail[] = "picturesInFail";
inline constexpr char picturesInFailed[] = "picturesInFailed";
inline constexpr char showPicturesImage[] = "showPicturesImage";
inline constexpr char remoteControlTableView[] = "remoteControlTableView";

inline constexpr char showChooseTimeView[] = "showChooseTimeView";
inline constexpr char releaseStatisticTableView[] = "releaseStatisticTableView";
// Object: map terminal ID (11 digits) -> last position frame (bytes, 0x0201 layout).
inline constexpr char updateMuticarInfo[] = "updateMuticarInfo";

inline constexpr char selectUserType[] = "selectUserType";
inline constexpr char deleteUser[] = "deleteUser";
} // namespace NotificationNames

// Keys of the user information of the notifications above.
namespace NotificationKeys {
inline constexpr char alarm_user_info_key[] = "alarm_user_info_key";
inline constexpr char isOnLine[] = "isOnLine";
} // namespace NotificationKeys

#pragma once
// Key names and record kinds of the talk scripts. Kinds are compared as text, because the
// scripts write them both as "5" and as 5.
#include <string_view>

namespace TextIDs {

// Record kinds (the text reading of a record's ID).
inline constexpr std::string_view NORMAL_TEXT = "1";
inline constexpr std::string_view LIME_TEXT = "2";
inline constexpr std::string_view VS_TEXT = "3";
inline constexpr std::string_view CHANGE_TEXT_INFO = "4";
inline constexpr std::string_view RUN_FUNCTION = "5";
inline constexpr std::string_view SELECT_ONE = "6";

// Keys of a record.
inline constexpr std::string_view ID = "ID";
inline constexpr std::string_view NAME = "Name";
inline constexpr std::string_view BODY = "Body";
inline constexpr std::string_view NEXT = "Next";

// Keys of the script files.
inline constexpr std::string_view OP = "OP";
inline constexpr std::string_view BACK = "Back";
inline constexpr std::string_view START = "Start";
inline constexpr std::string_view ROOM = "Room";
inline constexpr std::string_view LINE = "Line";
inline constexpr std::string_view KAIGI = "Kaigi";
inline constexpr std::string_view CHARA_IN_ROOM = "CharaInRoom";
inline constexpr std::string_view NO_ITEM = "NoItem";
inline constexpr std::string_view EVENT_LIST = "EventList";
inline constexpr std::string_view DETAIL = "Detail";
inline constexpr std::string_view PROFILE = "Profile";
inline constexpr std::string_view CHARA = "Chara";
inline constexpr std::string_view ITEM = "Item";
inline constexpr std::string_view SELECTS = "Selects";
inline constexpr std::string_view VS = "VS";
// The meeting object's key; other.txt spells its own key "Gameover".
inline constexpr std::string_view GAMEOVER = "GameOver";

}  // namespace TextIDs

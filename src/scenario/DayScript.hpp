#pragma once
// A typed, read-only view of one day's script: its rooms, its meeting's parts, its event texts
// and the members in a room. What the script lacks is answered with a trace line (under the
// asker's name) and an empty value: a null list, an empty text, no members. The view never
// outlives Pro's parsed data.
#include <string>
#include <string_view>

#include "scenario/ScriptValue.hpp"

class Pro;

class DayScript {
public:
    using Json = ScriptValue::Json;

    DayScript(const Json& script, int day, std::string who = "DayScript");
    // The day's script of that holder; an empty day without one.
    static DayScript of(const Pro* pro, int day, std::string who = "DayScript");

    int day() const { return day_; }
    const Json& raw() const { return *script_; }

    // The room's entry ("Room"[roomNo]); null when missing.
    const Json* room(int roomNo) const;
    // Whether the day has a meeting ("Kaigi" object).
    bool hasMeeting() const;
    // A part of the meeting ("Kaigi"[key]); null when missing (quietly when the day has no
    // meeting at all: hasMeeting says that once).
    const Json* meetingPart(std::string_view key) const;
    // The event's text ("EventList"[event]); "" when missing.
    std::string eventText(int event) const;
    // The character bits of the members in the room at that event ("CharaInRoom"[room][event]);
    // 0 when the event names none.
    int membersInRoom(int room, int event) const;

    // The room no one may enter: the staff room, always.
    static constexpr int kStaffRoom = 7;
    // Whether the floor map keeps the room shut at that event of that day: the staff room
    // always, and on day 2 everything past the baths at event 7 and past the baths and Pine at
    // event 8. The floor and the story check both ask here.
    static bool roomClosed(int room, int day, int event);

private:
    void trace(const std::string& what) const;
    const Json* script_;
    int day_;
    std::string who_;
};

#include "scenario/DayScript.hpp"

#include "platform/core/trace.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TextIDs.hpp"

namespace {
const ScriptValue::Json& emptyDay() {
    static const ScriptValue::Json e = ScriptValue::Json::object();
    return e;
}
}  // namespace

DayScript::DayScript(const Json& script, int day, std::string who) : script_(&script), day_(day), who_(std::move(who)) {}

DayScript DayScript::of(const Pro* pro, int day, std::string who) {
    return DayScript(pro ? pro->dayScript(day) : emptyDay(), day, std::move(who));
}

void DayScript::trace(const std::string& what) const { pf::trace(who_ + ": day " + std::to_string(day_) + " " + what); }

const DayScript::Json* DayScript::room(int roomNo) const {
    const Json* r = ScriptValue::element(ScriptValue::member(script_, TextIDs::ROOM), roomNo);
    if (r && r->is_object()) return r;
    trace("has no room entry " + std::to_string(roomNo));
    return nullptr;
}

bool DayScript::hasMeeting() const {
    const Json* kaigi = ScriptValue::member(script_, TextIDs::KAIGI);
    return kaigi && kaigi->is_object();
}

const DayScript::Json* DayScript::meetingPart(std::string_view key) const {
    if (!hasMeeting()) return nullptr;
    const Json* part = ScriptValue::member(ScriptValue::member(script_, TextIDs::KAIGI), key);
    if (!part) trace("has no meeting part " + std::string(key));
    return part;
}

std::string DayScript::eventText(int event) const {
    const Json* e = ScriptValue::element(ScriptValue::member(script_, TextIDs::EVENT_LIST), event);
    std::optional<std::string> text = e ? ScriptValue::text(*e) : std::nullopt;
    if (!text) trace("has no event text " + std::to_string(event));
    return text.value_or("");
}

int DayScript::membersInRoom(int room, int event) const {
    const Json* r = ScriptValue::element(ScriptValue::member(script_, TextIDs::CHARA_IN_ROOM), room);
    if (!r) {
        trace("lists no characters for room " + std::to_string(room));
        return 0;
    }
    const Json* at = ScriptValue::member(r, std::to_string(event));
    return at ? ScriptValue::toInt(ScriptValue::integer(*at)) : 0;
}

bool DayScript::roomClosed(int room, int day, int event) {
    if (day == 2 && event == 7 && room > 1) return true;
    if (day == 2 && event == 8 && room > 1 && room != 10) return true;
    return room == kStaffRoom;
}

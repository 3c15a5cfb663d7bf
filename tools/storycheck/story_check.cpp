#include "storycheck/story_check.hpp"
#include "storycheck/story_shapes.hpp"

#include <algorithm>
#include <fstream>

#include "platform/core/clock.hpp"
#include "platform/sound/sound.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/Pro.hpp"
#include "system/SoundMaster.hpp"

namespace storycheck {

namespace {

// The "text reading" of a scalar: strings as they are, numbers as decimal text.
std::string textOf(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return v.dump();
    // Booleans, null, arrays and objects have no text reading and look the same as a missing
    // field.
    return "";
}

// A missing key reads as the empty text, so callers can compare or split the result without
// testing first. The same holds when rec is not an object, as find then returns end().
std::string field(const json& rec, const char* key) {
    auto it = rec.find(key);
    return it == rec.end() ? "" : textOf(*it);
}

// Tells whether the record's Next is set: a non-empty text, true or a non-zero number. The text
// "0" therefore counts as set.
bool truthy(const json& rec) {
    auto it = rec.find("Next");
    if (it == rec.end() || it->is_null()) return false;
    if (it->is_string()) return !it->get<std::string>().empty();
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}

// Arguments are joined by the two characters backslash and 't'.
std::vector<std::string> args(const std::string& body) {
    std::vector<std::string> out;
    // Without this test an empty body would give one empty argument, and commands that take none
    // would fail the count check.
    if (body.empty()) return out;
    size_t from = 0;
    // Steps two characters past each separator. The body 3\t1 gives 3 and 1, and a separator at
    // the very end gives a last empty argument.
    for (size_t at; (at = body.find("\\t", from)) != std::string::npos; from = at + 2)
        out.push_back(body.substr(from, at - from));
    out.push_back(body.substr(from));
    return out;
}

// Reads an argument as a whole number and gives -1 for text that does not start with one or does
// not fit an int, which the index checks then treat as out of range. std::stoi stops at the first
// other character, so 12a reads as 12.
int intArg(const std::string& s) {
    try {
        return std::stoi(s);
    } catch (...) {
        return -1;
    }
}

std::string idx(size_t i) {
    return "[" + std::to_string(i) + "]";
}

// Says which array of the current Scope a command's index argument points into.
enum class Target { None, Next, Selects, Item, Chara, VS };
struct Command {
    int minArgs, maxArgs;
    bool mustStop;  // waits, steps itself or never steps: a true Next would double-step
    // Pairs of an argument position, counted from 0, and the array that argument indexes.
    std::vector<std::pair<int, Target>> indexArgs = {};
};

// Upper bound for commands with an open number of arguments; a count of 99 still passes.
constexpr int kAny = 99;

// branchEventNo shows how to read a row: exactly three arguments, Next must be empty, and
// arguments 1 and 2 are indexes into the Next array. A command missing from the table is reported
// as unknown, so a new engine command needs a row here. The table is built on the first call and
// then shared.
const std::map<std::string, Command>& engineCommands() {
    static const std::map<std::string, Command> table = {
        // presentation
        {"playSE", {1, 1, false}},
        {"stopSE", {1, 1, false}},
        {"playBGM", {1, 1, false}},
        {"changeBackgroundImageFadeIn", {1, 1, true}},
        {"changeBackgroundImageLongFadeIn", {1, 1, true}},
        {"changeBackgroundImageFadeOut", {1, 1, true}},
        {"addBackgroundImageFadeIn", {1, 1, true}},
        {"removeBackgroundImageFadeOut", {0, 0, true}},
        {"startFadeIn", {0, 0, true}},
        {"startFadeOut", {0, 0, true}},
        {"startFadeInOut", {0, 0, true}},
        {"startFinalFadeIn", {0, 0, true}},
        {"startFinalLongFadeIn", {0, 0, true}},
        {"startTransitionFade", {1, 1, true}},
        {"startFallAnimation", {1, 1, true}},
        {"startAnimationForBack", {1, 1, false}},
        {"startTalkAriaAnime", {1, 1, false}},
        {"visbleTalkAriaAnime", {0, 0, false}},
        {"visibleTalkAria", {0, 0, false}},
        {"startTimeLimitAnime", {1, 1, true}},
        {"waitTime", {1, 1, true}},
        {"startShowChara", {1, 1, true}},
        {"changeCharaInfo", {3, 3, false}},
        {"setSpeakerBlack", {0, 0, false}},
        {"finishTalk", {0, 0, false}},
        {"startHiddenChara", {0, 0, true}},
        {"rapidHiddenChara", {0, 0, true}},
        {"showHiddenChara", {1, 1, true}},
        {"instantHiddenChara", {0, 0, false}},
        {"showCharaEffect", {1, 1, true}},
        {"showItemView", {1, 1, false}},
        {"closeShowItemView", {0, 0, false}},
        {"showUsingItemView", {1, 1, false}},
        {"closeUsingItemView", {0, 0, false}},
        {"startRonpaAnime", {0, 0, true}},
        // story, item and room
        {"assignTalkObject", {1, kAny, false}},
        {"assignTalkObjectForLINE", {1, kAny, false}},
        {"assignTalkObjectForItem", {1, 1, false}},
        {"checkTrueRoot", {1, 1, false}},
        {"getItem", {1, 2, false}},
        {"getTrueItem", {1, 1, false}},
        {"interceptShowGetItem", {1, 2, true}},
        {"showSelectView", {1, 1, true, {{0, Target::Selects}}}},
        {"showSelectViewNoLimit", {1, 1, true, {{0, Target::Selects}}}},
        {"retrySelect", {1, 1, true, {{0, Target::Selects}}}},
        {"increaseEvent", {1, 1, false}},
        {"increaseLineEvent", {1, 1, false}},
        {"increaseItumenEvent", {1, 1, false}},
        {"addMultiEvent", {3, 3, false}},
        {"setTrueRoot", {1, 1, false}},
        {"setReadTalk", {1, 1, false}},
        {"emptyRoom", {0, 0, false}},
        {"reloadRoom", {0, 0, false}},
        {"exitRoom", {0, 0, false}},
        {"startShowPhone", {1, 1, true}},
        {"startShowStartPhonePop", {0, 0, true}},
        {"startCloseStartPhonePop", {0, 0, true}},
        {"gotoNextScene", {1, 1, true}},
        // meeting
        {"setNextObject", {1, 1, false, {{0, Target::Next}}}},
        {"setBranchForItem", {3, 3, false, {{1, Target::Next}, {2, Target::Next}}}},
        {"branchEventNo", {3, 3, true, {{1, Target::Next}, {2, Target::Next}}}},
        {"retrySelectWithLimit", {1, 1, true, {{0, Target::Selects}}}},
        {"setBadEndNo", {1, 1, false}},
        {"gotoBadEnd", {0, 0, true}},
        {"addToBad", {0, 0, true}},
        {"changeGiwaku", {1, 1, true}},
        {"startChangeGiwaku", {0, 0, true}},
        {"visibleGiwakuMater", {1, 1, false}},
        {"showIkenView", {1, 1, true, {{0, Target::Selects}}}},
        {"setSucceedIken", {1, 1, false}},
        {"setSuceedItem", {1, 2, false}},
        {"startShowItem", {1, 1, true, {{0, Target::Item}}}},
        {"startShowCharaSelect", {1, 1, true, {{0, Target::Chara}}}},
        {"setSucceedChara", {1, 1, false}},
        {"startShowVS", {3, 3, true, {{0, Target::VS}}}},
        {"startVS", {0, 0, true}},
        {"retryShowVS", {3, 3, true, {{0, Target::VS}}}},
    };
    return table;
}

// The phone ignores Next for its commands, so no stop flag is checked there.
const std::map<std::string, Command>& phoneCommands() {
    static const std::map<std::string, Command> table = {
        {"setTextObjectForTalkManager", {0, 0, false}},
        {"changeTextObjectForTalkManager", {0, 0, false}},
        {"increaseEvent", {1, 1, false}},
        {"increaseLineEvent", {1, 1, false}},
        {"showSelectViewNoLimit", {1, 1, false, {{0, Target::Selects}}}},
        {"retrySelect", {1, 1, false, {{0, Target::Selects}}}},
        {"gotoNextRoom", {1, 1, false}},
        {"reloadRoom", {0, 0, false}},
        {"setLINEImage", {1, 1, false}},
        {"playSE", {1, 1, false}},
        {"stopSE", {1, 1, false}},
    };
    return table;
}

const std::map<std::string, Command>& rollCommands() {
    static const std::map<std::string, Command> table = {{"getTextWriteInfo", {3, 3, false}}};
    return table;
}

size_t charCount(const std::string& utf8) {
    size_t n = 0;
    // Continuation bytes of UTF-8 have the form 10xxxxxx and are skipped, so ★a, which is four
    // bytes, counts as 2.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

const std::set<std::string>& pictureCommands() {
    static const std::set<std::string> names = {"changeBackgroundImageFadeIn",
                                                "changeBackgroundImageLongFadeIn",
                                                "changeBackgroundImageFadeOut",
                                                "addBackgroundImageFadeIn",
                                                "startTransitionFade",
                                                "showItemView",
                                                "showUsingItemView"};
    return names;
}

// Commands whose argument is a label of a clip the scene already holds.
const std::set<std::string>& labelCommands() {
    static const std::set<std::string> names = {"startAnimationForBack", "startFallAnimation", "startTalkAriaAnime"};
    return names;
}

bool isHandOver(const std::string& name) {
    return name == "setTextObjectForTalkManager" || name == "changeTextObjectForTalkManager";
}

// The whole exchanges of a debate roll (a line for each of the two speakers), or -1 when
// the lines do not pair up.
int exchanges(const json& roll) {
    if (!roll.is_array()) return -1;
    int lines = 0;
    for (const json& r : roll)
        if (r.is_object() && field(r, "ID") == "3") ++lines;
    // Four lines make 2 exchanges and three lines give -1. A roll without lines gives 0, so a
    // caller that needs a real exchange must test for less than 1.
    return lines % 2 == 0 ? lines / 2 : -1;
}

// Returns a copy, so a caller that keeps pointers or references into the result has to hold it in
// a named variable. A present value of another type is returned as it is, not replaced.
json orEmpty(const json& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() ? json::array() : *it;
}

// Calls `f(list, path)` for every talk list under `v` (an array holding a record), the
// alternatives of selectors and `Other` lists included, each with its record path.
template <class F>
void forEachList(const json& v, const std::string& path, const F& f) {
    if (v.is_array()) {
        if (std::any_of(v.begin(), v.end(), [](const json& e) { return e.is_object() && e.contains("ID"); }))
            f(v, path);
        for (size_t i = 0; i < v.size(); ++i) forEachList(v[i], path + idx(i), f);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->is_structured()) forEachList(*it, path + (path.empty() || path.back() == ' ' ? "" : ".") + it.key(), f);
    }
}

bool isCommand(const json& r, const char* name) {
    return r.is_object() && field(r, "ID") == "5" && field(r, "Name") == name;
}

// The decimal reading of a table cell ("65", 1).
int cell(const json& table, size_t row, const std::string& key) {
    if (!table.is_array() || row >= table.size() || !table[row].is_object() || !table[row].contains(key)) return 0;
    return intArg(textOf(table[row][key]));
}

}  // namespace

// Walks one talk list in order and reports faults under the path in where. player is a copy that
// can switch to the engine part-way, so the change lasts for the rest of this list and the lists
// nested in it, but not for the caller.
void Checker::list(const json& l, Player player, const Scope& scope, const std::string& where) {
    if (!l.is_array()) {
        // An empty object is accepted as an empty list.
        if (!(l.is_object() && l.empty())) fault(where, "is not a talk list");
        return;
    }
    // Remembers that the previous record was a selector, because its alternatives must be the very
    // next entry.
    bool selectorBefore = false;
    for (size_t i = 0; i < l.size(); ++i) {
        const json& e = l[i];
        const std::string at = where + idx(i);
        if (e.is_array()) {
            if (!selectorBefore) fault(at, "array without a selector before it");
            for (size_t a = 0; a < e.size(); ++a)
                if (!e[a].is_null()) list(e[a], player, scope, at + idx(a));
            selectorBefore = false;
            continue;
        }
        if (selectorBefore) fault(at, "selector not followed by its alternatives");
        selectorBefore = false;
        if (!e.is_object()) {
            fault(at, "is not a record");
            continue;
        }
        const std::string id = field(e, "ID");
        // The length test rejects an ID such as 12, whose first character alone would pass.
        if (id.size() != 1 || id[0] < '1' || id[0] > '6') {
            fault(at, "unknown kind '" + id + "'");
            continue;
        }
        // Kinds 1, 2 and 3 carry text to show, and the limit is counted in characters, not bytes.
        if ((id == "1" || id == "2" || id == "3") && charCount(field(e, "Body")) > kMaxLineChars)
            fault(at, "line of " + std::to_string(charCount(field(e, "Body"))) + " characters does not fit its field");
        if (id != "5") continue;
        const std::string name = field(e, "Name");
        command(e, name, player, scope, at);
        if (name == "assignTalkObject" || name == "assignTalkObjectForLINE") selectorBefore = true;
        if (player == Player::Phone && isHandOver(name)) {
            // The scene's engine plays on from the record after it.
            if (i + 1 == l.size()) fault(at, name + " hands over nothing: no record follows it");
            player = Player::Engine;  // the scene's engine plays the rest of this list
        }
        // The lists under Other are checked as engine lists whichever player runs this one.
        if (auto o = e.find("Other"); o != e.end()) {
            if (!o->is_array() || o->size() < 2)
                fault(at, "Other needs at least two lists");
            else
                for (size_t k = 0; k < o->size(); ++k) list((*o)[k], Player::Engine, scope, at + ".Other" + idx(k));
        }
    }
    if (selectorBefore) fault(where, "ends with a selector");
    // player has its final value here, so a chat that was handed over is held to the engine's rule
    // for endings as well.
    if (player == Player::Engine && !l.empty() && l.back().is_object()) lastRecord(l.back(), where);
    if (player == Player::Roll && !l.empty() && !(l.back().is_object() && field(l.back(), "ID") == "3"))
        fault(where, "debate roll does not end with a line");
}

// A list must end where a tap can see its end; a waiting command there would
// lose the end result and replay the list. Commands that hand the talk on are fine.
void Checker::lastRecord(const json& rec, const std::string& where) {
    static const std::set<std::string> handsOn = {"startFinalFadeIn",
                                                  "startFinalLongFadeIn",
                                                  "gotoBadEnd",
                                                  "gotoNextScene",
                                                  "startShowPhone",
                                                  "showSelectView",
                                                  "showSelectViewNoLimit",
                                                  "retrySelect",
                                                  "retrySelectWithLimit",
                                                  "showIkenView",
                                                  "startShowCharaSelect",
                                                  "branchEventNo",
                                                  "startShowVS",
                                                  "startVS",
                                                  "retryShowVS"};
    const std::string id = field(rec, "ID"), name = field(rec, "Name");
    if (id == "4" || id == "6") fault(where, "ends with a record that never stops");
    if (id != "5") return;
    auto it = engineCommands().find(name);
    // A list ending with waitTime is reported, while gotoNextScene passes although it must stop
    // too, since it is in handsOn. An unknown name is left out here because command has reported
    // it already.
    if (it != engineCommands().end() && it->second.mustStop && !handsOn.count(name)) fault(where, "ends with " + name);
}

// "★" marks an effect that is named but not played; "stop" and "stopFadeOut" stop what plays.
void Checker::note(const std::string& name, const std::string& body, const std::string& at) {
    // A body can have fewer arguments than its command needs, since command reports a bad count
    // and still calls this. That is why the branches below test the size of a before reading from
    // it.
    const auto a = args(body);
    if (name == "playSE" || name == "stopSE") {
        // effects is a map, so emplace keeps the first place that names a sound and a missing one
        // is reported once.
        if (body != "stop" && body.rfind("★", 0) != 0) names.effects.emplace(body, at);
    } else if (name == "playBGM") {
        if (body != "stop" && body != "stopFadeOut") names.music.emplace(body, at);
    } else if (name == "setLINEImage") {
        names.pictures.emplace("LINEImage" + body, at);
    } else if (pictureCommands().count(name)) {
        names.pictures.emplace(body, at);
    } else if (labelCommands().count(name)) {
        names.labels.emplace(body, at);
    } else if ((name == "startShowChara" || name == "showHiddenChara" || name == "changeCharaInfo") && !a.empty()) {
        // The first argument completes the class name: 4 becomes Chara4.
        names.pictures.emplace("Chara" + a[0], at);
    } else if ((name == "startShowVS" || name == "retryShowVS") && a.size() > 1) {
        names.pictures.emplace("VS" + a[1], at);
    } else if (name == "setBadEndNo" && badEnds) {
        // checkMeeting points badEnds at its own set and clears the pointer afterwards, so outside
        // a meeting there is nowhere to record the number.
        badEnds->insert(intArg(body));
    } else if (name == "startShowPhone" && !a.empty()) {
        // Kept for checkChats, which can judge the chat number once the day's Line array is at
        // hand.
        roomPhones.emplace(intArg(a[0]), at);
    } else if (name == "increaseEvent" && !a.empty()) {
        eventsRaised.emplace_back(intArg(a[0]), at);
    }
}

void Checker::command(const json& rec, const std::string& name, Player player, const Scope& scope,
                      const std::string& at) {
    const auto& table = player == Player::Engine  ? engineCommands()
                        : player == Player::Phone ? phoneCommands()
                                                  : rollCommands();
    auto it = table.find(name);
    if (it == table.end()) {
        fault(at, "unknown command '" + name + "'");
        // Without a row there are no limits to test, and the names in the body are not collected
        // either.
        return;
    }
    const Command& c = it->second;
    const std::string body = field(rec, "Body");
    const auto a = args(body);
    if (static_cast<int>(a.size()) < c.minArgs || static_cast<int>(a.size()) > c.maxArgs)
        fault(at, name + " has " + std::to_string(a.size()) + " arguments");
    // args splits at a backslash followed by t, so a real tab would stay inside one argument and
    // hide the ones after it.
    if (body.find('\t') != std::string::npos) fault(at, name + " uses a real tab as separator");
    if (player == Player::Engine && c.mustStop && truthy(rec)) fault(at, name + " must carry an empty Next");
    note(name, body, at);
    for (auto [arg, target] : c.indexArgs) {
        // Too few arguments have been reported above; this keeps a[arg] in range.
        if (arg >= static_cast<int>(a.size())) continue;
        const json* array = target == Target::Next      ? scope.next
                            : target == Target::Selects ? scope.selects
                            : target == Target::Item    ? scope.items
                            : target == Target::Chara   ? scope.chara
                                                        : scope.vs;
        const int index = intArg(a[arg]);
        // A null pointer means that this place in the script offers no such array, so a choice
        // command in a floor list is reported even if its index looks fine. Unreadable numbers
        // arrive as -1 and fail here as well.
        if (!array || !array->is_array() || index < 0 || index >= static_cast<int>(array->size())) {
            fault(at, name + " names a missing entry " + a[arg]);
            continue;
        }
        // The right exchange of a debate must be one its roll has.
        if (target == Target::VS && a.size() == 3) {
            const json& vs = (*array)[index];
            // Entry 0 of a debate is its roll. With four lines n is 2, so a right exchange of 3 is
            // reported; a roll that does not pair up gives -1 and is left to checkMeeting.
            const int n = vs.is_array() && !vs.empty() ? exchanges(vs[0]) : -1;
            const int right = intArg(a[2]);
            if (n > 0 && (right < 1 || right > n))
                fault(at, name + " names exchange " + a[2] + " of a roll with " + std::to_string(n));
        }
    }
}

// Checks the talk lists of the rooms. Index arguments in a room can point only into that room's
// own Selects, as the scope built here holds nothing else.
void checkRooms(Checker& c, const json& roomsJson, const std::string& root) {
    for (size_t r = 0; r < roomsJson.size(); ++r) {
        const json& room = roomsJson[r];
        const std::string where = root + "Room" + idx(r);
        // scope points at this local copy, which lives until the room is finished.
        const json selects = orEmpty(room, "Selects");
        Scope scope{nullptr, &selects};
        if (room.contains("Start")) c.list(room["Start"], Player::Engine, scope, where + ".Start");
        const json items = orEmpty(room, "Item");
        for (size_t h = 0; h < items.size(); ++h) c.list(items[h], Player::Engine, scope, where + ".Item" + idx(h));
        const json chara = orEmpty(room, "Chara");
        if (!chara.empty() && chara[0].is_array())  // the tutorial room keeps its closing talk at [0]
            for (size_t k = 0; k < chara.size(); ++k)
                c.list(chara[k], Player::Engine, scope, where + ".Chara" + idx(k));
        else
            c.list(chara, Player::Engine, scope, where + ".Chara");
        for (size_t s = 0; s < selects.size(); ++s)
            for (size_t k = 0; k < selects[s].size(); ++k)
                c.list(selects[s][k], Player::Engine, scope, where + ".Selects" + idx(s) + idx(k));
    }
}

void checkMeeting(Checker& c, const json& k, const std::string& where, int day) {
    const json next = orEmpty(k, "Next"), selects = orEmpty(k, "Selects"), items = orEmpty(k, "Item"),
               chara = orEmpty(k, "Chara"), vs = orEmpty(k, "VS"), over = orEmpty(k, "GameOver");
    const Scope scope{&next, &selects, &items, &chara, &vs};
    std::set<int> chosen = {1};  // every meeting starts on bad end 1
    c.badEnds = &chosen;
    c.list(orEmpty(k, "Start"), Player::Engine, scope, where + ".Start");
    for (size_t i = 0; i < next.size(); ++i) c.list(next[i], Player::Engine, scope, where + ".Next" + idx(i));
    auto groups = [&](const json& g, const char* name) {
        for (size_t i = 0; i < g.size(); ++i)
            if (g[i].is_array())
                for (size_t j = 0; j < g[i].size(); ++j)
                    c.list(g[i][j], Player::Engine, scope, where + "." + name + idx(i) + idx(j));
    };
    groups(selects, "Selects");
    groups(items, "Item");
    groups(chara, "Chara");
    for (size_t n = 1; n < vs.size(); ++n) {
        const std::string at = where + ".VS" + idx(n);
        if (!vs[n].is_array() || vs[n].size() != 5) {
            c.fault(at, "needs five entries");
            continue;
        }
        const int n3 = exchanges(vs[n][0]);
        if (n3 < 1 || n3 > 3) c.fault(at + "[0]", "debate roll needs one to three whole exchanges of two lines");
        c.list(vs[n][0], Player::Roll, scope, at + "[0]");
        for (size_t j = 1; j < 5; ++j) c.list(vs[n][j], Player::Engine, scope, at + idx(j));
    }
    for (size_t b = 1; b < over.size(); ++b) {
        const std::string at = where + ".GameOver" + idx(b);
        if (!over[b].is_array() || over[b].size() != 3 || !over[b][1].is_array() || !over[b][2].is_array() ||
            over[b][2].empty() || !over[b][2][0].is_string()) {
            c.fault(at, "needs [lead-in, texts, [title]]");
            continue;
        }
        c.list(over[b][0], Player::Engine, scope, at + "[0]");
        // A meeting with a meter plays the lead-in at 100 %; only its last command leaves.
        const json& lead = over[b][0];
        if (day <= 5 && !(lead.is_array() && !lead.empty() && lead.back().is_object() &&
                          field(lead.back(), "ID") == "5" && field(lead.back(), "Name") == "gotoBadEnd"))
            c.fault(at + "[0]", "bad-end lead-in does not end with gotoBadEnd");
        c.names.pictures.emplace("BadendImage" + std::to_string(day) + "_" + std::to_string(b), at);
    }
    c.badEnds = nullptr;
    if (day >= 1 && day <= 5) checkWitnessRing(c, k, where);
    checkRollWords(c, k, where);
    // The album lists every bad end; one that no play can choose leaves it unfinished.
    for (size_t b = 1; b < over.size(); ++b)
        if (!chosen.count(static_cast<int>(b))) c.fault(where + ".GameOver" + idx(b), "no setBadEndNo chooses it");
}

namespace {

// Whether every play of a chat list reaches a hand-over to the scene's engine (or, with
// `roomChange`, a move to another room): a choice counts when each of its branches does.
bool handsOverAlways(const json& l, const json& selects, bool roomChange, std::set<int>& open) {
    if (!l.is_array()) return false;
    for (const json& r : l) {
        if (!r.is_object() || field(r, "ID") != "5") continue;
        const std::string name = field(r, "Name");
        if (isHandOver(name) || (roomChange && name == "gotoNextRoom")) return true;
        if (name == "showSelectViewNoLimit" || name == "retrySelect") {
            const int set = intArg(field(r, "Body"));
            if (open.count(set)) return true;  // choosing again: the branches below decide
            if (!selects.is_array() || set < 0 || set >= static_cast<int>(selects.size()) || !selects[set].is_array())
                return false;
            // open holds the choice sets being followed at the moment. A retry that leads back to
            // one of them stops the recursion, and the erase below lets a later branch use the set
            // afresh.
            open.insert(set);
            // A set needs at least one branch after entry 0, which is not followed here. A null
            // branch does not count against the result.
            bool all = selects[set].size() > 1;
            for (size_t b = 1; b < selects[set].size() && all; ++b)
                if (!selects[set][b].is_null()) all = handsOverAlways(selects[set][b], selects, roomChange, open);
            open.erase(set);
            // The choice decides the result: records after it in the list are not looked at.
            return all;
        }
    }
    return false;
}

}  // namespace

// Checks one day's chats. line[day] holds the choice sets at 0 and the chats from 1. It relies on
// roomPhones, which the walk over the same script has filled, so it must run after the rooms are
// checked.
void checkChats(Checker& c, const json& line, int day, const std::string& where) {
    // Day 3 needs at least four entries in line. A day without chats is reported only where a
    // phone is opened on it.
    if (static_cast<int>(line.size()) <= day || !line[day].is_array() || line[day].empty()) {
        for (const auto& [n, at] : c.roomPhones)
            c.fault(at, "startShowPhone names chat " + std::to_string(n) + " of a day without chats");
        return;
    }
    const json& chats = line[day];
    const std::string base = where + idx(day);
    const Scope scope{nullptr, &chats[0]};
    for (size_t n = 1; n < chats.size(); ++n) c.list(chats[n], Player::Phone, scope, base + idx(n));
    for (size_t s = 0; s < chats[0].size(); ++s)
        for (size_t k = 0; k < chats[0][s].size(); ++k)
            c.list(chats[0][s][k], Player::Phone, scope, base + "[0]" + idx(s) + idx(k));
    // Day 1's first chat sits inside the chat tutorial, whose second part the floor plays
    // from the record after the hand-over.
    std::set<int> open;
    // open is shared with the calls further down and is empty again after this one, as
    // handsOverAlways erases what it inserts.
    if (day == 1 && chats.size() > 1 && !handsOverAlways(chats[1], chats[0], false, open))
        c.fault(base + "[1]", "the chat tutorial's first chat does not always hand over to the floor");
    // A room opens its phone with back and close off: the chat must give the talk back or
    // move the player (day 5 closes that phone by itself).
    for (const auto& [n, at] : c.roomPhones) {
        if (n < 1 || n >= static_cast<int>(chats.size())) {
            c.fault(at, "startShowPhone names a missing chat " + std::to_string(n));
        } else if (day != 5 && !handsOverAlways(chats[n], chats[0], true, open)) {
            c.fault(base + idx(n), "chat opened by a room (" + at + ") does not always hand over or change room");
        }
    }
}

// Checks one script. The phone chats and events collected from the previous script are dropped
// first, and eventsRaised stays filled for checkRoomTables, which has to run before the next call.
void checkScript(Checker& c, const std::string& file, const json& s) {
    const std::string root = file + ": ";
    // With no arrays to point into, an index argument in the lists that use this scope is reported
    // as a missing entry.
    const Scope none;
    c.roomPhones.clear();
    c.eventsRaised.clear();
    for (const char* key : {"OP", "Back", "Floor", "Start", "NoItem", "Tutorial", "Tutorial2", "StaffRoom"})
        if (s.contains(key)) c.list(s[key], Player::Engine, none, root + key);
    // orEmpty makes a missing key give zero rounds, so s["NoEnter"] is not read on a const object
    // that lacks it.
    for (size_t i = 0; i < orEmpty(s, "NoEnter").size(); ++i)
        c.list(s["NoEnter"][i], Player::Engine, none, root + "NoEnter" + idx(i));
    const bool dayFile = file.rfind("Day", 0) == 0;
    // std::atoi stops at the dot, so Day3.txt gives 3.
    const int day = dayFile ? std::atoi(file.c_str() + 3) : 0;
    // ItemList.txt has a Room key as well, but checkRoomTables reads that one as a table by day.
    if (s.contains("Room") && file != "ItemList.txt") checkRooms(c, s["Room"], root);
    if (dayFile && day >= 1 && day <= 6) {
        // The opening leaves for the floor (or the ending) only through its final fade.
        const json start = orEmpty(s, "Start");
        // Points into the named copy start, which must stay alive while last is used.
        const json* last = start.is_array() && !start.empty() ? &start.back() : nullptr;
        const std::string name = last && last->is_object() ? field(*last, "Name") : "";
        if (name != "startFinalFadeIn" && name != "startFinalLongFadeIn")
            c.fault(root + "Start", "day opening does not end with startFinalFadeIn or startFinalLongFadeIn");
    }
    if (s.contains("Kaigi")) checkMeeting(c, s["Kaigi"], root + "Kaigi", day);
    if (dayFile) checkChats(c, orEmpty(s, "Line"), day, root + "Line");
    if (file == "other.txt")
        for (size_t d = 0; d < orEmpty(s, "Itumen").size(); ++d)
            for (size_t n = 0; n < s["Itumen"][d].size(); ++n)
                c.list(s["Itumen"][d][n], Player::Phone, none, root + "Itumen" + idx(d) + idx(n));
}

void checkRoomTables(Checker& c, const std::string& file, const json& s, const json& itemList, int day) {
    const std::string root = file + ": ";
    const json rooms = orEmpty(s, "Room"), charas = orEmpty(s, "CharaInRoom"), events = orEmpty(s, "EventList");
    const json itemRooms = orEmpty(itemList, "Room");
    constexpr size_t kRooms = 19;
    if (rooms.size() != kRooms) c.fault(root + "Room", "needs " + std::to_string(kRooms) + " rooms");
    if (charas.size() != kRooms) c.fault(root + "CharaInRoom", "needs " + std::to_string(kRooms) + " rooms");
    if (events.size() < 2) c.fault(root + "EventList", "needs at least one story event");
    const json spots = day < static_cast<int>(itemRooms.size()) ? itemRooms[day] : json::array();
    const std::string spotsAt = "ItemList.txt: Room" + idx(day);
    if (spots.size() != kRooms) c.fault(spotsAt, "needs " + std::to_string(kRooms) + " rooms");
    for (size_t r = 0; r < kRooms; ++r)
        for (size_t e = 1; e < events.size(); ++e) {
            const std::string key = std::to_string(e);
            if (r < charas.size() && !(charas[r].is_object() && charas[r].contains(key)))
                c.fault(root + "CharaInRoom" + idx(r), "no key \"" + key + "\" for story event " + key);
            if (r < spots.size() && !(spots[r].is_object() && spots[r].contains(key)))
                c.fault(spotsAt + idx(r), "no key \"" + key + "\" for story event " + key + " of " + file);
        }
    checkAllItemsTalk(c, file, s, itemList, day);
    checkRoomsOffer(c, file, s, itemList, day);
    // A story event past the list has no room keys and no objective.
    for (const auto& [event, at] : c.eventsRaised)
        if (event < 1 || event >= static_cast<int>(events.size()))
            c.fault(at, "increaseEvent to " + std::to_string(event) + ", past the day's EventList");
}

// --- rules of a fair story ------------------------------------------------------------------

void checkWitnessRing(Checker& c, const json& k, const std::string& where) {
    forEachList(k, where, [&](const json& l, const std::string& at) {
        for (size_t i = 0; i < l.size(); ++i)
            if (isCommand(l[i], "setSucceedChara") && intArg(field(l[i], "Body")) == kRingCentre)
                c.fault(at + idx(i), "the right witness is the member the ring opens on: Select at once answers it");
    });
    // The branch itself, whatever the script names: one that lowers the meter is an answer.
    const json chara = orEmpty(k, "Chara");
    for (size_t q = 1; q < chara.size(); ++q) {
        if (!chara[q].is_array() || chara[q].size() <= static_cast<size_t>(kRingCentre)) continue;
        const json& branch = chara[q][static_cast<size_t>(kRingCentre)];
        if (branch.is_array() && std::any_of(branch.begin(), branch.end(), [](const json& r) {
                return isCommand(r, "changeGiwaku") && intArg(field(r, "Body")) < 0;
            }))
            c.fault(where + ".Chara" + idx(q) + idx(static_cast<size_t>(kRingCentre)),
                    "the member the ring opens on answers the witness question");
    }
}

void checkRollWords(Checker& c, const json& k, const std::string& where) {
    const json vs = orEmpty(k, "VS");
    for (size_t n = 1; n < vs.size(); ++n) {
        if (!vs[n].is_array() || vs[n].empty() || !vs[n][0].is_array()) continue;
        const json& roll = vs[n][0];
        std::vector<bool> marked;  // of each statement (the first line of each exchange)
        bool word = false;
        int lines = 0;
        for (const json& r : roll) {
            if (isCommand(r, "getTextWriteInfo")) word = true;
            if (!r.is_object() || field(r, "ID") != "3") continue;
            if (lines++ % 2 == 0) marked.push_back(word);
            word = false;  // a word is the next line's only
        }
        const auto count = std::count(marked.begin(), marked.end(), true);
        if (count > 0 && count < static_cast<long>(marked.size()))
            c.fault(where + ".VS" + idx(n) + "[0]",
                    "only some statements carry a colour word: the colour points at the one to bite");
    }
}

void checkAllItemsTalk(Checker& c, const std::string& file, const json& s, const json& itemList, int day) {
    if (day != 1 || orEmpty(s, "Tutorial2").empty()) return;  // the floor plays it on day 1 only
    const int last = static_cast<int>(orEmpty(s, "EventList").size()) - 1;
    const json detail = orEmpty(itemList, "Detail");
    const size_t items = detail.size() > 1 && detail[1].is_array() ? detail[1].size() : 0;
    // Per item: whether every list that gives it also raises the day's last story event.
    std::map<int, bool> onlyWithLast;
    forEachList(s, "", [&](const json& l, const std::string&) {
        bool raises = false;
        std::vector<int> given;
        for (const json& r : l) {
            if (isCommand(r, "increaseEvent") && intArg(field(r, "Body")) == last) raises = true;
            if (isCommand(r, "getItem")) {
                const auto a = args(field(r, "Body"));
                if (!a.empty()) given.push_back(intArg(a[0]));
            }
        }
        for (int n : given) {
            auto [it, fresh] = onlyWithLast.emplace(n, raises);
            if (!fresh) it->second = it->second && raises;
        }
    });
    for (const auto& [n, only] : onlyWithLast)
        if (only && n >= 1 && static_cast<size_t>(n) < items) return;
    c.fault(file + ": Tutorial2", "every item can be held before story event " + std::to_string(last) +
                                      " (the day's last): the all-items talk would send the player to the "
                                      "meeting before the last clue");
}

namespace {

// Whether a room's entry talk plays at story event `event` (a selector may leave it silent).
bool entryTalkPlays(const json& start, int event) {
    if (!start.is_array() || start.empty()) return false;
    if (!isCommand(start[0], "assignTalkObject")) return true;
    const auto thresholds = args(field(start[0], "Body"));
    const json alts = start.size() > 1 && start[1].is_array() ? start[1] : json::array();
    for (size_t i = 0; i < thresholds.size(); ++i)
        if (intArg(thresholds[i]) >= event) return i < alts.size() && alts[i].is_array() && !alts[i].empty();
    return false;
}

}  // namespace

void checkRoomsOffer(Checker& c, const std::string& file, const json& s, const json& itemList, int day) {
    if (day < 1 || day > 5) return;
    const json rooms = orEmpty(s, "Room"), charas = orEmpty(s, "CharaInRoom"), events = orEmpty(s, "EventList");
    const json allSpots = orEmpty(itemList, "Room");
    const json spots = static_cast<size_t>(day) < allSpots.size() ? allSpots[static_cast<size_t>(day)] : json::array();
    for (size_t r = 0; r < rooms.size(); ++r)
        for (size_t e = 1; e < events.size(); ++e) {
            if (textOf(events[e]).empty() || DayScript::roomClosed(static_cast<int>(r), day, static_cast<int>(e))) continue;  // never stood in
            const std::string key = std::to_string(e);
            if (cell(spots, r, key) > 0 || cell(charas, r, key) != 0 ||
                (rooms[r].is_object() && entryTalkPlays(orEmpty(rooms[r], "Start"), static_cast<int>(e))))
                continue;
            c.fault(file + ": Room" + idx(r),
                    "offers nothing at story event " + key + ": no hotspot, member or entry talk");
        }
}

void checkItemVersions(Checker& c, const std::string& file, const json& s, const json& itemList, int day) {
    const json detail = orEmpty(itemList, "Detail");
    const json items = day >= 0 && static_cast<size_t>(day) < detail.size() ? detail[static_cast<size_t>(day)] : json::array();
    forEachList(s, file + ": ", [&](const json& l, const std::string& at) {
        for (size_t i = 0; i < l.size(); ++i) {
            const json& r = l[i];
            if (!(isCommand(r, "setSuceedItem") || isCommand(r, "getItem") || isCommand(r, "interceptShowGetItem")))
                continue;
            const auto a = args(field(r, "Body"));
            if (a.size() < 2) continue;
            const int n = intArg(a[0]), v = intArg(a[1]);
            const bool versioned = n >= 1 && static_cast<size_t>(n) < items.size() && items[static_cast<size_t>(n)].is_array();
            if (!versioned)
                c.fault(at + idx(i), "names version " + a[1] + " of item " + a[0] + ", which has no versions");
            else if (v < 1 || static_cast<size_t>(v) >= items[static_cast<size_t>(n)].size() ||
                     !items[static_cast<size_t>(n)][static_cast<size_t>(v)].is_object())
                c.fault(at + idx(i), "names version " + a[1] + " of item " + a[0] + ", which it lacks");
        }
    });
}

void checkSilentEffects(Checker& c, const std::string& file, const json& s) {
    forEachList(s, file + ": ", [&](const json& l, const std::string& at) {
        for (size_t i = 0; i < l.size(); ++i)
            if (isCommand(l[i], "playSE") && field(l[i], "Body").rfind("★", 0) == 0)
                c.fault(at + idx(i), "playSE of a \"★\" name plays nothing");
    });
}

// --- every play of a meeting --------------------------------------------------------------
// The meter follows the meeting's rules: a change is clamped to 0..100, a positive change is
// a rise, and the guarded commands play the bad end while the meter stands at 100; a retried
// choice carries no change.

MeetingPlays MeetingSearch::run() {
    for (int event = 0; event <= 30; ++event) {
        event_ = event;
        seen_.clear();
        visit({&k_["Start"], 0, start_, 1, 0, {}, 0, false});
        // States wait in a list, not on the call stack: a long meeting's plays run deep.
        while (!todo_.empty()) {
            State s = std::move(todo_.back());
            todo_.pop_back();
            if (++steps_ > kMaxSteps) {
                plays_.searchCut = true;
                todo_.clear();
                return plays_;
            }
            step(std::move(s));
        }
    }
    return plays_;
}

void MeetingSearch::visit(State s) { todo_.push_back(std::move(s)); }

// Gives entry i of one of the meeting's arrays, or a shared empty array when the key or the index
// is missing. The result refers into k_, which lets a State keep a pointer to it; a temporary copy
// would leave that pointer dangling.
const json& MeetingSearch::entry(const char* key, int i) const {
    static const json none = json::array();
    const json& a = k_.contains(key) ? k_[key] : none;
    return i >= 0 && i < static_cast<int>(a.size()) ? a[i] : none;
}

// Takes the state by value, so a caller can send the same state down several branches. A target
// that is not a list ends that branch without any result.
void MeetingSearch::jump(State s, const json& list) {
    if (!list.is_array()) return;
    s.list = &list;
    s.pos = 0;
    visit(std::move(s));
}

// Plays the lead-in of the bad end currently set. The bad end itself is counted when a gotoBadEnd
// in the lead-in is reached.
void MeetingSearch::badEndList(State s) {
    const json& over = entry("GameOver", s.badEnd);
    if (over.is_array() && !over.empty()) jump(s, over[0]);
}

void MeetingSearch::change(State& s, int delta) {
    if (!meter_) return;
    // A rise counts even when the clamp hides it: at 100 a change of 20 leaves the meter at 100
    // and still sets rose.
    if (delta > 0) s.rose = true;
    s.meter = std::clamp(s.meter + delta, 0, 100);
}

// Opens choice set `set` with `count` labels; `timed` adds the time-out branch 0.
void MeetingSearch::choose(State s, int set, int count, bool timed) {
    const json& branches = entry("Selects", set);
    // The values are taken aside and then cleared, so the next choice collects its own.
    const std::vector<int> values = s.values;
    s.values.clear();
    s.labels = count;
    for (int c = timed ? 0 : 1; c <= count && c < static_cast<int>(branches.size()); ++c) {
        State next = s;
        // Label c takes the value at c - 1. With the values 20 and -10 in a timed choice, branch 0
        // gets 0, branch 1 gets 20 and branch 2 gets -10.
        next.pending = c == 0 || c > static_cast<int>(values.size()) ? 0 : values[c - 1];
        jump(next, branches[c]);
    }
}

void MeetingSearch::step(State s) {
    if (!seen_.insert(s.key()).second) return;
    const json& l = *s.list;
    if (s.pos >= l.size()) {  // a list that runs out ends the meeting
        plays_.cleared = true;
        if (!s.rose && (!meter_ || s.meter == 0)) plays_.perfect = true;
        return;
    }
    const json& r = l[s.pos];
    ++s.pos;
    if (!r.is_object()) return visit(std::move(s));
    const std::string id = field(r, "ID"), name = field(r, "Name");
    if (id == "6") {
        // No choice shows more labels than this; more would only make every state new.
        if (s.values.size() < kMaxLabels) s.values.push_back(intArg(field(r, "Body")));
        return visit(std::move(s));
    }
    if (id != "5") return visit(std::move(s));
    const auto a = args(field(r, "Body"));
    auto arg = [&](size_t i) { return i < a.size() ? intArg(a[i]) : -1; };
    if (name == "setNextObject") return atHundred(s) ? badEndList(s) : jump(s, entry("Next", arg(0)));
    if (name == "branchEventNo") {
        if (atHundred(s)) return badEndList(s);
        return jump(s, entry("Next", arg(0) > event_ ? arg(1) : arg(2)));
    }
    if (name == "setBranchForItem") {
        jump(s, entry("Next", arg(1)));
        return jump(s, entry("Next", arg(2)));
    }
    if (name == "setBadEndNo") {
        s.badEnd = arg(0);
        return visit(std::move(s));
    }
    if (name == "gotoBadEnd") {
        plays_.badEnds.insert(s.badEnd);
        return;
    }
    if (name == "addToBad") {
        plays_.badEnds.insert(s.badEnd);
        return visit(std::move(s));
    }
    if (name == "changeGiwaku") {
        change(s, arg(0));
        return visit(std::move(s));
    }
    if (name == "startChangeGiwaku") {
        change(s, s.pending);
        s.pending = 0;
        return visit(std::move(s));
    }
    if (name == "showSelectView" || name == "showSelectViewNoLimit")
        return choose(s, arg(0), static_cast<int>(s.values.size()), name == "showSelectView");
    if (name == "retrySelect" || name == "retrySelectWithLimit") {
        if (name == "retrySelectWithLimit" && atHundred(s)) return badEndList(s);
        s.values.clear();
        return choose(s, arg(0), s.labels, name == "retrySelectWithLimit");
    }
    if (name == "showIkenView") {
        s.values.clear();
        s.labels = 3;
        return choose(s, arg(0), 3, false);
    }
    if (name == "startShowItem") {
        const json& wrong = entry("Item", arg(0));
        if (wrong.is_array() && !wrong.empty()) jump(s, wrong[0]);
        return visit(std::move(s));  // the right item goes on
    }
    if (name == "startShowCharaSelect") {
        const json& who = entry("Chara", arg(0));
        for (size_t c = 1; c < who.size(); ++c) jump(s, who[c]);
        return;
    }
    if (name == "startShowVS" || name == "startVS" || name == "retryShowVS") {
        if (name == "retryShowVS" && atHundred(s)) return badEndList(s);
        const json& vs = entry("VS", arg(0) < 0 ? vs_ : arg(0));
        if (arg(0) >= 0) vs_ = arg(0);
        if (!vs.is_array() || vs.size() != 5) return;
        if (name == "startShowVS") return jump(s, vs[4]);
        for (size_t j = 1; j <= 3; ++j) jump(s, vs[j]);
        return;
    }
    if (name == "startFinalFadeIn" || name == "startFinalLongFadeIn") {
        plays_.cleared = true;
        return;
    }
    visit(std::move(s));
}

std::vector<std::string> checkMeetingPlays(const json& k, int day, const std::string& where) {
    std::vector<std::string> out;
    const bool meter = day <= 5;  // the final meeting has no suspicion meter
    const int start = meter && day >= 0 && day < static_cast<int>(Pro::giwakuStartValue.size())
                          ? Pro::giwakuStartValue[static_cast<size_t>(day)]
                          : 0;
    const MeetingPlays plays = MeetingSearch(k, start, meter).run();
    if (plays.searchCut)
        return {where + ": too many plays to search (over " + std::to_string(MeetingSearch::kMaxSteps) + " steps)"};
    const json over = orEmpty(k, "GameOver");
    for (size_t b = 1; b < over.size(); ++b)
        if (!plays.badEnds.count(static_cast<int>(b)))
            out.push_back(where + ".GameOver" + idx(b) + ": no play of the meeting reaches this bad end");
    for (int b : plays.badEnds)
        if (b < 1 || b >= static_cast<int>(over.size()))
            out.push_back(where + ": a play reaches bad end " + std::to_string(b) + ", which GameOver lacks");
    if (!plays.cleared)
        out.push_back(where + ": no play of the meeting wins it");
    else if (meter && !plays.perfect)
        out.push_back(where + ": no play wins the meeting without a rise of the meter");
    return out;
}

// --- the package ----------------------------------------------------------------------------

namespace {

// Collects the keys of the objects stored under "labels", at any depth. The values inside such an
// object are not searched further.
void gatherLabels(const json& v, std::set<std::string>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "labels" && it->is_object())
                for (auto l = it->begin(); l != it->end(); ++l) out.insert(l.key());
            else
                gatherLabels(*it, out);
        }
    } else if (v.is_array()) {
        for (const json& e : v) gatherLabels(e, out);
    }
}

}  // namespace

Package::Package(const std::filesystem::path& folder) {
    library_.load(folder / "assets" / "library");
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception.
    for (const auto& f : std::filesystem::directory_iterator(folder / "assets" / "library", ec)) {
        if (f.path().extension() != ".json") continue;
        std::ifstream in(f.path());
        // The false turns parse exceptions off; a broken file becomes a discarded value, in which
        // gatherLabels finds nothing.
        gatherLabels(json::parse(in, nullptr, false), labels_);
    }
    // The order matters: the mixer is built from the clock and the sound master from the mixer.
    clock_ = std::make_unique<pf::SystemClock>();
    mixer_ = pf::makeHeadlessMixer(*clock_, pf::SoundLibrary::load(folder / "assets" / "sounds.json"));
    sound_ = std::make_unique<SoundMaster>(*mixer_, [] { return 0; });
}

// Defined here, where SoundMaster is a complete type, as deleting it through a unique_ptr
// requires.
Package::~Package() = default;

// Looks up the collected names in the package. It must come after the scripts and the item list
// have been walked, since names added later are not looked up.
std::vector<std::string> Package::missing(const Names& names) {
    std::vector<std::string> out;
    for (const auto& [name, where] : names.pictures)
        if (!library_.has(name)) out.push_back(where + ": no library class \"" + name + "\"");
    for (const auto& [name, where] : names.labels)
        if (!labels_.count(name)) out.push_back(where + ": no clip of the library has the label \"" + name + "\"");
    // A sound can fail in two ways: no entry in the table, or an entry whose create() gives
    // nothing.
    auto check = [&](const std::map<std::string, std::string>& wanted,
                     std::map<std::string, std::unique_ptr<MySound>>& table, const char* what) {
        for (const auto& [name, where] : wanted) {
            auto it = table.find(name);
            if (it == table.end())
                out.push_back(where + ": no " + what + " \"" + name + "\" in the sound table");
            else if (!it->second->create())
                out.push_back(where + ": the " + what + " \"" + name + "\" has no sound data");
        }
    };
    check(names.effects, sound_->sm->mySoundSEArr, "effect");
    check(names.music, sound_->sm->mySoundBGMArr, "music");
    return out;
}

std::vector<std::string> Package::classesDefinedTwice() const {
    std::vector<std::string> out;
    for (const auto& again : library_.definedAgain())
        out.push_back("assets/library/" + again + ": defined twice in the library; only one can show");
    return out;
}

// --- the files --------------------------------------------------------------------------------

namespace {

using Kind = json::value_t;
const std::vector<std::pair<const char*, Kind>> kDayKeys = {
    {"Start", Kind::array},     {"NoItem", Kind::array},    {"CharaInRoom", Kind::array}, {"Room", Kind::array},
    {"EventList", Kind::array}, {"Line", Kind::array},      {"Tutorial", Kind::array},    {"Tutorial2", Kind::array},
    {"NoEnter", Kind::array},   {"StaffRoom", Kind::array}, {"Kaigi", Kind::object}};

const char* kindName(Kind k) {
    switch (k) {
        case Kind::array:
            return "an array";
        case Kind::object:
            return "an object";
        default:
            return "a value";
    }
}

// Adds the pictures of the item list to the names to look up. Entry 0 of each day is skipped.
void itemPictures(Names& names, const json& detail) {
    for (size_t day = 0; day < detail.size(); ++day)
        for (size_t n = 1; n < detail[day].size(); ++n) {
            const json& entry = detail[day][n];
            // An item may be one record or an array of versions; a single record is wrapped in an
            // array so that one loop serves both.
            const json versions = entry.is_array() ? entry : json::array({entry});
            for (const json& v : versions)
                if (v.is_object() && v.contains("Image"))
                    names.pictures.emplace(textOf(v["Image"]), "ItemList.txt: Detail" + idx(day) + idx(n));
        }
}

}  // namespace

// checkStory walks this table twice. A script left out of it is neither loaded nor checked.
const std::vector<ScriptFile>& scriptFiles() {
    static const std::vector<ScriptFile> files = {
        {"ItemList.txt", {{"Detail", Kind::array}, {"Room", Kind::array}, {"Profile", Kind::array}}},
        {"OP.txt",
         {{"OP", Kind::array},
          {"Back", Kind::array},
          {"Floor", Kind::array},
          {"Room", Kind::array},
          {"CharaInRoom", Kind::array},
          {"EventList", Kind::array},
          {"NoItem", Kind::array}}},
        {"other.txt",
         {{"Itumen", Kind::array},
          {"Save", Kind::array},
          {"InterAd", Kind::array},
          {"Gameover", Kind::array},
          {"Clear", Kind::object}}},
        {"Day1.txt", kDayKeys},
        {"Day2.txt", kDayKeys},
        {"Day3.txt", kDayKeys},
        {"Day4.txt", kDayKeys},
        {"Day5.txt", kDayKeys},
        {"Day6.txt", kDayKeys},
        {"Day7.txt", kDayKeys},
    };
    return files;
}

json loadScript(const std::filesystem::path& folder, const std::string& name) {
    std::ifstream in(folder / "textfile" / name);
    // A file that cannot be opened gives the same discarded value as broken JSON, so the caller
    // needs just the one is_object() test.
    if (!in) return json::value_t::discarded;
    return json::parse(in, nullptr, false);
}

namespace {

void gatherLineEvents(const json& v, std::set<int>& out) {
    if (v.is_array()) {
        for (const json& e : v) gatherLineEvents(e, out);
    } else if (v.is_object()) {
        if (field(v, "ID") == "5" && field(v, "Name") == "increaseLineEvent") out.insert(intArg(field(v, "Body")));
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->is_structured()) gatherLineEvents(*it, out);
    }
}

// Where a chat, with the reply branches it opens, reaches gotoNextRoom.
void findRoomMoves(const json& l, const json& selects, const std::string& base, const std::string& at,
                   std::set<int>& open, std::vector<std::string>& out) {
    if (!l.is_array()) return;
    for (size_t i = 0; i < l.size(); ++i) {
        if (!l[i].is_object() || field(l[i], "ID") != "5") continue;
        const std::string name = field(l[i], "Name");
        if (name == "gotoNextRoom") out.push_back(at + idx(i));
        if (name != "showSelectViewNoLimit" && name != "retrySelect") continue;
        const int set = intArg(field(l[i], "Body"));
        if (!selects.is_array() || set < 0 || set >= static_cast<int>(selects.size()) || !open.insert(set).second)
            continue;
        for (size_t b = 1; b < selects[set].size(); ++b)
            findRoomMoves(selects[set][b], selects, base, base + idx(0) + idx(set) + idx(b), open, out);
    }
}

}  // namespace

std::vector<std::string> checkChatRoomMoves(const std::string& file, const json& script, int day) {
    std::vector<std::string> out;
    const json line = orEmpty(script, "Line");
    if (day < 1 || static_cast<int>(line.size()) <= day || !line[day].is_array() || line[day].empty()) return out;
    const json& chats = line[day];
    std::set<int> fromButton;
    gatherLineEvents(script, fromButton);
    if (day == 1 || day == 3) fromButton.insert(1);
    std::set<int> open;
    for (int n : fromButton) {
        if (n < 1 || n >= static_cast<int>(chats.size())) continue;
        std::vector<std::string> moves;
        const std::string base = file + ": Line" + idx(day);
        findRoomMoves(chats[n], chats[0], base, base + idx(n), open, moves);
        for (const auto& at : moves)
            out.push_back(at + ": gotoNextRoom in chat " + std::to_string(n) +
                          ", which the phone button plays: the chat never ends, so its new mark stays and "
                          "each later tap replays it; open it from a room with startShowPhone instead");
    }
    return out;
}

namespace {

// The labels the talk engine plays on the background for a command: a portrait slide may go
// either way, so both of its moves must be there.
std::vector<std::string> backgroundLabels(const std::string& name, const std::string& body) {
    if (name == "changeCharaInfo") return {"moveLeftBack", "moveRightBack"};
    if (name == "finishTalk") return {"moveRightBack"};
    if (name == "rapidHiddenChara") return {"moveLeftBack"};
    if (name == "startAnimationForBack") return {body};
    return {};
}

void gatherMoves(const json& v, const std::string& at, std::vector<std::pair<std::string, std::string>>& out) {
    if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) gatherMoves(v[i], at + idx(i), out);
    } else if (v.is_object()) {
        if (field(v, "ID") == "5")
            for (auto& label : backgroundLabels(field(v, "Name"), field(v, "Body"))) out.emplace_back(label, at);
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->is_structured()) gatherMoves(*it, at + "." + it.key(), out);
    }
}

}  // namespace

std::vector<std::string> checkBackgroundMoves(const std::filesystem::path& folder,
                                              const std::map<std::string, json>& scripts) {
    // Which scene plays which part of a script; floor talks and chats have no background.
    struct Part {
        std::string file, key, scene;
    };
    std::vector<Part> parts = {{"OP.txt", "OP", "OPScene"}, {"OP.txt", "Room", "RoomScene"},
                               {"Day7.txt", "Kaigi", "TrueEndScene"}};
    for (int d = 1; d <= 6; ++d) {
        const std::string file = "Day" + std::to_string(d) + ".txt";
        parts.push_back({file, "Start", "StartScene"});
        parts.push_back({file, "Room", "RoomScene"});
        if (d <= 5) parts.push_back({file, "Kaigi", "GameSceneParts"});
    }
    std::map<std::string, json> classes;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(folder / "assets" / "library", ec)) {
        if (f.path().extension() != ".json") continue;
        std::ifstream in(f.path());
        json doc = json::parse(in, nullptr, false);
        if (doc.is_object())
            for (auto it = doc.begin(); it != doc.end(); ++it) classes[it.key()] = *it;
    }
    auto backClip = [&](const std::string& scene) -> std::string {
        auto it = classes.find(scene);
        if (it == classes.end() || !it->second.is_object()) return "";
        for (const json& c : orEmpty(it->second, "children"))
            if (c.is_object() && field(c, "name") == "backAnime") return field(c, "class");
        return "";
    };
    std::vector<std::string> out;
    for (const Part& p : parts) {
        auto s = scripts.find(p.file);
        if (s == scripts.end() || !s->second.is_object() || !s->second.contains(p.key)) continue;
        std::vector<std::pair<std::string, std::string>> moves;
        gatherMoves(s->second[p.key], p.file + ": " + p.key, moves);
        if (moves.empty()) continue;
        const std::string clip = backClip(p.scene);
        auto c = classes.find(clip);
        std::set<std::string> labels;
        if (c != classes.end() && c->second.is_object())
            if (auto l = c->second.find("labels"); l != c->second.end() && l->is_object())
                for (auto it = l->begin(); it != l->end(); ++it) labels.insert(it.key());
        for (const auto& [label, at] : moves)
            if (!labels.count(label))
                out.push_back(at + ": the background moves with \"" + label + "\", which " +
                              (clip.empty() ? p.scene + "'s background" : clip) + " lacks");
    }
    return out;
}

std::vector<std::string> checkStory(const std::filesystem::path& folder) {
    Checker c;
    std::map<std::string, json> loaded;
    for (const auto& f : scriptFiles()) {
        json s = loadScript(folder, f.name);
        if (!s.is_object()) {
            c.fault(f.name, "missing or not one JSON object");
            continue;
        }
        for (auto [key, kind] : f.keys) {
            if (!s.contains(key))
                c.fault(f.name, std::string("no top-level key \"") + key + "\"");
            else if (s[key].type() != kind) {
                c.fault(std::string(f.name) + ": " + key, std::string("is not ") + kindName(kind));
                s[key] = json(kind);  // told once; the rules below read it as empty
            }
        }
        checkShapes(c, f.name, s);
        loaded[f.name] = std::move(s);
    }
    const json items = loaded.count("ItemList.txt") ? loaded["ItemList.txt"] : json::object();
    for (const auto& f : scriptFiles()) {
        auto it = loaded.find(f.name);
        if (it == loaded.end()) continue;
        const json& s = it->second;
        checkScript(c, f.name, s);
        const std::string name = f.name;
        const int day = name == "OP.txt" ? 0 : name.rfind("Day", 0) == 0 ? std::atoi(name.c_str() + 3) : -1;
        if (day >= 0 && day <= 5) checkRoomTables(c, name, s, items, day);
        if (day >= 1) checkItemVersions(c, name, s, items, day);
        checkSilentEffects(c, name, s);
        for (auto& f2 : checkChatRoomMoves(name, s, day)) c.faults.push_back(std::move(f2));
        if (day >= 1 && day != 6 && s.contains("Kaigi") && s["Kaigi"].is_object())
            for (auto& f2 : checkMeetingPlays(s["Kaigi"], day, name + ": Kaigi")) c.faults.push_back(std::move(f2));
    }
    if (items.contains("Detail")) itemPictures(c.names, items["Detail"]);
    Package package(folder);
    for (auto& m : package.missing(c.names)) c.faults.push_back(std::move(m));
    for (auto& m : package.classesDefinedTwice()) c.faults.push_back(std::move(m));
    for (auto& m : checkBackgroundMoves(folder, loaded)) c.faults.push_back(std::move(m));
    return c.faults;
}

}  // namespace storycheck

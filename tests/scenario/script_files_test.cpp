// Checks the shipped script files against what their readers expect: every file
// parses, carries its top-level keys, and every talk record names a real command
// with the arguments, stop flag and branch indexes that command needs; every line
// fits its field, every picture and sound a script names is in the package, and
// every bad end can be chosen.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/display/library.hpp"
#include "scenario/Pro.hpp"
#include "support/harness/harness.hpp"
#include "system/SoundMaster.hpp"

namespace {

using nlohmann::json;

json loadScript(const std::string& name) {
  std::ifstream in(std::string(VELMORA_PACKAGE_DIR) + "/textfile/" + name);
  if (!in) return json::value_t::discarded;
  return json::parse(in, nullptr, false);
}

// The "text reading" of a scalar: strings as they are, numbers as decimal text.
std::string textOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  if (v.is_number()) return v.dump();
  return "";
}

std::string field(const json& rec, const char* key) {
  auto it = rec.find(key);
  return it == rec.end() ? "" : textOf(*it);
}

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
  if (body.empty()) return out;
  size_t from = 0;
  for (size_t at; (at = body.find("\\t", from)) != std::string::npos; from = at + 2)
    out.push_back(body.substr(from, at - from));
  out.push_back(body.substr(from));
  return out;
}

int intArg(const std::string& s) {
  try { return std::stoi(s); } catch (...) { return -1; }
}

// What a command needs from its record. `indexArgs` lists which argument names an
// entry of which array of the owning scope (the engine never range-checks them).
enum class Target { None, Next, Selects, Item, Chara, VS };
struct Command {
  int minArgs, maxArgs;
  bool mustStop;  // waits, steps itself or never steps: a true Next would double-step
  std::vector<std::pair<int, Target>> indexArgs = {};
};

constexpr int kAny = 99;

const std::map<std::string, Command>& engineCommands() {
  static const std::map<std::string, Command> table = {
      // presentation
      {"playSE", {1, 1, false}}, {"stopSE", {1, 1, false}}, {"playBGM", {1, 1, false}},
      {"changeBackgroundImageFadeIn", {1, 1, true}}, {"changeBackgroundImageLongFadeIn", {1, 1, true}},
      {"changeBackgroundImageFadeOut", {1, 1, true}}, {"addBackgroundImageFadeIn", {1, 1, true}},
      {"removeBackgroundImageFadeOut", {0, 0, true}}, {"startFadeIn", {0, 0, true}},
      {"startFadeOut", {0, 0, true}}, {"startFadeInOut", {0, 0, true}},
      {"startFinalFadeIn", {0, 0, true}}, {"startFinalLongFadeIn", {0, 0, true}},
      {"startTransitionFade", {1, 1, true}}, {"startFallAnimation", {1, 1, true}},
      {"startAnimationForBack", {1, 1, false}}, {"startTalkAriaAnime", {1, 1, false}},
      {"visbleTalkAriaAnime", {0, 0, false}}, {"visibleTalkAria", {0, 0, false}},
      {"startTimeLimitAnime", {1, 1, true}}, {"waitTime", {1, 1, true}},
      {"startShowChara", {1, 1, true}}, {"changeCharaInfo", {3, 3, false}},
      {"setSpeakerBlack", {0, 0, false}}, {"finishTalk", {0, 0, false}},
      {"startHiddenChara", {0, 0, true}}, {"rapidHiddenChara", {0, 0, true}},
      {"showHiddenChara", {1, 1, true}}, {"instantHiddenChara", {0, 0, false}},
      {"showCharaEffect", {1, 1, true}}, {"showItemView", {1, 1, false}},
      {"closeShowItemView", {0, 0, false}}, {"showUsingItemView", {1, 1, false}},
      {"closeUsingItemView", {0, 0, false}}, {"startRonpaAnime", {0, 0, true}},
      // story, item and room
      {"assignTalkObject", {1, kAny, false}}, {"assignTalkObjectForLINE", {1, kAny, false}},
      {"assignTalkObjectForItem", {1, 1, false}}, {"checkTrueRoot", {1, 1, false}},
      {"getItem", {1, 2, false}}, {"getTrueItem", {1, 1, false}},
      {"interceptShowGetItem", {1, 2, true}},
      {"showSelectView", {1, 1, true, {{0, Target::Selects}}}},
      {"showSelectViewNoLimit", {1, 1, true, {{0, Target::Selects}}}},
      {"retrySelect", {1, 1, true, {{0, Target::Selects}}}},
      {"increaseEvent", {1, 1, false}}, {"increaseLineEvent", {1, 1, false}},
      {"increaseItumenEvent", {1, 1, false}}, {"addMultiEvent", {3, 3, false}},
      {"setTrueRoot", {1, 1, false}}, {"setReadTalk", {1, 1, false}},
      {"emptyRoom", {0, 0, false}}, {"reloadRoom", {0, 0, false}}, {"exitRoom", {0, 0, false}},
      {"startShowPhone", {1, 1, true}}, {"startShowStartPhonePop", {0, 0, true}},
      {"startCloseStartPhonePop", {0, 0, true}}, {"gotoNextScene", {1, 1, true}},
      // meeting
      {"setNextObject", {1, 1, false, {{0, Target::Next}}}},
      {"setBranchForItem", {3, 3, false, {{1, Target::Next}, {2, Target::Next}}}},
      {"branchEventNo", {3, 3, true, {{1, Target::Next}, {2, Target::Next}}}},
      {"retrySelectWithLimit", {1, 1, true, {{0, Target::Selects}}}},
      {"setBadEndNo", {1, 1, false}}, {"gotoBadEnd", {0, 0, true}}, {"addToBad", {0, 0, true}},
      {"changeGiwaku", {1, 1, true}}, {"startChangeGiwaku", {0, 0, true}},
      {"visibleGiwakuMater", {1, 1, false}},
      {"showIkenView", {1, 1, true, {{0, Target::Selects}}}},
      {"setSucceedIken", {1, 1, false}}, {"setSuceedItem", {1, 2, false}},
      {"startShowItem", {1, 1, true, {{0, Target::Item}}}},
      {"startShowCharaSelect", {1, 1, true, {{0, Target::Chara}}}},
      {"setSucceedChara", {1, 1, false}},
      {"startShowVS", {3, 3, true, {{0, Target::VS}}}}, {"startVS", {0, 0, true}},
      {"retryShowVS", {3, 3, true, {{0, Target::VS}}}},
  };
  return table;
}

// The phone ignores Next for its commands, so no stop flag is checked there.
const std::map<std::string, Command>& phoneCommands() {
  static const std::map<std::string, Command> table = {
      {"setTextObjectForTalkManager", {0, 0, false}}, {"changeTextObjectForTalkManager", {0, 0, false}},
      {"increaseEvent", {1, 1, false}}, {"increaseLineEvent", {1, 1, false}},
      {"showSelectViewNoLimit", {1, 1, false, {{0, Target::Selects}}}},
      {"retrySelect", {1, 1, false, {{0, Target::Selects}}}},
      {"gotoNextRoom", {1, 1, false}}, {"reloadRoom", {0, 0, false}},
      {"setLINEImage", {1, 1, false}}, {"playSE", {1, 1, false}}, {"stopSE", {1, 1, false}},
  };
  return table;
}

const std::map<std::string, Command>& rollCommands() {
  static const std::map<std::string, Command> table = {{"getTextWriteInfo", {3, 3, false}}};
  return table;
}

enum class Player { Engine, Phone, Roll };

// Talk lines are typed into fields sized for this many characters a line.
constexpr size_t kMaxLineChars = 43;

size_t charCount(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// The library classes and sounds the scripts name, each with the first place that names it.
struct Names {
  std::map<std::string, std::string> pictures, effects, music;
};

const std::set<std::string>& pictureCommands() {
  static const std::set<std::string> names = {
      "changeBackgroundImageFadeIn", "changeBackgroundImageLongFadeIn", "changeBackgroundImageFadeOut",
      "addBackgroundImageFadeIn", "startTransitionFade", "showItemView", "showUsingItemView"};
  return names;
}

// Arrays that the commands of a list index into (null when the scene has none).
struct Scope {
  const json* next = nullptr;
  const json* selects = nullptr;
  const json* items = nullptr;
  const json* chara = nullptr;
  const json* vs = nullptr;
};

class Checker {
 public:
  std::vector<std::string> faults;
  Names names;
  std::set<int>* badEnds = nullptr;  // bad-end numbers chosen in the meeting being walked

  void list(const json& l, Player player, const Scope& scope, const std::string& where) {
    if (!l.is_array()) {
      if (!(l.is_object() && l.empty())) fault(where, "is not a talk list");
      return;
    }
    bool selectorBefore = false;
    for (size_t i = 0; i < l.size(); ++i) {
      const json& e = l[i];
      const std::string at = where + "[" + std::to_string(i) + "]";
      if (e.is_array()) {
        if (!selectorBefore) fault(at, "array without a selector before it");
        for (size_t a = 0; a < e.size(); ++a)
          if (!e[a].is_null()) list(e[a], player, scope, at + "[" + std::to_string(a) + "]");
        selectorBefore = false;
        continue;
      }
      if (selectorBefore) fault(at, "selector not followed by its alternatives");
      selectorBefore = false;
      if (!e.is_object()) { fault(at, "is not a record"); continue; }
      const std::string id = field(e, "ID");
      if (id.size() != 1 || id[0] < '1' || id[0] > '6') { fault(at, "unknown kind '" + id + "'"); continue; }
      if ((id == "1" || id == "2" || id == "3") && charCount(field(e, "Body")) > kMaxLineChars)
        fault(at, "line of " + std::to_string(charCount(field(e, "Body"))) + " characters does not fit its field");
      if (id != "5") continue;
      const std::string name = field(e, "Name");
      command(e, name, player, scope, at);
      if (name == "assignTalkObject" || name == "assignTalkObjectForLINE") selectorBefore = true;
      if (player == Player::Phone &&
          (name == "setTextObjectForTalkManager" || name == "changeTextObjectForTalkManager"))
        player = Player::Engine;  // the scene's engine plays the rest of this list
      if (auto o = e.find("Other"); o != e.end()) {
        if (!o->is_array() || o->size() < 2) fault(at, "Other needs at least two lists");
        else for (size_t k = 0; k < o->size(); ++k) list((*o)[k], Player::Engine, scope, at + ".Other[" + std::to_string(k) + "]");
      }
    }
    if (selectorBefore) fault(where, "ends with a selector");
    if (player == Player::Engine && !l.empty() && l.back().is_object()) lastRecord(l.back(), where);
  }

 private:
  void fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }

  // A list must end where a tap can see its end; a waiting command there would
  // lose the end result and replay the list. Commands that hand the talk on are fine.
  void lastRecord(const json& rec, const std::string& where) {
    static const std::set<std::string> handsOn = {
        "startFinalFadeIn", "startFinalLongFadeIn", "gotoBadEnd", "gotoNextScene", "startShowPhone",
        "showSelectView", "showSelectViewNoLimit", "retrySelect", "retrySelectWithLimit", "showIkenView",
        "startShowCharaSelect", "branchEventNo", "startShowVS", "startVS", "retryShowVS"};
    const std::string id = field(rec, "ID"), name = field(rec, "Name");
    if (id == "4" || id == "6") fault(where, "ends with a record that never stops");
    if (id != "5") return;
    auto it = engineCommands().find(name);
    if (it != engineCommands().end() && it->second.mustStop && !handsOn.count(name))
      fault(where, "ends with " + name);
  }

  // "★" marks an effect that is named but not played; "stop" and "stopFadeOut" stop what plays.
  void note(const std::string& name, const std::string& body, const std::string& at) {
    if (name == "playSE" || name == "stopSE") {
      if (body != "stop" && body.rfind("★", 0) != 0) names.effects.emplace(body, at);
    } else if (name == "playBGM") {
      if (body != "stop" && body != "stopFadeOut") names.music.emplace(body, at);
    } else if (name == "setLINEImage") {
      names.pictures.emplace("LINEImage" + body, at);
    } else if (pictureCommands().count(name)) {
      names.pictures.emplace(body, at);
    } else if (name == "setBadEndNo" && badEnds) {
      badEnds->insert(intArg(body));
    }
  }

  void command(const json& rec, const std::string& name, Player player, const Scope& scope,
               const std::string& at) {
    const auto& table = player == Player::Engine ? engineCommands()
                        : player == Player::Phone ? phoneCommands() : rollCommands();
    auto it = table.find(name);
    if (it == table.end()) { fault(at, "unknown command '" + name + "'"); return; }
    const Command& c = it->second;
    const std::string body = field(rec, "Body");
    const auto a = args(body);
    if (static_cast<int>(a.size()) < c.minArgs || static_cast<int>(a.size()) > c.maxArgs)
      fault(at, name + " has " + std::to_string(a.size()) + " arguments");
    if (body.find('\t') != std::string::npos) fault(at, name + " uses a real tab as separator");
    if (player == Player::Engine && c.mustStop && truthy(rec)) fault(at, name + " must carry an empty Next");
    note(name, body, at);
    for (auto [arg, target] : c.indexArgs) {
      if (arg >= static_cast<int>(a.size())) continue;
      const json* array = target == Target::Next ? scope.next : target == Target::Selects ? scope.selects
                        : target == Target::Item ? scope.items : target == Target::Chara ? scope.chara : scope.vs;
      const int index = intArg(a[arg]);
      if (!array || !array->is_array() || index < 0 || index >= static_cast<int>(array->size()))
        fault(at, name + " names a missing entry " + a[arg]);
    }
  }
};

json orEmpty(const json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? json::array() : *it;
}

void checkRooms(Checker& c, const json& roomsJson, const std::string& file) {
  for (size_t r = 0; r < roomsJson.size(); ++r) {
    const json& room = roomsJson[r];
    const std::string where = file + ".Room[" + std::to_string(r) + "]";
    const json selects = orEmpty(room, "Selects");
    Scope scope{nullptr, &selects};
    if (room.contains("Start")) c.list(room["Start"], Player::Engine, scope, where + ".Start");
    const json items = orEmpty(room, "Item");
    for (size_t h = 0; h < items.size(); ++h) c.list(items[h], Player::Engine, scope, where + ".Item[" + std::to_string(h) + "]");
    const json chara = orEmpty(room, "Chara");
    if (!chara.empty() && chara[0].is_array())  // the tutorial room keeps its closing talk at [0]
      for (size_t k = 0; k < chara.size(); ++k) c.list(chara[k], Player::Engine, scope, where + ".Chara[" + std::to_string(k) + "]");
    else
      c.list(chara, Player::Engine, scope, where + ".Chara");
    for (size_t s = 0; s < selects.size(); ++s)
      for (size_t k = 0; k < selects[s].size(); ++k)
        c.list(selects[s][k], Player::Engine, scope, where + ".Selects[" + std::to_string(s) + "][" + std::to_string(k) + "]");
  }
}

void checkMeeting(Checker& c, const json& k, const std::string& where) {
  const json next = orEmpty(k, "Next"), selects = orEmpty(k, "Selects"), items = orEmpty(k, "Item"),
             chara = orEmpty(k, "Chara"), vs = orEmpty(k, "VS"), over = orEmpty(k, "GameOver");
  const Scope scope{&next, &selects, &items, &chara, &vs};
  std::set<int> chosen = {1};  // every meeting starts on bad end 1
  c.badEnds = &chosen;
  c.list(orEmpty(k, "Start"), Player::Engine, scope, where + ".Start");
  for (size_t i = 0; i < next.size(); ++i) c.list(next[i], Player::Engine, scope, where + ".Next[" + std::to_string(i) + "]");
  auto groups = [&](const json& g, const char* name) {
    for (size_t i = 0; i < g.size(); ++i)
      if (g[i].is_array())
        for (size_t j = 0; j < g[i].size(); ++j)
          c.list(g[i][j], Player::Engine, scope, where + "." + name + "[" + std::to_string(i) + "][" + std::to_string(j) + "]");
  };
  groups(selects, "Selects");
  groups(items, "Item");
  groups(chara, "Chara");
  for (size_t n = 1; n < vs.size(); ++n) {
    const std::string at = where + ".VS[" + std::to_string(n) + "]";
    if (!vs[n].is_array() || vs[n].size() != 5) { c.faults.push_back(at + ": needs five entries"); continue; }
    c.list(vs[n][0], Player::Roll, scope, at + "[0]");
    for (size_t j = 1; j < 5; ++j) c.list(vs[n][j], Player::Engine, scope, at + "[" + std::to_string(j) + "]");
  }
  for (size_t b = 1; b < over.size(); ++b) {
    const std::string at = where + ".GameOver[" + std::to_string(b) + "]";
    if (!over[b].is_array() || over[b].size() != 3 || !over[b][1].is_array() || !over[b][2].is_array() ||
        over[b][2].empty() || !over[b][2][0].is_string()) {
      c.faults.push_back(at + ": needs [lead-in, texts, [title]]");
      continue;
    }
    c.list(over[b][0], Player::Engine, scope, at + "[0]");
  }
  c.badEnds = nullptr;
  // The album lists every bad end; one that no play can choose leaves it unfinished.
  for (size_t b = 1; b < over.size(); ++b)
    if (!chosen.count(static_cast<int>(b)))
      c.faults.push_back(where + ".GameOver[" + std::to_string(b) + "]: no setBadEndNo chooses it");
}

void checkChats(Checker& c, const json& line, size_t day, const std::string& where) {
  if (line.size() <= day || !line[day].is_array() || line[day].empty()) return;
  const json& chats = line[day];
  const Scope scope{nullptr, &chats[0]};
  for (size_t n = 1; n < chats.size(); ++n) c.list(chats[n], Player::Phone, scope, where + "[" + std::to_string(n) + "]");
  for (size_t s = 0; s < chats[0].size(); ++s)
    for (size_t k = 0; k < chats[0][s].size(); ++k)
      c.list(chats[0][s][k], Player::Phone, scope, where + "[0][" + std::to_string(s) + "][" + std::to_string(k) + "]");
}

void checkScript(Checker& c, const std::string& file, const json& s) {
  const std::string base = file.substr(0, file.find('.'));
  const Scope none;
  for (const char* key : {"OP", "Back", "Floor", "Start", "NoItem", "Tutorial", "Tutorial2", "StaffRoom"})
    if (s.contains(key)) c.list(s[key], Player::Engine, none, base + "." + key);
  for (size_t i = 0; i < orEmpty(s, "NoEnter").size(); ++i)
    c.list(s["NoEnter"][i], Player::Engine, none, base + ".NoEnter[" + std::to_string(i) + "]");
  if (s.contains("Room") && base != "ItemList") checkRooms(c, s["Room"], base);
  if (s.contains("Kaigi")) checkMeeting(c, s["Kaigi"], base + ".Kaigi");
  if (base.rfind("Day", 0) == 0) checkChats(c, orEmpty(s, "Line"), std::stoul(base.substr(3)), base + ".Line");
  if (base == "other")
    for (size_t d = 0; d < orEmpty(s, "Itumen").size(); ++d)
      for (size_t n = 0; n < s["Itumen"][d].size(); ++n)
        c.list(s["Itumen"][d][n], Player::Phone, none, "other.Itumen[" + std::to_string(d) + "][" + std::to_string(n) + "]");
}

using Kind = json::value_t;
const std::vector<std::pair<const char*, Kind>> kDayKeys = {
    {"Start", Kind::array}, {"NoItem", Kind::array}, {"CharaInRoom", Kind::array}, {"Room", Kind::array},
    {"EventList", Kind::array}, {"Line", Kind::array}, {"Tutorial", Kind::array}, {"Tutorial2", Kind::array},
    {"NoEnter", Kind::array}, {"StaffRoom", Kind::array}, {"Kaigi", Kind::object}};

struct ScriptFile {
  const char* name;
  std::vector<std::pair<const char*, Kind>> keys;
};

const std::vector<ScriptFile>& scriptFiles() {
  static const std::vector<ScriptFile> files = {
      {"ItemList.txt", {{"Detail", Kind::array}, {"Room", Kind::array}, {"Profile", Kind::array}}},
      {"OP.txt", {{"OP", Kind::array}, {"Back", Kind::array}, {"Floor", Kind::array}, {"Room", Kind::array},
                  {"CharaInRoom", Kind::array}, {"EventList", Kind::array}, {"NoItem", Kind::array}}},
      {"other.txt", {{"Itumen", Kind::array}, {"Save", Kind::array}, {"InterAd", Kind::array},
                     {"Gameover", Kind::array}, {"Clear", Kind::object}}},
      {"Day1.txt", kDayKeys}, {"Day2.txt", kDayKeys}, {"Day3.txt", kDayKeys}, {"Day4.txt", kDayKeys},
      {"Day5.txt", kDayKeys}, {"Day6.txt", kDayKeys}, {"Day7.txt", kDayKeys},
  };
  return files;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "  " + x + "\n";
  return s;
}

TEST(ScriptFiles, EveryFileParsesAndHasItsKeys) {
  for (const auto& f : scriptFiles()) {
    SCOPED_TRACE(f.name);
    const json s = loadScript(f.name);
    ASSERT_TRUE(s.is_object()) << "missing or not one JSON object";
    for (auto [key, kind] : f.keys) {
      ASSERT_TRUE(s.contains(key)) << key;
      EXPECT_EQ(s[key].type(), kind) << key;
    }
  }
}

// Every shipped file walked by one checker; a file that does not load is a fault too.
Checker checkShippedFiles() {
  Checker c;
  for (const auto& f : scriptFiles()) {
    const json s = loadScript(f.name);
    if (s.is_object()) checkScript(c, f.name, s);
    else c.faults.push_back(std::string(f.name) + ": missing or not one JSON object");
  }
  return c;
}

TEST(ScriptFiles, EveryTalkRecordIsPlayable) {
  const Checker c = checkShippedFiles();
  EXPECT_TRUE(c.faults.empty()) << joined(c.faults);
}

void itemPictures(Names& names, const json& detail) {
  for (size_t day = 0; day < detail.size(); ++day)
    for (size_t n = 1; n < detail[day].size(); ++n) {
      const json& entry = detail[day][n];
      const json versions = entry.is_array() ? entry : json::array({entry});
      for (const json& v : versions)
        if (v.is_object() && v.contains("Image"))
          names.pictures.emplace(textOf(v["Image"]), "ItemList.Detail[" + std::to_string(day) + "][" + std::to_string(n) + "]");
    }
}

// Names the package does not hold, as "where: what".
std::vector<std::string> missingNames(const Names& names, const pf::Library& library, SoundMaster& sound) {
  std::vector<std::string> out;
  for (const auto& [name, where] : names.pictures)
    if (!library.has(name)) out.push_back(where + ": no library class \"" + name + "\"");
  auto check = [&](const std::map<std::string, std::string>& wanted,
                   std::map<std::string, std::unique_ptr<MySound>>& table, const char* what) {
    for (const auto& [name, where] : wanted) {
      auto it = table.find(name);
      if (it == table.end()) out.push_back(where + ": no " + what + " \"" + name + "\" in the sound table");
      else if (!it->second->create()) out.push_back(where + ": the " + what + " \"" + name + "\" has no sound data");
    }
  };
  check(names.effects, sound.sm->mySoundSEArr, "effect");
  check(names.music, sound.sm->mySoundBGMArr, "music");
  return out;
}

// The package's own library and sound table, as the game builds them.
struct Package {
  vt::Harness harness;
  pf::Library library;
  SoundMaster sound{harness.runtime().mixer(), [] { return 0; }};
  Package() { library.load(std::filesystem::path(VELMORA_PACKAGE_DIR) / "assets/library"); }
};

TEST(ScriptFiles, EveryPictureAndSoundTheScriptsNameIsInThePackage) {
  Checker c = checkShippedFiles();
  itemPictures(c.names, loadScript("ItemList.txt")["Detail"]);
  ASSERT_FALSE(c.names.pictures.empty());
  ASSERT_FALSE(c.names.effects.empty());
  ASSERT_FALSE(c.names.music.empty());
  Package package;
  const auto missing = missingNames(c.names, package.library, package.sound);
  EXPECT_TRUE(missing.empty()) << joined(missing);
}

// Every play of a meeting, searched: each reply, opinion, evidence, witness and debate outcome,
// each story event and each item held or not. The meter follows the meeting's rules: a
// change is clamped to 0..100, a positive change is a rise, and the guarded commands play the
// bad end while the meter stands at 100; a retried choice carries no change.
struct MeetingPlays {
  std::set<int> badEnds;     // bad ends some play reaches
  bool cleared = false;      // some play ends the meeting
  bool perfect = false;      // some play ends it at 0 without a single rise
};

class MeetingSearch {
 public:
  MeetingSearch(const json& kaigi, int startValue, bool meter) : k_(kaigi), start_(startValue), meter_(meter) {}

  MeetingPlays run() {
    for (int event = 0; event <= 30; ++event) {
      event_ = event;
      seen_.clear();
      visit({&k_["Start"], 0, start_, 1, 0, {}, 0, false});
    }
    return plays_;
  }

 private:
  struct State {
    const json* list;
    size_t pos;
    int meter, badEnd, pending;
    std::vector<int> values;  // values of the labels gathered for the next choice
    int labels;               // labels of the last shown choice
    bool rose;
    using Key = std::tuple<const json*, size_t, int, int, int, std::vector<int>, int, bool>;
    Key key() const { return {list, pos, meter, badEnd, pending, values, labels, rose}; }
  };

  const json& entry(const char* key, int i) const {
    static const json none = json::array();
    const json& a = k_.contains(key) ? k_[key] : none;
    return i >= 0 && i < static_cast<int>(a.size()) ? a[i] : none;
  }

  void jump(State s, const json& list) {
    if (!list.is_array()) return;
    s.list = &list;
    s.pos = 0;
    visit(std::move(s));
  }

  void badEndList(State s) {
    const json& over = entry("GameOver", s.badEnd);
    if (over.is_array() && !over.empty()) jump(s, over[0]);
  }

  void change(State& s, int delta) {
    if (!meter_) return;
    if (delta > 0) s.rose = true;
    s.meter = std::clamp(s.meter + delta, 0, 100);
  }

  bool atHundred(const State& s) const { return meter_ && s.meter == 100; }

  // Opens choice set `set` with `count` labels; `timed` adds the time-out branch 0.
  void choose(State s, int set, int count, bool timed) {
    const json& branches = entry("Selects", set);
    const std::vector<int> values = s.values;
    s.values.clear();
    s.labels = count;
    for (int c = timed ? 0 : 1; c <= count && c < static_cast<int>(branches.size()); ++c) {
      State next = s;
      next.pending = c == 0 || c > static_cast<int>(values.size()) ? 0 : values[c - 1];
      jump(next, branches[c]);
    }
  }

  void visit(State s) {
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
      s.values.push_back(intArg(field(r, "Body")));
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
    if (name == "setBadEndNo") { s.badEnd = arg(0); return visit(std::move(s)); }
    if (name == "gotoBadEnd") { plays_.badEnds.insert(s.badEnd); return; }
    if (name == "addToBad") { plays_.badEnds.insert(s.badEnd); return visit(std::move(s)); }
    if (name == "changeGiwaku") { change(s, arg(0)); return visit(std::move(s)); }
    if (name == "startChangeGiwaku") { change(s, s.pending); s.pending = 0; return visit(std::move(s)); }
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

  const json& k_;
  int start_;
  bool meter_;
  int event_ = 0;
  int vs_ = 1;
  std::set<State::Key> seen_;
  MeetingPlays plays_;
};

TEST(ScriptFiles, EveryBadEndIsReachedAndEveryMeetingCanBeWonWithoutARise) {
  for (int day : {1, 2, 3, 4, 5, 7}) {
    SCOPED_TRACE("day " + std::to_string(day));
    const json s = loadScript("Day" + std::to_string(day) + ".txt");
    ASSERT_TRUE(s.is_object());
    const json& k = s["Kaigi"];
    const bool meter = day <= 5;  // the final meeting has no suspicion meter
    const MeetingPlays plays = MeetingSearch(k, meter ? Pro::giwakuStartValue[day] : 0, meter).run();
    std::set<int> listed;
    for (size_t b = 1; b < k["GameOver"].size(); ++b) listed.insert(static_cast<int>(b));
    EXPECT_EQ(plays.badEnds, listed);
    EXPECT_TRUE(plays.cleared);
    if (meter) {
      EXPECT_TRUE(plays.perfect);
    }
  }
}

TEST(ScriptFiles, MeetingSearchSeesABadEndNoPlayReaches) {
  // Bad end 2 is chosen only after the last guarded command.
  const json k = json::parse(R"({
    "Start": [{"ID":"5","Name":"changeGiwaku","Body":"50","Next":""},
              {"ID":"5","Name":"setNextObject","Body":"1","Next":"True"}],
    "Next": [[], [{"ID":"5","Name":"setBadEndNo","Body":"2","Next":"True"},
                  {"ID":"1","Name":"","Body":"over","Next":""}]],
    "GameOver": [[], [[{"ID":"5","Name":"gotoBadEnd","Body":"","Next":""}], ["a"], ["One"]],
                     [[{"ID":"5","Name":"gotoBadEnd","Body":"","Next":""}], ["b"], ["Two"]]]
  })");
  const MeetingPlays high = MeetingSearch(k, 50, true).run();
  EXPECT_EQ(high.badEnds, std::set<int>{1});
  EXPECT_FALSE(high.cleared);
  const MeetingPlays low = MeetingSearch(k, 0, true).run();
  EXPECT_TRUE(low.badEnds.empty());
  EXPECT_TRUE(low.cleared);
  EXPECT_FALSE(low.perfect);  // it rose
}

// Tables the room and floor scenes index by room and story event without checks.
TEST(ScriptFiles, RoomTablesCoverEveryRoomAndEvent) {
  const json items = loadScript("ItemList.txt");
  ASSERT_TRUE(items.is_object());
  for (int day = 0; day <= 5; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    const json s = loadScript(day == 0 ? "OP.txt" : "Day" + std::to_string(day) + ".txt");
    ASSERT_TRUE(s.is_object());
    ASSERT_EQ(s["Room"].size(), 19u);
    ASSERT_EQ(s["CharaInRoom"].size(), 19u);
    ASSERT_GT(items["Room"].size(), static_cast<size_t>(day));
    ASSERT_EQ(items["Room"][day].size(), 19u);
    const size_t events = s["EventList"].size();
    ASSERT_GE(events, 2u);
    constexpr int kLandlady = 1 << 7;  // character 8 stands in the shop all day
    if (day > 0) {
      for (size_t e = 1; e < events; ++e)
        EXPECT_TRUE(intArg(textOf(s["CharaInRoom"][6][std::to_string(e)])) & kLandlady) << "shop, event " << e;
    }
    for (size_t r = 0; r < 19; ++r)
      for (size_t e = 1; e < events; ++e) {
        const std::string key = std::to_string(e);
        EXPECT_TRUE(s["CharaInRoom"][r].contains(key)) << "CharaInRoom room " << r << " event " << e;
        EXPECT_TRUE(items["Room"][day][r].contains(key)) << "ItemList.Room room " << r << " event " << e;
      }
  }
}

// The walker itself must see the faults it exists for.
TEST(ScriptFiles, CheckerReportsBrokenRecords) {
  const json next = json::array({json::array()});
  const json broken = json::parse(R"([
    {"ID":"5","Name":"setNextObjekt","Body":"1","Next":"True"},
    {"ID":"5","Name":"changeCharaInfo","Body":"1\t2\t3","Next":"True"},
    {"ID":"5","Name":"waitTime","Body":"4","Next":"True"},
    {"ID":"5","Name":"setNextObject","Body":"3","Next":"True"},
    {"ID":"5","Name":"assignTalkObject","Body":"1\\t30","Next":"True"},
    {"ID":"9","Name":"","Body":"?"},
    {"ID":"1","Name":"","Body":"fine","Next":""},
    {"ID":"5","Name":"changeGiwaku","Body":"10","Next":""}
  ])");
  Checker c;
  c.list(broken, Player::Engine, Scope{&next}, "fixture");
  EXPECT_EQ(c.faults.size(), 8u) << joined(c.faults);

  Checker ok;
  const json good = json::parse(R"([
    {"ID":5,"Name":"changeCharaInfo","Body":"1\\t2\\t3","Next":1},
    {"ID":"5","Name":"assignTalkObject","Body":"1\\t30","Next":"True"},
    [[{"ID":"1","Name":"","Body":"a","Next":""}], null]
  ])");
  ok.list(good, Player::Engine, Scope{&next}, "fixture");
  EXPECT_TRUE(ok.faults.empty()) << joined(ok.faults);
}

TEST(ScriptFiles, CheckerReportsUnchosenBadEndsLongLinesAndUnknownNames) {
  const json meeting = json::parse(R"({
    "Start": [
      {"ID":"5","Name":"playBGM","Body":"noSuchMusic","Next":"True"},
      {"ID":"5","Name":"playSE","Body":"★named only","Next":"True"},
      {"ID":"5","Name":"playSE","Body":"click","Next":"True"},
      {"ID":"5","Name":"showItemView","Body":"NoSuchPicture","Next":"True"},
      {"ID":"1","Name":"","Body":"This line is far too long to fit in its field.","Next":""},
      {"ID":"5","Name":"setBadEndNo","Body":"3","Next":"True"},
      {"ID":"1","Name":"","Body":"fine","Next":""}
    ],
    "GameOver": [[],
      [[{"ID":"5","Name":"gotoBadEnd","Body":"","Next":""}], ["a"], ["One"]],
      [[{"ID":"5","Name":"gotoBadEnd","Body":"","Next":""}], ["b"], ["Two"]],
      [[{"ID":"5","Name":"gotoBadEnd","Body":"","Next":""}], ["c"], ["Three"]]]
  })");
  Checker c;
  checkMeeting(c, meeting, "fixture");
  ASSERT_EQ(c.faults.size(), 2u) << joined(c.faults);
  EXPECT_NE(c.faults[0].find("fixture.Start[4]: line of 46"), std::string::npos) << c.faults[0];
  EXPECT_EQ(c.faults[1], "fixture.GameOver[2]: no setBadEndNo chooses it");

  Package package;
  const auto missing = missingNames(c.names, package.library, package.sound);
  EXPECT_EQ(missing, (std::vector<std::string>{"fixture.Start[3]: no library class \"NoSuchPicture\"",
                                               "fixture.Start[0]: no music \"noSuchMusic\" in the sound table"}));
}

}  // namespace

// Checks the shipped script files with the story check an author runs
// (scripts/check-story.sh): every file parses and carries its keys, every talk record names
// a real command with the arguments, stop flag and branch indexes it needs, every line fits
// its field, every picture, clip label and sound a script names is in the package, the room
// tables cover every story event, openings, bad-end lead-ins, debates and chat hand-overs
// stand as their scenes need them, and every bad end can be reached. Then the checker itself
// is shown each fault it exists for.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "storycheck/story_check.hpp"

namespace {

using nlohmann::json;
using namespace storycheck;

json loadScript(const std::string& name) { return storycheck::loadScript(VELMORA_PACKAGE_DIR, name); }

// Puts each fault on its own indented line, for use in failure messages.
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
      // The script is const, and operator[] on a const JSON object must not be given a missing
      // key. The assertion therefore has to come before the type check.
      ASSERT_TRUE(s.contains(key)) << key;
      EXPECT_EQ(s[key].type(), kind) << key;
    }
  }
}

TEST(ScriptFiles, TheShippedStoryPassesTheStoryCheck) {
  const auto faults = checkStory(VELMORA_PACKAGE_DIR);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// Walking the scripts also collects the names they use. Without this test the package check could
// pass simply because nothing had been collected.
TEST(ScriptFiles, TheCheckSeesThePicturesAndSoundsTheScriptsName) {
  Checker c;
  for (const auto& f : scriptFiles()) checkScript(c, f.name, loadScript(f.name));
  EXPECT_TRUE(c.names.pictures.count("BadendImage3_2"));
  EXPECT_TRUE(c.names.pictures.count("VS3"));
  EXPECT_TRUE(c.names.pictures.count("Chara1"));
  EXPECT_FALSE(c.names.labels.empty());
  EXPECT_FALSE(c.names.effects.empty());
  EXPECT_FALSE(c.names.music.empty());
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
  // Starting at 50, the first command raises suspicion to 100 and the play ends there. Bad end 1
  // applies because setBadEndNo, which would choose 2, stands in the list that comes next.
  const MeetingPlays high = MeetingSearch(k, 50, true).run();
  EXPECT_EQ(high.badEnds, std::set<int>{1});
  EXPECT_FALSE(high.cleared);
  // Starting at 0, suspicion only reaches 50, so the play goes through Next[1] to its end. Bad end
  // 2 is chosen on the way but never entered.
  const MeetingPlays low = MeetingSearch(k, 0, true).run();
  EXPECT_TRUE(low.badEnds.empty());
  EXPECT_TRUE(low.cleared);
  EXPECT_FALSE(low.perfect);  // it rose
}

// Our story keeps the landlady (character 8) in the shop all day, every day.
TEST(ScriptFiles, TheLandladyStandsInTheShopAtEveryStoryEvent) {
  // Character n is bit n-1 of a room's mask, so character 8 is 128.
  constexpr int kLandlady = 1 << 7;
  for (int day = 1; day <= 5; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    const json s = loadScript("Day" + std::to_string(day) + ".txt");
    ASSERT_TRUE(s.is_object());
    // Story events count from 1, so entry 0 of the list is skipped. The room table uses the event
    // number as a text key.
    for (size_t e = 1; e < s["EventList"].size(); ++e) {
      const json& v = s["CharaInRoom"][6][std::to_string(e)];
      // Scripts write the mask either as a string or as a number. dump turns a number into its
      // digits, so stoi can read both.
      EXPECT_TRUE(std::stoi(v.is_string() ? v.get<std::string>() : v.dump()) & kLandlady) << "shop, event " << e;
    }
  }
}

// One shipped file broken in one way, and the fault the check must give for it.
struct Breakage {
  const char* name;
  const char* file;
  // Changes the parsed script in place; the file on disk is left alone.
  std::function<void(json&)> edit;
  const char* fault;  // a part of one message
};

// Searches only the top level of the list and returns the first match, or null. The pointer leads
// into the list, so adding or removing records there makes it invalid.
json* record(json& list, const std::string& name) {
  for (auto& r : list)
    if (r.is_object() && r.value("Name", "") == name) return &r;
  return nullptr;
}

json command(const char* name, const char* body) {
  return {{"ID", "5"}, {"Name", name}, {"Body", body}, {"Next", "True"}};
}

std::vector<std::string> faultsOf(const std::string& file, const json& script) {
  Checker c;
  checkScript(c, file, script);
  const int day = file == "OP.txt" ? 0 : file.rfind("Day", 0) == 0 ? std::atoi(file.c_str() + 3) : -1;
  const json items = loadScript("ItemList.txt");
  if (day >= 0 && day <= 5) checkRoomTables(c, file, script, items, day);
  if (day >= 1) checkItemVersions(c, file, script, items, day);
  checkSilentEffects(c, file, script);
  return c.faults;
}

class StoryCheckSees : public ::testing::TestWithParam<Breakage> {};

TEST_P(StoryCheckSees, TheBreakageWithFileAndRecordPath) {
  const Breakage& b = GetParam();
  json script = loadScript(b.file);
  ASSERT_TRUE(script.is_object());
  // The untouched file must be free of faults first, otherwise a fault found later could not be
  // put down to the edit.
  ASSERT_TRUE(faultsOf(b.file, script).empty()) << joined(faultsOf(b.file, script));
  b.edit(script);
  const auto faults = faultsOf(b.file, script);
  bool seen = false;
  // Other faults may appear beside the wanted one, since a single edit can break several rules.
  for (const auto& f : faults) seen = seen || f.find(b.fault) != std::string::npos;
  EXPECT_TRUE(seen) << "wanted: " << b.fault << "\ngot:\n" << joined(faults);
}

// An ordinary spoken line. Appended to a list that must end with a certain command, it takes the
// last place and breaks that rule.
const json kLine = json::parse(R"({"ID":"1","Name":"","Body":"A line.","Next":""})");

INSTANTIATE_TEST_SUITE_P(
    Rules, StoryCheckSees,
    ::testing::Values(
        Breakage{"OpeningWithoutItsFinalFade", "Day2.txt", [](json& s) { s["Start"].push_back(kLine); },
                 "Day2.txt: Start: day opening does not end with startFinalFadeIn"},
        Breakage{"BadEndLeadInThatNeverLeaves", "Day3.txt",
                 [](json& s) { s["Kaigi"]["GameOver"][2][0].push_back(kLine); },
                 "Day3.txt: Kaigi.GameOver[2][0]: bad-end lead-in does not end with gotoBadEnd"},
        Breakage{"DebateOfFourExchanges", "Day2.txt",
                 [](json& s) {
                   json& roll = s["Kaigi"]["VS"][1][0];
                   for (int i = 0; i < 2; ++i) roll.push_back({{"ID", "3"}, {"Name", ""}, {"Body", "More."}, {"Next", ""}});
                 },
                 "Day2.txt: Kaigi.VS[1][0]: debate roll needs one to three whole exchanges"},
        Breakage{"DebateEndingWithACommand", "Day2.txt",
                 [](json& s) {
                   s["Kaigi"]["VS"][1][0].push_back(
                       {{"ID", "5"}, {"Name", "getTextWriteInfo"}, {"Body", "x\\t#FF3333\\t0"}, {"Next", "True"}});
                 },
                 "Day2.txt: Kaigi.VS[1][0]: debate roll does not end with a line"},
        Breakage{"RightExchangePastTheRoll", "Day2.txt",
                 [](json& s) {
                   for (auto& l : s["Kaigi"]["Next"])
                     if (json* r = record(l, "startShowVS")) (*r)["Body"] = "1\\t3\\t4";
                 },
                 ": startShowVS names exchange 4 of a roll with 3"},
        Breakage{"FirstChatBranchWithoutHandOver", "Day1.txt",
                 [](json& s) {
                   json& branch = s["Line"][1][0][1][1];
                   for (size_t i = 0; i < branch.size(); ++i)
                     if (branch[i].value("Name", "") == "setTextObjectForTalkManager") branch.erase(i);
                 },
                 "Day1.txt: Line[1][1]: the chat tutorial's first chat does not always hand over"},
        Breakage{"HandOverWithNothingAfterIt", "Day1.txt",
                 [](json& s) {
                   json& chat = s["Line"][1][2];
                   while (chat.back().value("Name", "") != "changeTextObjectForTalkManager") chat.erase(chat.size() - 1);
                 },
                 "Day1.txt: Line[1][2][5]: changeTextObjectForTalkManager hands over nothing"},
        Breakage{"RoomChatThatNeverGivesTheTalkBack", "Day1.txt",
                 [](json& s) {
                   json& chat = s["Line"][1][2];
                   json kept = json::array();
                   for (auto& r : chat)
                     if (r.value("Name", "") != "changeTextObjectForTalkManager") kept.push_back(r);
                   chat = kept;
                 },
                 "Day1.txt: Line[1][2]: chat opened by a room"},
        Breakage{"EventWithoutRoomKeys", "Day4.txt", [](json& s) { s["CharaInRoom"][3].erase("2"); },
                 "Day4.txt: CharaInRoom[3]: no key \"2\" for story event 2"},
        Breakage{"EventRaisedPastTheList", "Day3.txt",
                 [](json& s) { s["EventList"].erase(s["EventList"].size() - 1); },
                 ": increaseEvent to 5, past the day's EventList"},
        Breakage{"WitnessTheRingOpensOn", "Day1.txt",
                 [](json& s) {
                   for (auto& l : s["Kaigi"]["Next"])
                     if (json* r = record(l, "setSucceedChara")) (*r)["Body"] = "4";
                 },
                 "the right witness is the member the ring opens on"},
        Breakage{"RingsFirstMemberAnswers", "Day4.txt",
                 [](json& s) { s["Kaigi"]["Chara"][1][4] = s["Kaigi"]["Chara"][1][3]; },
                 "Day4.txt: Kaigi.Chara[1][4]: the member the ring opens on answers the witness question"},
        Breakage{"EveryItemHeldBeforeTheLastClue", "Day1.txt",
                 [](json& s) {
                   json& towel = s["Room"][0]["Item"][1];
                   towel.insert(towel.begin(), command("getItem", "4"));
                 },
                 "Day1.txt: Tutorial2: every item can be held before story event 4"},
        Breakage{"OnlyTheLieInColour", "Day5.txt",
                 [](json& s) {
                   json& roll = s["Kaigi"]["VS"][1][0];
                   roll.erase(roll.begin());
                 },
                 "Day5.txt: Kaigi.VS[1][0]: only some statements carry a colour word"},
        Breakage{"RoomWithNothingToOffer", "Day1.txt", [](json& s) { s["Room"][12].erase("Start"); },
                 "Day1.txt: Room[12]: offers nothing at story event 1"},
        Breakage{"RoomSilentAtOneEvent", "Day3.txt",
                 [](json& s) { s["Room"][9]["Start"][1][1] = nullptr; },
                 "Day3.txt: Room[9]: offers nothing at story event 3"},
        Breakage{"VersionOfAnItemWithout", "Day7.txt",
                 [](json& s) {
                   for (auto& l : s["Kaigi"]["Next"])
                     if (json* r = record(l, "setSuceedItem")) (*r)["Body"] = "1\\t2";
                 },
                 "Day7.txt: Kaigi.Next[1][2]: names version 2 of item 1, which has no versions"},
        Breakage{"EffectThatPlaysNothing", "OP.txt",
                 [](json& s) { s["OP"].insert(s["OP"].begin(), command("playSE", "★wind")); },
                 "OP.txt: OP[0]: playSE of a \"★\" name plays nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptFiles, ThePackageCheckNamesWhatIsMissing) {
  Names names;
  // Each name is paired with the place that uses it, and that place opens the message. Chara1,
  // shakeBack and click exist in the package, so they must produce none.
  names.pictures = {{"Chara1", "a"}, {"Chara99", "b"}, {"BadendImage9_9", "c"}};
  names.labels = {{"shakeBack", "d"}, {"noSuchLabel", "e"}};
  names.effects = {{"click", "f"}, {"noSuchEffect", "g"}};
  Package package(VELMORA_PACKAGE_DIR);
  // Pictures come first, then labels, then effects. Within a group the order follows the names and
  // not the places, which is why "c" stands before "b".
  EXPECT_EQ(package.missing(names),
            (std::vector<std::string>{"c: no library class \"BadendImage9_9\"", "b: no library class \"Chara99\"",
                                      "e: no clip of the library has the label \"noSuchLabel\"",
                                      "g: no effect \"noSuchEffect\" in the sound table"}));
}

TEST(ScriptFiles, ABackgroundMoveNeedsItsLabelOnTheClipOfItsScene) {
  const json slide = json::parse(R"([{"ID":"5","Name":"changeCharaInfo","Body":"2\\t1\\t1","Next":"True"},
                                     {"ID":"5","Name":"finishTalk","Body":"","Next":"True"}])");
  const std::map<std::string, json> scripts = {
      {"Day2.txt", {{"Start", slide}, {"Kaigi", {{"Start", slide}}}}},
      {"Day7.txt", {{"Kaigi", {{"Next", json::array({json::array(), slide})}}}}},
      {"OP.txt", {{"OP", json::parse(R"([{"ID":"5","Name":"startAnimationForBack","Body":"noSuchMove"}])")}}}};
  EXPECT_EQ(checkBackgroundMoves(VELMORA_PACKAGE_DIR, scripts),
            (std::vector<std::string>{
                "OP.txt: OP[0]: the background moves with \"noSuchMove\", which StoryBackAnime lacks",
                "Day7.txt: Kaigi.Next[1][0]: the background moves with \"moveLeftBack\", which FinalBackAnime lacks",
                "Day7.txt: Kaigi.Next[1][0]: the background moves with \"moveRightBack\", which FinalBackAnime lacks",
                "Day7.txt: Kaigi.Next[1][1]: the background moves with \"moveRightBack\", which FinalBackAnime lacks"}));
}

TEST(ScriptFiles, OnlyAChatARoomOpensMayMoveThePlayer) {
  // Chat 2 comes by the phone button and moves the player from a reply; chat 3 only a room
  // opens, and may.
  const json day2 = json::parse(R"({
    "Room": [{"Item": [[{"ID":"5","Name":"increaseLineEvent","Body":"2","Next":"True"},
                        {"ID":"5","Name":"startShowPhone","Body":"3","Next":""}]]}],
    "Line": [[], [], [
      [[], [[], [{"ID":"5","Name":"gotoNextRoom","Body":"4","Next":""}]]],
      [],
      [{"ID":"6","Name":"Go"}, {"ID":"5","Name":"showSelectViewNoLimit","Body":"1","Next":""}],
      [{"ID":"5","Name":"gotoNextRoom","Body":"7","Next":""}]]]})");
  EXPECT_EQ(checkChatRoomMoves("Day2.txt", day2, 2),
            (std::vector<std::string>{"Day2.txt: Line[2][0][1][1][0]: gotoNextRoom in chat 2, which the phone button "
                                      "plays: the chat never ends, so its new mark stays and each later tap replays "
                                      "it; open it from a room with startShowPhone instead"}));
}

TEST(ScriptFiles, ThePackageCheckNamesAClassDefinedTwice) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("velmora-twice-" + std::to_string(::getpid()));
  const fs::path pkg = fs::path(VELMORA_PACKAGE_DIR) / "assets";
  fs::create_directories(dir / "assets" / "library");
  fs::create_symlink(pkg / "sounds.json", dir / "assets" / "sounds.json");
  for (auto& f : fs::directory_iterator(pkg / "library"))
    fs::create_symlink(f.path(), dir / "assets" / "library" / f.path().filename());
  std::ofstream(dir / "assets" / "library" / "zz_more.json") << R"({"TimeMC": {"kind": "sprite"}})";
  const auto faults = Package(dir).classesDefinedTwice();
  fs::remove_all(dir);
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "assets/library/zz_more.json: class \"TimeMC\": defined twice in the library; only one can show"}));
}

// A copy of the shipped story in a folder of its own, with the package's assets.
std::filesystem::path storyCopy(const std::string& tag) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("velmora-storycheck-" + tag + std::to_string(::getpid()));
  fs::create_directories(dir / "textfile");
  fs::create_directory_symlink(fs::path(VELMORA_PACKAGE_DIR) / "assets", dir / "assets");
  for (auto& f : fs::directory_iterator(fs::path(VELMORA_PACKAGE_DIR) / "textfile"))
    fs::copy_file(f.path(), dir / "textfile" / f.path().filename());
  return dir;
}

// Values of another kind than the rules read are told as faults, never an abort.
TEST(ScriptFiles, MistypedTablesAreFaultsOfTheirOwn) {
  namespace fs = std::filesystem;
  const fs::path dir = storyCopy("shapes");
  const std::vector<std::pair<const char*, std::function<void(json&)>>> edits = {
      {"ItemList.txt", [](json& s) { s["Room"][0] = 5; s["Room"][1][2] = json::array(); s["Detail"][1] = "x"; }},
      {"Day1.txt", [](json& s) { s["Room"][2]["Item"] = 3; s["Line"][1][0] = "x"; s["Kaigi"]["Selects"][1] = 2; }},
      {"Day2.txt", [](json& s) { s["Kaigi"].erase("Start"); s["Kaigi"]["Chara"] = json::object({{"a", 1}}); }},
      {"Day3.txt", [](json& s) { s["Room"][4] = 7; s["CharaInRoom"] = "none"; s["Room"][5]["Selects"] = {1}; }},
      {"other.txt", [](json& s) { s["Itumen"][0] = 7; }},
      {"OP.txt", [](json& s) { s["NoEnter"] = 1; s["Kaigi"] = json::array({1}); }},
  };
  for (const auto& [file, edit] : edits) {
    json script = loadScript(file);
    edit(script);
    std::ofstream(dir / "textfile" / file) << script.dump();
  }
  std::vector<std::string> faults;
  ASSERT_NO_THROW(faults = checkStory(dir));
  fs::remove_all(dir);
  for (const char* want : {"ItemList.txt: Room[0]: is not an array", "ItemList.txt: Room[1][2]: is not an object",
                           "ItemList.txt: Detail[1]: is not an array", "Day1.txt: Room[2].Item: is not an array",
                           "Day1.txt: Line[1][0]: is not an array", "Day1.txt: Kaigi.Selects[1]: is not an array",
                           "Day2.txt: Kaigi: no key \"Start\"", "Day2.txt: Kaigi.Chara: is not an array",
                           "Day3.txt: Room[4]: is not an object", "Day3.txt: CharaInRoom: is not an array",
                           "Day3.txt: Room[5].Selects[0]: is not an array", "other.txt: Itumen[0]: is not an array",
                           "OP.txt: NoEnter: is not an array", "OP.txt: Kaigi: is not an object"})
    EXPECT_NE(std::find(faults.begin(), faults.end(), want), faults.end()) << want << "\ngot:\n" << joined(faults);
  // Each is told once: the rules after the shapes read the emptied value without a word on it.
  EXPECT_EQ(std::count(faults.begin(), faults.end(), "Day3.txt: CharaInRoom: is not an array"), 1);
}

// The author's command: a broken copy of the story gives its faults and exit status 1.
TEST(ScriptFiles, TheCommandPrintsEachFaultWithFileAndPath) {
  namespace fs = std::filesystem;
  const fs::path dir = storyCopy("command");
  json day2 = loadScript("Day2.txt");
  day2["Start"].push_back(kLine);
  std::ofstream(dir / "textfile" / "Day2.txt") << day2.dump();
  const std::string cmd = std::string(VELMORA_CHECK_STORY_EXE) + " " + dir.string() + " 2>/dev/null";
  FILE* out = ::popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  const int status = ::pclose(out);
  fs::remove_all(dir);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(text.find("Day2.txt: Start: day opening does not end with startFinalFadeIn"), std::string::npos) << text;
  EXPECT_NE(text.find("1 fault"), std::string::npos) << text;
}

// The walker itself must see the faults it exists for.
TEST(ScriptFiles, CheckerReportsBrokenRecords) {
  const json next = json::array({json::array()});
  // Inside the raw string, \t is a JSON escape that becomes a real tab, while \\t becomes the
  // two-character separator the scripts use. The changeCharaInfo record here has the tab, and its
  // counterpart in the good list has the separator.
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
  // Numbers are accepted for ID and Next as well as strings. The assignTalkObject record is the
  // same as in the broken list, but here a list of branches follows it, and a null branch is
  // allowed.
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
  checkMeeting(c, meeting, "fixture", 1);
  // Unknown pictures and sounds are not among these faults: the walk only collects such names, and
  // the package check below judges them.
  ASSERT_EQ(c.faults.size(), 2u) << joined(c.faults);
  EXPECT_NE(c.faults[0].find("fixture.Start[4]: line of 46"), std::string::npos) << c.faults[0];
  // Bad end 1 needs no command to choose it and 3 is chosen in Start, which leaves 2 without a way
  // in.
  EXPECT_EQ(c.faults[1], "fixture.GameOver[2]: no setBadEndNo chooses it");

  Package package(VELMORA_PACKAGE_DIR);
  const auto missing = package.missing(c.names);
  // The playSE name that begins with a star is not reported, although the package check sees the
  // other names. The picture comes before the music even though the script uses the music first,
  // because the groups have a fixed order.
  EXPECT_EQ(missing, (std::vector<std::string>{"fixture.Start[3]: no library class \"NoSuchPicture\"",
                                               "fixture.Start[0]: no music \"noSuchMusic\" in the sound table"}));
}

}  // namespace

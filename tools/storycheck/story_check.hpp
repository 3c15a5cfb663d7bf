#pragma once
// Checks a story's script files (textfile/) against what their readers and the package
// (assets/) need. One checker for the test suite and for the author's command
// (scripts/check-story.sh); each fault reads "<file>: <record path>: <what>".
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/display/library.hpp"

class SoundMaster;
namespace pf {
class Clock;
class Mixer;
}  // namespace pf

namespace storycheck {

using json = nlohmann::json;

// Who plays a list: the scene's talk engine, the phone, or the debate roll.
enum class Player { Engine, Phone, Roll };

// Arrays that the commands of a list index into (null when the scene has none).
struct Scope {
    const json* next = nullptr;
    const json* selects = nullptr;
    const json* items = nullptr;
    const json* chara = nullptr;
    const json* vs = nullptr;
};

// The library classes, clip labels and sounds the scripts name, each with the first place
// that names it.
struct Names {
    std::map<std::string, std::string> pictures, labels, effects, music;
};

// Talk lines are typed into fields sized for this many characters a line.
constexpr size_t kMaxLineChars = 43;

class Checker {
public:
    std::vector<std::string> faults;
    Names names;
    std::set<int>* badEnds = nullptr;  // bad-end numbers chosen in the meeting being walked
    // Of the file being walked: chats a room opens, and story events raised, by where.
    std::map<int, std::string> roomPhones;
    std::vector<std::pair<int, std::string>> eventsRaised;

    void list(const json& l, Player player, const Scope& scope, const std::string& where);
    void fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }

private:
    void lastRecord(const json& rec, const std::string& where);
    void note(const std::string& name, const std::string& body, const std::string& at);
    void command(const json& rec, const std::string& name, Player player, const Scope& scope, const std::string& at);
};

// One meeting (`Kaigi`) of day `day` (7: the final meeting); `where` prefixes each fault.
void checkMeeting(Checker& c, const json& kaigi, const std::string& where, int day);
// The chats of day `day` (`Line`), with the hand-overs the phone needs.
void checkChats(Checker& c, const json& line, int day, const std::string& where);
// One script file by its name ("Day3.txt"); faults start with the file name.
void checkScript(Checker& c, const std::string& file, const json& script);
// The room tables of day `day` (0: the tutorial, OP.txt) against the day's story events.
void checkRoomTables(Checker& c, const std::string& file, const json& script, const json& itemList, int day);

// Rules of a fair story, each on its own.
// The witness ring opens with this member in its centre.
constexpr int kRingCentre = 4;
// A witness question answered by the ring's first centre member is won by pressing Select.
void checkWitnessRing(Checker& c, const json& kaigi, const std::string& where);
// A colour word on some statements of a debate roll but not all points at the lie.
void checkRollWords(Checker& c, const json& kaigi, const std::string& where);
// Day 1's all-items talk plays once every item is held: some item must come only with the
// day's last story event, or the talk sends the player to the meeting before the last clue.
void checkAllItemsTalk(Checker& c, const std::string& file, const json& script, const json& itemList, int day);
// Every room a player can enter offers something at every story event of days 1 to 5: a
// hotspot, a member or an entry talk.
void checkRoomsOffer(Checker& c, const std::string& file, const json& script, const json& itemList, int day);
// An item named with a version must be a versioned item holding that version.
void checkItemVersions(Checker& c, const std::string& file, const json& script, const json& itemList, int day);
// A "★" effect name is kept but never played: in a story it is a sound the player never hears.
void checkSilentEffects(Checker& c, const std::string& file, const json& script);

// Every play of a meeting, searched: each reply, opinion, evidence, witness and debate outcome,
// each story event and each item held or not.
struct MeetingPlays {
    std::set<int> badEnds;  // bad ends some play reaches
    bool cleared = false;   // some play ends the meeting
    bool perfect = false;   // some play ends it at 0 without a single rise
    bool searchCut = false;  // the search stopped at its bound: the rest says nothing
};

class MeetingSearch {
public:
    MeetingSearch(const json& kaigi, int startValue, bool meter) : k_(kaigi), start_(startValue), meter_(meter) {}
    MeetingPlays run();
    // Six times the steps of the story's largest meeting (about 50,000); a meeting past it
    // is told, not searched on.
    static constexpr std::size_t kMaxSteps = 300'000;
    static constexpr std::size_t kMaxLabels = 16;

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
    const json& entry(const char* key, int i) const;
    void jump(State s, const json& list);
    void badEndList(State s);
    void change(State& s, int delta);
    bool atHundred(const State& s) const { return meter_ && s.meter == 100; }
    void choose(State s, int set, int count, bool timed);
    void visit(State s);  // queues the state; run() steps each
    void step(State s);

    const json& k_;
    int start_;
    bool meter_;
    int event_ = 0;
    int vs_ = 1;
    std::set<State::Key> seen_;
    std::vector<State> todo_;
    std::size_t steps_ = 0;
    MeetingPlays plays_;
};

// Faults of the meeting's plays: a listed bad end no play reaches, no play that wins, and
// (days 1 to 5) no play that wins without a rise.
std::vector<std::string> checkMeetingPlays(const json& kaigi, int day, const std::string& where);

// What the package holds: its library (classes and clip labels) and its sound table.
class Package {
public:
    explicit Package(const std::filesystem::path& packageFolder);
    ~Package();
    // Names the package does not hold, as "where: what".
    std::vector<std::string> missing(const Names& names);
    // Library classes defined in two places: only the later can show.
    std::vector<std::string> classesDefinedTwice() const;

private:
    pf::Library library_;
    std::set<std::string> labels_;
    std::unique_ptr<pf::Clock> clock_;
    std::unique_ptr<pf::Mixer> mixer_;
    std::unique_ptr<SoundMaster> sound_;
};

// The script files a story has and the top-level keys their readers need.
struct ScriptFile {
    const char* name;
    std::vector<std::pair<const char*, json::value_t>> keys;
};
const std::vector<ScriptFile>& scriptFiles();

// A script file of the package folder; discarded when missing or no JSON.
json loadScript(const std::filesystem::path& packageFolder, const std::string& name);

// Background moves the scripts ask for against the labels of the clip that plays them: each
// scene's `backAnime` as its layout in the library places it. `scripts` by file name.
std::vector<std::string> checkBackgroundMoves(const std::filesystem::path& packageFolder,
                                              const std::map<std::string, json>& scripts);

// Chats the phone button plays (raised by increaseLineEvent, or by the floor on days 1 and 3)
// that reach gotoNextRoom: the move skips the chat's end, so its new mark stays and each
// later tap replays it. Only a chat a room opens (startShowPhone) may move the player.
std::vector<std::string> checkChatRoomMoves(const std::string& file, const json& script, int day);

// Every rule over every file of the package folder.
std::vector<std::string> checkStory(const std::filesystem::path& packageFolder);

}  // namespace storycheck

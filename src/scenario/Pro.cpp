#include "scenario/Pro.hpp"

#include <optional>

#include "platform/core/trace.hpp"
#include "platform/io/bounded_sax.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/TextIDs.hpp"
#include "system/TextManager.hpp"

// Both lambdas hold the text manager by reference, so it must outlive the Pro that is given this
// source.
Pro::TextSource Pro::TextSource::of(TextManager& tm) {
    return TextSource{[&tm](const std::string& name) { return tm.getLoadText(name); },
                      [&tm] { tm.clearAllText(); }};
}

Pro::Pro() : Pro(TextSource{}) {}

// The references are bound once to elements of a fixed-size array, so scripts loaded later show
// through them without rebinding.
Pro::Pro(TextSource source)
    : itemDetail(data_[S_ITEM_DETAIL]),
      itemInRoom(data_[S_ITEM_IN_ROOM]),
      profileObject(data_[S_PROFILE]),
      ObjectDayCount0(data_[S_DAY0]),
      ObjectDayCount1(data_[S_DAY1]),
      ObjectDayCount2(data_[S_DAY2]),
      ObjectDayCount3(data_[S_DAY3]),
      ObjectDayCount4(data_[S_DAY4]),
      ObjectDayCount5(data_[S_DAY5]),
      ObjectDayCount6(data_[S_DAY6]),
      ObjectDayCount7(data_[S_DAY7]),
      itumenObject(data_[S_ITUMEN]),
      saveObject(data_[S_SAVE]),
      interAdObject(data_[S_INTER_AD]),
      gameoverObject(data_[S_GAMEOVER]),
      clearObject(data_[S_CLEAR]),
      source_(std::move(source)) {
    // A default Json is null. Starting every slot as an object makes a script that is not loaded
    // yet look like an empty one.
    for (auto& j : data_) j = Json::object();
}

const Pro::Json& Pro::dayScript(int day) const {
    static const Json empty = Json::object();
    // Without this test day 8 would land on S_ITUMEN, the slot after S_DAY7. The sum below also
    // relies on the day slots being consecutive in the enum.
    if (day < 0 || day > 7) return empty;
    return data_[S_DAY0 + day];
}

int Pro::charaInRoom(int day, int room, int event) const {
    return DayScript(dayScript(day), day, "Pro").membersInRoom(room, event);
}

std::string Pro::loadText(const std::string& fileName) const {
    // Without a source every file reads as empty text, which parseScript then reports as invalid
    // JSON.
    if (!source_.getLoadText) return {};
    try {
        return source_.getLoadText(fileName);
    } catch (const std::exception& e) {
        pf::trace("Script file " + fileName + " was never queued: " + e.what());
        return {};
    }
}

namespace {
// Far deeper than any script; copying a value recurses once per level, so a file of nested
// arrays must not reach the game.
constexpr int kMaxScriptDepth = 512;
// The story's largest file holds a few thousand values; a file of tiny values within the
// size bound could otherwise build a gigabyte.
constexpr std::size_t kMaxScriptValues = 500'000;

// The story's own wording for key, else the game's; a key that holds no text is traced.
std::string storyWord(const Pro::Json& file, std::string_view fileName, const char* key, std::string_view fallback) {
    auto it = file.find(key);
    if (it == file.end()) return std::string(fallback);
    if (it->is_string()) return it->get<std::string>();
    pf::trace("Script file " + std::string(fileName) + ": " + key + " is not a text, \"" + std::string(fallback) + "\" is used");
    return std::string(fallback);
}
}  // namespace

Pro::Json Pro::parseScript(std::string_view fileName, std::string_view text, bool* notJson) {
    const std::string file(fileName);
    // Every failure of the reader (bad syntax, a number beyond the range of a double, nesting
    // past any script) is the same broken file to the player.
    auto broken = [&](const std::string& why) {
        pf::trace("Script file " + file + " is not valid JSON" + why);
        if (notJson) *notJson = true;
        return Json::object();
    };
    Json v;
    try {
        pf::detail::BoundedSax<nlohmann::detail::json_sax_dom_parser<Json>> sax(
            kMaxScriptDepth, kMaxScriptValues, v, false);
        if (!Json::sax_parse(text.begin(), text.end(), &sax)) {
            if (sax.tooDeep()) return broken(": nested deeper than " + std::to_string(kMaxScriptDepth) + " levels");
            if (sax.tooMany()) return broken(": more than " + std::to_string(kMaxScriptValues) + " values");
            return broken(" at byte " + std::to_string(sax.errorByte()) + ": " + sax.errorText());
        }
    } catch (const std::exception& e) {
        return broken(std::string(": ") + e.what());
    }
    if (v.is_object()) return v;
    pf::trace("Script file " + file + " does not hold a JSON object");
    return Json::object();
}

Pro::Json Pro::readScript(const std::string& fileName) {
    bool notJson = false;
    Json v = parseScript(fileName, loadText(fileName), &notJson);
    // Only the first broken name is kept. setText2 also comes through here, so a broken Day2.txt
    // is recorded if setText1 found nothing wrong.
    if (notJson && brokenScript_.empty()) brokenScript_ = fileName;
    return v;
}

void Pro::take(Json& file, std::string_view fileName, std::string_view key, Slot slot) {
    auto it = file.find(key);
    // On a missing key the slot keeps what it held, which is the empty object on a first load.
    if (it == file.end()) {
        pf::trace("Script file " + std::string(fileName) + " has no key " + std::string(key));
        return;
    }
    data_[slot] = std::move(*it);
}

std::string Pro::spotName(int day, int room, int n) const {
    using ScriptValue::element;
    const Json* name = element(element(element(&data_[S_SPOT], day), room), n);
    return name && name->is_string() ? name->get<std::string>() : std::string();
}

// The day must be 0 to 7, since it becomes a slot index unchecked. Unlike take, this replaces the
// slot even when the file is broken.
void Pro::parseDay(int day, const std::string& fileName) {
    data_[S_DAY0 + day] = readScript(fileName);
}

void Pro::parseFiles(ScriptFiles::When when) {
    for (const ScriptFiles::File& f : ScriptFiles::kAll) {
        if (f.when != when) continue;
        if (f.kind == ScriptFiles::Kind::Day) {
            parseDay(f.day, f.name);
            continue;
        }
        Json file = readScript(f.name);
        if (f.kind == ScriptFiles::Kind::Items) {
            take(file, f.name, TextIDs::DETAIL, S_ITEM_DETAIL);
            take(file, f.name, TextIDs::ROOM, S_ITEM_IN_ROOM);
            take(file, f.name, TextIDs::PROFILE, S_PROFILE);
            // Names for the placeholder hotspots; a story without them keeps the pictures' own.
            if (auto it = file.find("Spot"); it != file.end()) data_[S_SPOT] = std::move(*it);
        } else {
            take(file, f.name, "Itumen", S_ITUMEN);
            take(file, f.name, "Save", S_SAVE);
            take(file, f.name, "InterAd", S_INTER_AD);
            take(file, f.name, "Gameover", S_GAMEOVER);
            take(file, f.name, "Clear", S_CLEAR);
            sonoText_ = storyWord(file, f.name, "Sono", sono);
            tweetResultTexts_ = {storyWord(file, f.name, "TweetResult", tweetResult),
                                 storyWord(file, f.name, "TweetResult1", tweetResult1),
                                 storyWord(file, f.name, "TweetResult2", tweetResult2)};
        }
    }
}

void Pro::setText1() {
    brokenScript_.clear();
    parseFiles(ScriptFiles::When::Startup);
}

void Pro::setText2() {
    parseFiles(ScriptFiles::When::Title);
    if (source_.clearAllText) source_.clearAllText();
    loadedFile = true;
}

// Nothing is clamped: giwaku 30 and succeed 80 give 150, and the perfect pair 0 and 100 gives 200.
int Pro::getTotalScore(int giwaku, int succeed) { return 100 - giwaku + succeed; }

// Day 2 has a count of 8, so 3 misses give 300 / 8 = 37 and a result of 63. The day is tested
// first, so an unknown day gives 0 even without misses.
int Pro::getSucceedVelue(int dayCount, int missCount) {
    // Only days 0 to 5 have a count; a negative miss count would give more than 100 %.
    if (dayCount < 0 || dayCount >= static_cast<int>(totalGiwakuCounts.size())) return 0;
    if (missCount <= 0) return 100;
    const int total = totalGiwakuCounts[static_cast<std::size_t>(dayCount)];
    // Keeps the result from going below 0; missing exactly the total also ends at 0.
    if (missCount > total) return 0;
    // Integer form of 100 - floor(miss / total * 100); exact where the real one rounds.
    return 100 - (100 * missCount) / total;
}


#include "scenario/Pro.hpp"

#include <optional>

#include "platform/core/trace.hpp"
#include "platform/io/bounded_sax.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/TextIDs.hpp"
#include "system/TextManager.hpp"

Pro::TextSource Pro::TextSource::of(TextManager& tm) {
    return TextSource{[&tm](const std::string& name) { return tm.getLoadText(name); },
                      [&tm] { tm.clearAllText(); }};
}

Pro::Pro() : Pro(TextSource{}) {}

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
    for (auto& j : data_) j = Json::object();
}

const Pro::Json& Pro::dayScript(int day) const {
    static const Json empty = Json::object();
    if (day < 0 || day > 7) return empty;
    return data_[S_DAY0 + day];
}

int Pro::charaInRoom(int day, int room, int event) const {
    const Json& script = dayScript(day);
    auto rooms = script.is_object() ? script.find(std::string(TextIDs::CHARA_IN_ROOM)) : script.end();
    if (rooms == script.end() || !rooms->is_array() || room < 0 || static_cast<std::size_t>(room) >= rooms->size()) {
        pf::trace("Pro: day " + std::to_string(day) + " lists no characters for room " + std::to_string(room));
        return 0;
    }
    const Json& r = (*rooms)[static_cast<std::size_t>(room)];
    auto at = r.is_object() ? r.find(std::to_string(event)) : r.end();
    return at == r.end() ? 0 : ScriptValue::toInt(ScriptValue::integer(*at));
}

std::string Pro::loadText(const std::string& fileName) const {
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
    if (notJson && brokenScript_.empty()) brokenScript_ = fileName;
    return v;
}

void Pro::take(Json& file, std::string_view fileName, std::string_view key, Slot slot) {
    auto it = file.find(key);
    if (it == file.end()) {
        pf::trace("Script file " + std::string(fileName) + " has no key " + std::string(key));
        return;
    }
    data_[slot] = std::move(*it);
}

void Pro::parseDay(int day, const std::string& fileName) {
    data_[S_DAY0 + day] = readScript(fileName);
}

void Pro::setText1() {
    brokenScript_.clear();
    {
        Json items = readScript("ItemList.txt");
        take(items, "ItemList.txt", TextIDs::DETAIL, S_ITEM_DETAIL);
        take(items, "ItemList.txt", TextIDs::ROOM, S_ITEM_IN_ROOM);
        take(items, "ItemList.txt", TextIDs::PROFILE, S_PROFILE);
    }
    parseDay(0, "OP.txt");
    {
        Json other = readScript("other.txt");
        take(other, "other.txt", "Itumen", S_ITUMEN);
        take(other, "other.txt", "Save", S_SAVE);
        take(other, "other.txt", "InterAd", S_INTER_AD);
        take(other, "other.txt", "Gameover", S_GAMEOVER);
        take(other, "other.txt", "Clear", S_CLEAR);
    }
    parseDay(1, "Day1.txt");
    parseDay(6, "Day6.txt");
    parseDay(7, "Day7.txt");
}

void Pro::setText2() {
    parseDay(2, "Day2.txt");
    parseDay(3, "Day3.txt");
    parseDay(4, "Day4.txt");
    parseDay(5, "Day5.txt");
    if (source_.clearAllText) source_.clearAllText();
    loadedFile = true;
}

int Pro::getTotalScore(int giwaku, int succeed) { return 100 - giwaku + succeed; }

int Pro::getSucceedVelue(int dayCount, int missCount) {
    // Only days 0 to 5 have a count; a negative miss count would give more than 100 %.
    if (dayCount < 0 || dayCount >= static_cast<int>(totalGiwakuCounts.size())) return 0;
    if (missCount <= 0) return 100;
    const int total = totalGiwakuCounts[static_cast<std::size_t>(dayCount)];
    if (missCount > total) return 0;
    // Integer form of 100 - floor(miss / total * 100); exact where the real one rounds.
    return 100 - (100 * missCount) / total;
}

bool Pro::checkAllScoreMax(MyFileObjectManager& fo) {
    for (int day = 1; day <= MAX_DAY_COUNT - 1; ++day) {
        auto score = fo.getClearScore(day);
        if (!score || (*score)[0] != 0 || (*score)[1] != 100) return false;
    }
    return true;
}

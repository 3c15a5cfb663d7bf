/*
 * Reads and writes game progress as members of one JSON object, and makes missing or damaged
 * tables again when they are used. A table write goes through table, which supplies the array, and
 * entry, which grows it to the index; a read ends in at, which yields null past the end. Setters
 * follow a change with a flush or report it through changedUntold, while the init functions just
 * write first-run values and leave both to their caller. Several per-day tables are indexed by the
 * stored dayCount, so setDayCount has to run before their setters.
 */
#include "scenario/MyFileObjectManager.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"
#include "scenario/Pro.hpp"
#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"

using nlohmann::json;

namespace {

// Far beyond any day, room, slot, item or bad-end index; a larger one is damage, and
// growing a table to it would bloat every later save.
constexpr int MAX_INDEX = 1024;

// Builds an array of n separate deep copies of v, so nested calls give tables whose rows can be
// changed independently. The outer parentheses matter: braces could be taken as an initializer
// list and wrap the array in another one.
json filled(std::size_t n, const json& v) { return json(json::array_t(n, v)); }

// One shared null that at can return by reference for an entry that does not exist. It is static
// because a reference to a local would dangle.
const json& nullValue() {
    static const json n;
    return n;
}

}  // namespace

// Keeps pointers into so, which must outlive this store. Setting so_ is what turns on the per-key
// saves in flushKey and setTalkLog.
MyFileObjectManager::MyFileObjectManager(MyFileObject& so, const Pro* pro)
    : so_(&so), data_(&so.data), flush_([&so] { so.flush(); }), pro_(pro) {}

// so_ stays null here, so flushKey falls back to the given flush action and changedUntold does
// nothing. The data object must outlive this store.
MyFileObjectManager::MyFileObjectManager(json& data, FlushFn flush, const Pro* pro)
    : data_(&data), flush_(std::move(flush)), pro_(pro) {}

// Writing a string key into a JSON array or number throws, so data of another type is first
// replaced by an empty object. The reference stays good while the init functions assign members.
json& MyFileObjectManager::data() {
    if (!data_->is_object()) *data_ = json::object();
    return *data_;
}

// Changes nothing, even when the data is not an object, so const callers have to cope with that
// case themselves.
const json& MyFileObjectManager::data() const { return *data_; }

// An empty flush function is allowed; changes then just stay in the data object.
void MyFileObjectManager::flush() {
    if (flush_) flush_();
}

// Use this when no other key has changed since the last save, or after changedUntold has reported
// the others. Otherwise those changes are not covered by the single-key write.
void MyFileObjectManager::flushKey(const char* key) {
    if (so_) so_->flushKey(key);
    else flush();
}

void MyFileObjectManager::changedUntold() {
    if (so_) so_->markAllChanged();
}

// Tests presence, not type: a value of the wrong type counts as present, so createdInt leaves it
// in place.
bool MyFileObjectManager::absent(const char* key) const {
    if (!data_->is_object()) return true;
    auto it = data_->find(key);
    return it == data_->end() || it->is_null();
}

// init must write an array under this same key, since the result is used as one. Getters pass true
// so that a table made by a mere read is saved; setters pass false because they flush or mark the
// change afterwards.
json& MyFileObjectManager::table(const char* key, void (MyFileObjectManager::*init)(), bool flushIfMade) {
    json& d = data();
    auto it = d.find(key);
    if (it == d.end() || !it->is_array()) {
        // A missing or null key is filled in silently; a trace is written when an existing value
        // is about to be replaced.
        if (it != d.end() && !it->is_null()) {
            pf::trace(std::string("Save key ") + key + " is not a table; restored to its first-run value");
        }
        (this->*init)();
        if (flushIfMade) flush();
        else changedUntold();
    }
    // Looked up again because init may have inserted the key, and the iterator found earlier could
    // still be the end.
    return d[key];
}

// The index is checked before arr is touched, so a rejected one changes nothing. With 6 entries
// and i = 8, nulls are added until there are 9 and the last is returned. The pointer is good until
// the same array grows again or is replaced.
json* MyFileObjectManager::entry(json& arr, int i, const char* key) {
    if (i < 0 || i > MAX_INDEX) {
        pf::trace(std::string("Save key ") + key + ": index " + std::to_string(i) + " ignored");
        return nullptr;
    }
    // Nested tables rely on this: a row that was added as null padding becomes an array the first
    // time something is written inside it.
    if (!arr.is_array()) arr = json::array();
    const auto n = static_cast<std::size_t>(i);
    // Tables made for days 0 to 5 (or 8 slots, 10 items) grow when a later index is written.
    while (arr.size() <= n) arr.push_back(nullptr);
    return &arr[n];
}

// The write and flush happen on the first read, so the getters built on this are not const and may
// cause a save.
int MyFileObjectManager::createdInt(const char* key, Init init) {
    if (absent(key)) {
        (this->*init)();
        flush();
    }
    return readInt(data(), key);
}

// An index that entry rejects drops the value, but the flush still happens, which also saves a
// table made just before.
void MyFileObjectManager::setEntry(const char* key, Init init, int i, json value) {
    json& t = table(key, init, false);
    if (json* e = entry(t, i, key)) *e = std::move(value);
    flushKey(key);
}

// Reading never grows the table: an index past its end gives null and leaves the size as it was.
const json& MyFileObjectManager::getEntry(const char* key, Init init, int i) { return at(table(key, init, true), i); }

// Because null is not an array, calls can be nested: a missing day gives null, and so does a room
// or slot looked up inside it.
const json& MyFileObjectManager::at(const json& arr, int i) {
    if (!arr.is_array() || i < 0 || static_cast<std::size_t>(i) >= arr.size()) return nullValue();
    return arr[static_cast<std::size_t>(i)];
}

// --- first run ---------------------------------------------------------------

void MyFileObjectManager::_ini() {
    // Marks everything as changed up front, since the init functions below write many keys without
    // reporting them. hadClear and op are not reset here, and the itumenLineEvent table is made at
    // its first use.
    changedUntold();
    initReset();
    initFirstClear();
    initDayCount();
    initClearChapters();
    initClearScores();
    initItemArray();
    initItemVersion();
    initLineTutorial();
    initAllItemTutorial();
    initDayEvent();
    initMultiEvent();
    initLineEvent();
    initStartingChapters();
    initIsUnreadWhite();
    initIsUnreadMem();
    initLastLineArray();
    initFirstLine();
    initReadTalk();
    initTalkLog();
    initTrueRoot();
    initTrueItem();
    initBadEnd();
    initEnding();
    json& d = data();
    d["phoneEnable"] = true;
    d["ticket"] = 0;
    d["lastWatchingTime"] = 0;
    d["gameoverCollection"] = json::array();
}

// --- flags and counters --------------------------------------------------

void MyFileObjectManager::initReset() { data()["isReset"] = true; }
void MyFileObjectManager::setIsReset(bool v) { data()["isReset"] = v; flush(); }
bool MyFileObjectManager::getIsReset() const { return readBool(data(), "isReset"); }

// Not flushed here: the value is in memory at once and reaches the save with a later flush.
void MyFileObjectManager::setHadClear(bool v) { data()["hadClear"] = v; changedUntold(); }
bool MyFileObjectManager::getHadClear() const { return readBool(data(), "hadClear"); }

void MyFileObjectManager::setOP(int v) { data()["op"] = v; flush(); }
int MyFileObjectManager::getOP() const { return readInt(data(), "op"); }

void MyFileObjectManager::initFirstClear() { data()["firstClear"] = 0; }
void MyFileObjectManager::setFirstClear(int v) { data()["firstClear"] = v; changedUntold(); }
int MyFileObjectManager::getFirstClear() const { return readInt(data(), "firstClear"); }

void MyFileObjectManager::initDayCount() { data()["dayCount"] = 0; }
void MyFileObjectManager::setDayCount(int v) { data()["dayCount"] = v; flush(); }
// May write and flush when the key is absent. The per-day accessors below call it for their index,
// so they can trigger that save too.
int MyFileObjectManager::getDayCount() { return createdInt("dayCount", &MyFileObjectManager::initDayCount); }

void MyFileObjectManager::initIsUnreadWhite() { data()["isUnreadWhite"] = 0; }
void MyFileObjectManager::setIsUnreadWhite(int v) { data()["isUnreadWhite"] = v; flush(); }
int MyFileObjectManager::getIsUnreadWhite() { return createdInt("isUnreadWhite", &MyFileObjectManager::initIsUnreadWhite); }

void MyFileObjectManager::initIsUnreadMem() { data()["isUnreadMem"] = 0; }
void MyFileObjectManager::setIsUnreadMem(int v) { data()["isUnreadMem"] = v; flush(); }
int MyFileObjectManager::getIsUnreadMem() { return createdInt("isUnreadMem", &MyFileObjectManager::initIsUnreadMem); }

void MyFileObjectManager::initLineTutorial() { data()["isLineTutorial"] = true; }
void MyFileObjectManager::finishLineTutorial() { data()["isLineTutorial"] = false; changedUntold(); }
bool MyFileObjectManager::getLineTutorial() const { return readBool(data(), "isLineTutorial"); }

void MyFileObjectManager::initAllItemTutorial() { data()["isAllItemTutorial"] = true; }
void MyFileObjectManager::finishAllItemTutorial() { data()["isAllItemTutorial"] = false; flush(); }
bool MyFileObjectManager::getAllItemTutorial() const { return readBool(data(), "isAllItemTutorial"); }

void MyFileObjectManager::initTrueRoot() { data()["trueRoot"] = 0; }
void MyFileObjectManager::setTrueRoot(int v) { data()["trueRoot"] = v; flush(); }
int MyFileObjectManager::getTrueRoot() const { return readInt(data(), "trueRoot"); }

void MyFileObjectManager::initTrueItem() { data()["trueItem"] = 0; }
void MyFileObjectManager::setTrueItem(int itemNo) { data()["trueItem"] = itemNo; changedUntold(); }
int MyFileObjectManager::getTrueItem() { return createdInt("trueItem", &MyFileObjectManager::initTrueItem); }

void MyFileObjectManager::initEnding() { data()["ending"] = 0; }
void MyFileObjectManager::setEnding(int endNo) {
    // endNo is used as a bit mask and merged, so endings recorded earlier are kept: a stored 1
    // combined with 4 gives 5.
    data()["ending"] = readInt(data(), "ending") | endNo;
    flush();
}
// True when at least one bit of endNo is stored; an endNo of 0 is therefore false.
bool MyFileObjectManager::getEnding(int endNo) const { return (readInt(data(), "ending") & endNo) != 0; }

// --- per-day tables ------------------------------------------------------

void MyFileObjectManager::initClearChapters() { data()["clearChapters"] = filled(6, false); }
void MyFileObjectManager::setClearChapter(int day, bool v) {
    setEntry("clearChapters", &MyFileObjectManager::initClearChapters, day, v);
}
bool MyFileObjectManager::getClearChapter(int day) {
    return asBool(getEntry("clearChapters", &MyFileObjectManager::initClearChapters, day));
}

void MyFileObjectManager::initClearScores() {
    // Null means the day has no score yet, which getClearScore reports as nullopt. Day 0 starts
    // with a real pair, [0, 0].
    json t = filled(6, nullptr);
    t[0] = json::array({0, 0});
    data()["clearScores"] = std::move(t);
}

// The stored pair holds the rate worked out from missCount, not the count itself, so old and new
// totals are computed from the same kind of values.
void MyFileObjectManager::setClearScore(int day, int giwaku, int missCount) {
    json& t = table("clearScores", &MyFileObjectManager::initClearScores, false);
    const int rate = Pro::getSucceedVelue(day, missCount);
    if (json* e = entry(t, day, "clearScores")) {
        // Guards the reads of (*e)[0] and (*e)[1] below: a null or short entry counts as no score,
        // and any result then replaces it. On an equal total the older pair stays.
        const bool stored = e->is_array() && e->size() >= 2;
        if (!stored ||
            Pro::getTotalScore(giwaku, rate) > Pro::getTotalScore(asInt((*e)[0]), asInt((*e)[1]))) {
            *e = json::array({giwaku, rate});
        }
    }
    flush();
}

std::optional<std::array<int, 2>> MyFileObjectManager::getClearScore(int day) {
    const json& e = at(table("clearScores", &MyFileObjectManager::initClearScores, true), day);
    // Covers days not yet scored, days past the table and damaged pairs alike, so callers need one
    // check.
    if (!e.is_array() || e.size() < 2) return std::nullopt;
    return std::array<int, 2>{asInt(e[0]), asInt(e[1])};
}

// Days start at event 1, not 0, unlike the line event tables. addMultiEvent compares against this
// value.
void MyFileObjectManager::initDayEvent() { data()["dayEvent"] = filled(6, 1); }
void MyFileObjectManager::setDayEvent(int v) { setEntry("dayEvent", &MyFileObjectManager::initDayEvent, getDayCount(), v); }
int MyFileObjectManager::getDayEvent() { return getDayEvent(getDayCount()); }
int MyFileObjectManager::getDayEvent(int day) { return asInt(getEntry("dayEvent", &MyFileObjectManager::initDayEvent, day)); }

void MyFileObjectManager::initLineEvent() { data()["lineEvent"] = filled(6, 0); }
void MyFileObjectManager::setLineEvent(int v) { setEntry("lineEvent", &MyFileObjectManager::initLineEvent, getDayCount(), v); }
int MyFileObjectManager::getLineEvent() { return asInt(getEntry("lineEvent", &MyFileObjectManager::initLineEvent, getDayCount())); }

// Same layout as lineEvent but a separate key; since _ini does not make it, the first get or set
// does, through table.
void MyFileObjectManager::initItumenLineEvent() { data()["itumenLineEvent"] = filled(6, 0); }
void MyFileObjectManager::setItumenLineEvent(int v) { setEntry("itumenLineEvent", &MyFileObjectManager::initItumenLineEvent, getDayCount(), v); }
int MyFileObjectManager::getItumenLineEvent() { return asInt(getEntry("itumenLineEvent", &MyFileObjectManager::initItumenLineEvent, getDayCount())); }

void MyFileObjectManager::initStartingChapters() { data()["startingChapters"] = filled(6, 0); }
void MyFileObjectManager::setStartingChapter(int day, int v) {
    setEntry("startingChapters", &MyFileObjectManager::initStartingChapters, day, v);
}
int MyFileObjectManager::getStartingChapter(int day) {
    return asInt(getEntry("startingChapters", &MyFileObjectManager::initStartingChapters, day));
}
void MyFileObjectManager::resetStartingChapter() {
    json& t = table("startingChapters", &MyFileObjectManager::initStartingChapters, false);
    // Moves a 2 down to 1 and clears the rest: [1, 2, 0] becomes [0, 1, 0]. Running it twice
    // therefore clears that day as well.
    for (auto& e : t) e = asInt(e) == 2 ? 1 : 0;
    changedUntold();
}

// Entries are true until finishFirstLine turns the current day's one false.
void MyFileObjectManager::initFirstLine() { data()["firstLines"] = filled(6, true); }
void MyFileObjectManager::finishFirstLine() {
    setEntry("firstLines", &MyFileObjectManager::initFirstLine, getDayCount(), false);
}
bool MyFileObjectManager::isFirstLine() {
    return asBool(getEntry("firstLines", &MyFileObjectManager::initFirstLine, getDayCount()));
}

void MyFileObjectManager::initBadEnd() { data()["badends"] = filled(16, false); }
void MyFileObjectManager::setBadEnd(int badendNo, bool v) {
    // The final meeting's bad ends lie past the 16 entries; the table grows for them.
    setEntry("badends", &MyFileObjectManager::initBadEnd, badendNo, v);
}
bool MyFileObjectManager::getBadEnd(int badendNo) {
    return asBool(getEntry("badends", &MyFileObjectManager::initBadEnd, badendNo));
}

// --- multi-part story event ----------------------------------------------

void MyFileObjectManager::initMultiEvent() { data()["multiEvent"] = 0; }
int MyFileObjectManager::getMultiEvent() const { return readInt(data(), "multiEvent"); }

bool MyFileObjectManager::addMultiEvent(int nextNo, int addNo, int goalNo) {
    // The parts collected so far are bits. With goalNo 7 and parts 3, adding 4 gives 7, so the
    // day's event moves to nextNo; with parts 1, adding 2 just stores 3.
    const int parts = readInt(data(), "multiEvent");
    if ((parts & addNo) != 0) return false;
    // Once the goal is reached the bits go back to 0, so the part check alone would let the event
    // be collected again. This check also keeps the day's event from moving backwards.
    if (nextNo <= getDayEvent()) return false;
    const int value = parts | addNo;
    // Compares under the mask, so bits outside goalNo do not stop the goal from being met.
    if ((value & goalNo) == goalNo) {
        setDayEvent(nextNo);
        data()["multiEvent"] = 0;
    } else {
        data()["multiEvent"] = value;
    }
    flush();
    // True means a new part was counted, not that the goal was reached.
    return true;
}

// --- chat lines, read talks, talk log ------------------------------------

void MyFileObjectManager::initLastLineArray() { data()["lastLineArray"] = json::array(); }
void MyFileObjectManager::setLastLineArray(const json& v) {
    // Anything but an array is stored as an empty one, so the getter finds a valid table and does
    // not report damage.
    data()["lastLineArray"] = v.is_array() ? v : json::array();
    changedUntold();
}
const json& MyFileObjectManager::getLastLineArray() {
    return table("lastLineArray", &MyFileObjectManager::initLastLineArray, true);
}

void MyFileObjectManager::initReadTalk() { data()["readTalk"] = filled(8, json::array()); }
void MyFileObjectManager::setReadTalk(int day, int v) {
    json& t = table("readTalk", &MyFileObjectManager::initReadTalk, false);
    json* e = entry(t, day, "readTalk");
    if (!e) return;
    // A day added as null padding has no list yet; it gets one before the search and the append.
    if (!e->is_array()) *e = json::array();
    // Each number is kept once per day. A talk already read returns here, without growing the list
    // or flushing.
    for (const auto& n : *e) {
        if (n.is_number() && asInt(n) == v) return;
    }
    e->push_back(v);
    flushKey("readTalk");
}
bool MyFileObjectManager::getReadTalk(int day, int v) {
    const json& e = at(table("readTalk", &MyFileObjectManager::initReadTalk, true), day);
    if (!e.is_array()) return false;
    // The type test comes first, so non-numeric entries in a damaged list are passed over and
    // cannot match.
    return std::any_of(e.begin(), e.end(), [v](const json& n) { return n.is_number() && asInt(n) == v; });
}

void MyFileObjectManager::initTalkLog() { data()["talkLog"] = json::array(); }
// Appends [name, body] and keeps the newest TALK_LOG_MAX lines in order.
void MyFileObjectManager::setTalkLog(const std::string& name, const std::string& body) {
    json& t = table("talkLog", &MyFileObjectManager::initTalkLog, false);
    t.push_back(json::array({name, body}));
    std::size_t dropped = 0;
    if (t.size() > static_cast<std::size_t>(TALK_LOG_MAX)) {
        dropped = t.size() - TALK_LOG_MAX;
        // Swapped to the back and cut there: cheaper than moving every line up by assignment.
        auto& lines = t.get_ref<json::array_t&>();
        // With 51 lines dropped is 1: the oldest line goes to index 50, the others move down one
        // place, and the resize cuts it off. A longer loaded log is trimmed in one pass the same
        // way.
        std::rotate(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(dropped), lines.end());
        lines.resize(static_cast<std::size_t>(TALK_LOG_MAX));
    }
    // The log only moves on: its write encodes the new line, not the whole log.
    if (so_) so_->flushAppended("talkLog", dropped);
    else flush();
}
// The reference is to the live table, so the next setTalkLog changes what the caller sees; copy it
// to keep a snapshot.
const json& MyFileObjectManager::getTalkLog() {
    return table("talkLog", &MyFileObjectManager::initTalkLog, true);
}

// --- items ---------------------------------------------------------------

void MyFileObjectManager::initItemArray1() {
    // Indexed by day, room and slot: 8 days of 19 rooms with 8 slots, where 0 means nothing was
    // taken there.
    data()["itemArray"] = filled(8, filled(19, filled(8, 0)));
}

void MyFileObjectManager::initItemArray2() {
    // Indexed by day and item number, without the room; null means not got. A few items are held
    // from the start, for example [7][2] with 1 + 2 + 8 = 11.
    json t = filled(8, filled(10, nullptr));
    t[1][1] = ITEM_GOT;
    t[7][1] = ITEM_GOT | ITEM_TAKEN_OUT | ITEM_NEW;
    t[7][2] = ITEM_GOT | ITEM_TAKEN_OUT | ITEM_VERSIONED;
    t[7][3] = ITEM_GOT | ITEM_TAKEN_OUT | ITEM_NEW;
    data()["itemArray2"] = std::move(t);
}

void MyFileObjectManager::initItemArray() {
    // Resets both tables together, which discards the items got so far; ensureItemTables calls the
    // two halves separately to avoid that.
    initItemArray1();
    initItemArray2();
}

bool MyFileObjectManager::ensureItemTables() {
    // Only the missing table is made: recreating both would throw away every item got.
    bool made = false;
    // Runs for one key at a time, so damage to one table leaves the other one's contents alone.
    auto check = [&](const char* key, void (MyFileObjectManager::*init)()) {
        json& d = data();
        auto it = d.find(key);
        if (it != d.end() && it->is_array()) return;
        if (it != d.end() && !it->is_null()) {
            pf::trace(std::string("Save key ") + key + " is not a table; restored to its first-run value");
        }
        (this->*init)();
        made = true;
    };
    check("itemArray", &MyFileObjectManager::initItemArray1);
    check("itemArray2", &MyFileObjectManager::initItemArray2);
    // Reports the new table but does not flush. The result lets getItem save at once, while the
    // other callers leave it to a later flush.
    if (made) changedUntold();
    return made;
}

// Records one item in two places: by room and slot in itemArray, and by item number in itemArray2.
// Nothing is flushed, so the caller must see to that after its last change.
void MyFileObjectManager::setItem(int day, int roomNo, int itemNo, int itemNo2, int value) {
    ensureItemTables();
    changedUntold();
    json& d = data();
    // Every level is checked by entry, so a bad day, room or slot skips this table without
    // stopping the write to the other one.
    if (json* dayRooms = entry(d["itemArray"], day, "itemArray")) {
        if (json* room = entry(*dayRooms, roomNo, "itemArray")) {
            // Hotspots 8 and 9 lie past the 8 slots made at first run; the room's row grows.
            if (json* slot = entry(*room, itemNo, "itemArray")) *slot = value;
        }
    }
    if (json* dayItems = entry(d["itemArray2"], day, "itemArray2")) {
        // Replaces the old bits, so value must carry each flag that should stay, such as
        // ITEM_VERSIONED. A value of 3 is stored as 7.
        if (json* bits = entry(*dayItems, itemNo2, "itemArray2")) *bits = value | ITEM_NEW;
    }
}

int MyFileObjectManager::getItem(int day, int roomNo, int itemNo) {
    if (ensureItemTables()) flush();
    // A missing day, room or slot passes down as null through the nested calls instead of
    // throwing.
    return asInt(at(at(at(data()["itemArray"], day), roomNo), itemNo));
}

int MyFileObjectManager::getItemInAll(int day, int itemNo) {
    ensureItemTables();
    // Returns the raw bits, so test for non-zero or mask a flag; comparing with ITEM_GOT fails
    // once another bit is set.
    return asInt(at(at(data()["itemArray2"], day), itemNo));
}

void MyFileObjectManager::setNewItem(int day, int itemNo, bool value) {
    ensureItemTables();
    changedUntold();
    if (json* dayItems = entry(data()["itemArray2"], day, "itemArray2")) {
        if (json* bits = entry(*dayItems, itemNo, "itemArray2")) {
            const int b = asInt(*bits);
            *bits = value ? (b | ITEM_NEW) : (b & ~ITEM_NEW);
        }
    }
}

bool MyFileObjectManager::isItemVersion(int day, int itemNo) const {
    // Being const, this cannot make missing tables, so it checks the data and the key itself and
    // answers false when either is unusable.
    const json& d = data();
    if (!d.is_object()) return false;
    auto it = d.find("itemArray2");
    if (it == d.end()) return false;
    return (asInt(at(at(*it, day), itemNo)) & ITEM_VERSIONED) != 0;
}

void MyFileObjectManager::initItemVersion() { data()["itemVersion"] = filled(8, json::object()); }

// Versions are stored per day in an object keyed by the item number as text, for example {"2": 1},
// so items without versions take no space.
void MyFileObjectManager::setItemVersion(int day, int itemNo, int version) {
    json& t = table("itemVersion", &MyFileObjectManager::initItemVersion, false);
    if (json* e = entry(t, day, "itemVersion")) {
        if (!e->is_object()) *e = json::object();
        (*e)[std::to_string(itemNo)] = version;
    }
    flush();
}

int MyFileObjectManager::getItemVersion(int day, int itemNo) {
    // Making the table here is marked as a change but not flushed, unlike in most other getters.
    const json& e = at(table("itemVersion", &MyFileObjectManager::initItemVersion, false), day);
    return readInt(e, std::to_string(itemNo).c_str());
}

// --- chapter restart -----------------------------------------------------

void MyFileObjectManager::restartDay(int dayCount) {
    // Clears the item tables first and then marks the earlier days' items, so nothing got on the
    // chosen day or later survives except the first-run items. Without pro_ the marking is
    // skipped, but the day is still restarted.
    changedUntold();
    initItemArray();
    if (pro_ == nullptr && dayCount > 1) {
        pf::trace("restartDay: no item lists; earlier days' items left unmarked");
    }
    for (int i = 1; pro_ != nullptr && i <= dayCount - 1; ++i) {
        const auto& items = pro_->itemDetail;
        // Restarting day 3 handles days 1 and 2. The loop ends when itemDetail has no more days,
        // whereas a day whose entry is not a list is just skipped.
        if (!items.is_array() || static_cast<std::size_t>(i) >= items.size()) break;
        const auto& list = items[static_cast<std::size_t>(i)];
        if (!list.is_array()) continue;
        // Starts at 1, so element 0 of a day's list is not marked as an item.
        for (std::size_t j = 1; j < list.size() && j <= MAX_INDEX; ++j) {
            // Got and taken out of its room, and not new.
            int bits = ITEM_GOT | ITEM_TAKEN_OUT;
            // A list element that is itself an array marks an item with versions: version 1 is
            // recorded and its bits become 11 instead of 3.
            if (list[j].is_array()) {
                setItemVersion(i, static_cast<int>(j), 1);
                bits |= ITEM_VERSIONED;
            }
            if (json* dayItems = entry(data()["itemArray2"], i, "itemArray2")) {
                if (json* e = entry(*dayItems, static_cast<int>(j), "itemArray2")) *e = bits;
            }
        }
    }
    // From here the story state is reset. Cleared chapters, scores, bad ends, endings and read
    // talks are not touched, so those records survive a restart.
    setDayCount(dayCount);
    setStartingChapter(dayCount, 1);
    initDayEvent();
    initLineEvent();
    setIsUnreadMem(0);
    setIsUnreadWhite(0);
    initTalkLog();
    initLastLineArray();
    initFirstLine();
    initMultiEvent();
    initTrueRoot();
    initTrueItem();
}

#pragma once
// The game-progress store: every story, item, chapter, score, chat, ending and tutorial
// value is a key of the save object's data, read and written only through here. No cache:
// a key written straight into the save object is seen at once.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "system/MyFileObject.hpp"

class Pro;

class MyFileObjectManager {
public:
    using FlushFn = std::function<void()>;

    // Over the app's save object. pro gives the item lists for restartDay; it may be set
    // later, since the store is made before the game-data holder.
    explicit MyFileObjectManager(MyFileObject& so, const Pro* pro = nullptr);
    // Over any data object and a flush action (tests use a plain object and a counter).
    MyFileObjectManager(nlohmann::json& data, FlushFn flush, const Pro* pro = nullptr);

    void setPro(const Pro* pro) { pro_ = pro; }

    static constexpr int TALK_LOG_MAX = 50;

    // Bits of an item's entry in itemArray2; any non-zero value means got.
    static constexpr int ITEM_GOT = 1;        // its picture stays in the room
    static constexpr int ITEM_TAKEN_OUT = 2;  // its picture is taken out of the room
    static constexpr int ITEM_NEW = 4;        // not yet looked at in the record view
    static constexpr int ITEM_VERSIONED = 8;  // itemVersion says which version is held

    // First-run values of every progress key; the caller flushes.
    void _ini();

    void initReset();
    void setIsReset(bool value);
    bool getIsReset() const;

    void setHadClear(bool value);
    bool getHadClear() const;

    void setOP(int value);
    int getOP() const;

    void initFirstClear();
    void setFirstClear(int value);
    int getFirstClear() const;

    void initDayCount();
    void setDayCount(int value);
    int getDayCount();

    void initClearChapters();
    void setClearChapter(int dayCount, bool value);
    bool getClearChapter(int dayCount);

    void initClearScores();
    // Keeps the day's best pair [final suspicion, success rate]: replaced only when the new
    // total is strictly higher.
    void setClearScore(int dayCount, int giwaku, int missCount);
    std::optional<std::array<int, 2>> getClearScore(int dayCount);

    void initItemArray();
    void setItem(int dayCount, int roomNo, int itemNo, int itemNo2, int value);
    int getItem(int dayCount, int roomNo, int itemNo);
    int getItemInAll(int dayCount, int itemNo);
    void setNewItem(int dayCount, int itemNo, bool value);
    bool isItemVersion(int dayCount, int itemNo) const;

    void initItemVersion();
    void setItemVersion(int dayCount, int itemNo, int itemVersion);
    int getItemVersion(int dayCount, int itemNo);

    // Chapter select: earlier days' items all got, the chosen day started afresh.
    void restartDay(int dayCount);

    void initLineTutorial();
    void finishLineTutorial();
    bool getLineTutorial() const;

    void initAllItemTutorial();
    void finishAllItemTutorial();
    bool getAllItemTutorial() const;

    void initDayEvent();
    void setDayEvent(int value);
    int getDayEvent();
    int getDayEvent(int day);

    void initMultiEvent();
    bool addMultiEvent(int nextNo, int addNo, int goalNo);
    int getMultiEvent() const;

    void initLineEvent();
    void setLineEvent(int value);
    int getLineEvent();

    void initItumenLineEvent();
    void setItumenLineEvent(int value);
    int getItumenLineEvent();

    void initStartingChapters();
    void setStartingChapter(int dayCount, int value);
    int getStartingChapter(int dayCount);
    void resetStartingChapter();

    void initIsUnreadWhite();
    void setIsUnreadWhite(int value);
    int getIsUnreadWhite();

    void initIsUnreadMem();
    void setIsUnreadMem(int value);
    int getIsUnreadMem();

    void initLastLineArray();
    void setLastLineArray(const nlohmann::json& value);
    const nlohmann::json& getLastLineArray();

    void initFirstLine();
    void finishFirstLine();
    bool isFirstLine();

    void initReadTalk();
    void setReadTalk(int dayCount, int value);
    bool getReadTalk(int dayCount, int value);

    void initTalkLog();
    void setTalkLog(const std::string& nameString, const std::string& bodyString);
    const nlohmann::json& getTalkLog();

    void initTrueRoot();
    void setTrueRoot(int value);
    int getTrueRoot() const;

    void initTrueItem();
    void setTrueItem(int itemNo);
    int getTrueItem();

    void initBadEnd();
    void setBadEnd(int badendNo, bool value);
    bool getBadEnd(int badendNo);

    void initEnding();
    void setEnding(int endNo);
    bool getEnding(int endNo) const;

private:
    using Init = void (MyFileObjectManager::*)();

    nlohmann::json& data();
    const nlohmann::json& data() const;
    void flush();
    // A flush after a change to key's value alone (the save encodes only that member again).
    void flushKey(const char* key);
    // A change that no flush follows at once: the next save encodes everything.
    void changedUntold();
    // True when the key is missing or null.
    bool absent(const char* key) const;
    // The array under key, recreated by init when it is missing or not an array.
    nlohmann::json& table(const char* key, Init init, bool flushIfMade);
    // An integer key that a getter creates: absent, it gets its first-run value and a flush.
    int createdInt(const char* key, Init init);
    // Entry i of a table (a day, a bad end): set makes a missing table without flushing and
    // then flushes once; get makes a missing table and flushes.
    void setEntry(const char* key, Init init, int i, nlohmann::json value);
    const nlohmann::json& getEntry(const char* key, Init init, int i);
    // Entry i of a table for writing, growing it (null-padded) when i is past its end;
    // nullptr (with a trace) for an index no table can have.
    static nlohmann::json* entry(nlohmann::json& arr, int i, const char* key);
    // Entry i for reading; null when past the end or arr is no array.
    static const nlohmann::json& at(const nlohmann::json& arr, int i);
    // Creates whichever item table is missing; says whether one was made.
    bool ensureItemTables();
    void initItemArray1();
    void initItemArray2();

    MyFileObject* so_ = nullptr;
    nlohmann::json* data_;
    FlushFn flush_;
    const Pro* pro_;
};

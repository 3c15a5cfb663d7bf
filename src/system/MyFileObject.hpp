#pragma once
// The save-file library: one live data object per name, a primary file written on every
// flush without blocking the frame, two alternating backups written 30 s after a flush, and
// recovery from the newest readable backup when the primary cannot be read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/io/storage.hpp"
#include "system/SaveValue.hpp"

#include "platform/display/events.hpp"

namespace pf {
class Clock;
class Runtime;
}  // namespace pf

class MyFileObject {
    // Keeps the constructor for the library itself.
    struct Token {
        explicit Token() = default;
    };

public:
    // Phases of the primary write and of the backup (only the backup waits in STANDBY).
    enum SavePhase : int { IDLE = 0, SAVING = 1, COMPLETE = 2, STANDBY = 3 };
    static constexpr int RESERVE_SPAN_SECOND = 30;
    static constexpr const char* VERSION = "1.0.2";
    // No save of this game comes near this; anything larger is damage, not data.
    static constexpr std::size_t MAX_FILE_BYTES = 8u * 1024u * 1024u;

    // Load status of a file.
    static constexpr int FILE_MISSING = 0;
    static constexpr int FILE_LOADED = 1;
    static constexpr int FILE_UNREADABLE = 2;
    // Index of a file in loadStatus().
    enum FileIndex { PRIMARY = 0, SECOND = 1, RESERVE_1 = 2, RESERVE_2 = 3 };

    // What an instance works with; all three must outlive it. With enterFrame the instance
    // steps itself on every ENTER_FRAME broadcast; without it the owner calls play_loop() (tests).
    struct Services {
        pf::Storage* storage = nullptr;
        pf::Clock* clock = nullptr;
        pf::KeyValueStores* keyValueStores = nullptr;
        bool enterFrame = true;
    };

    // The instances over one set of services, by name. Each runtime keeps one, which ends
    // with it, so no instance outlives the storage it writes; tests make their own over fakes
    // and reopen from the same files by making a new one.
    class Registry {
    public:
        explicit Registry(const Services& services);
        // The runtime's storage, clock and key-value stores; instances step on the frame event.
        explicit Registry(pf::Runtime& runtime);
        ~Registry();
        Registry(const Registry&) = delete;
        Registry& operator=(const Registry&) = delete;
        // The one instance of a name, opened on first use.
        MyFileObject* getLocal(const std::string& name);

    private:
        Services services_;
        std::map<std::string, std::unique_ptr<MyFileObject>> objects_;
    };

    // The one instance of a name in the registry of that runtime, opened on first use.
    static MyFileObject* getLocal(const std::string& name, pf::Runtime& runtime);

    MyFileObject(Token, std::string name, const Services& services);
    ~MyFileObject();
    MyFileObject(const MyFileObject&) = delete;
    MyFileObject& operator=(const MyFileObject&) = delete;

    // The live save data, always a plain object. Change keys, then flush(): a flush without a
    // key compares every member with the value of its last encoding and encodes the changed.
    nlohmann::json data = nlohmann::json::object();

    // True when a primary write started now; false when one was under way (one more is queued).
    // The write takes the data as this frame ends (endFrame), so any number of flushes in one
    // frame encode and write the save once; a flush during an earlier frame's write queues one.
    bool flush();
    // As flush(), telling that only the value under key changed since the last flush (or was
    // removed): the write encodes that member again and reuses the others' bytes.
    bool flushKey(const std::string& key);
    // As flushKey, for an array under key that only lost `dropped` elements at its front and
    // gained elements at its end since the last flush (a log): the write encodes the new
    // elements only.
    bool flushAppended(const std::string& key, std::size_t dropped);
    // Some values changed in ways the next flush cannot tell; that write compares every member
    // not told of with the value its kept bytes were made of and encodes the ones that differ.
    void markAllChanged() { allChanged_ = true; }
    // The frame's end (subscribed to EXIT_FRAME with a frame source): the write this frame
    // asked for encodes the data and goes to the storage.
    void endFrame();
    // For exit and suspend: waits for the write under way, then writes the data of this
    // moment synchronously, so nothing just saved is lost when the process stops or sleeps.
    void flushNow();
    // The per-frame step (subscribed to ENTER_FRAME when a frame source is given). Stepped by
    // hand, it first sends the write asked for since the last step (there is no frame end).
    void play_loop();

    // Diagnostics.
    const std::string& name() const { return name_; }
    int loadStatus(int file) const { return loadStatus_.at(static_cast<std::size_t>(file)); }
    int writePhase() const { return phase_; }
    bool queued() const { return queue_ != 0; }
    int backupStatus() const { return backupStatus_; }
    int backupTarget() const { return backupTarget_; }
    double backupTimerStart() const { return backupStart_; }
    const std::string& statusText() const { return statusText_; }

    std::string primaryFile() const { return name_ + "_prim"; }
    std::string secondFile() const { return name_ + "_seco"; }
    std::string reserveFile(int n) const { return name_ + "_reserve" + std::to_string(n); }

private:
    // The answer and queueing of a flush.
    bool requestWrite();
    // The primary write's bytes for the data of this moment.
    void encodeData(pf::Bytes& out);
    void open();
    void importOldStore();
    // A flush starts the quiet spell after which the other reserve file is written.
    void armBackup();
    void startBackup();
    void primaryWritten(pf::WriteStatus status);
    void backupWritten(pf::WriteStatus status);

    std::string name_;
    pf::Storage* storage_ = nullptr;
    pf::Clock* clock_ = nullptr;
    pf::KeyValueStores* kv_ = nullptr;
    // Own dispatcher: ENTER_FRAME is broadcast to every subscriber, and this outlives no stage.
    pf::EventDispatcher frame_;
    std::array<int, 4> loadStatus_{};
    SavePhase phase_ = IDLE;
    int queue_ = 0;
    // A write asked for this frame whose data is taken at the frame's end.
    bool frameWrite_ = false;
    bool frameEvents_ = false;
    SavePhase backupStatus_ = IDLE;
    int backupTarget_ = 0;
    double backupStart_ = 0;
    int failedWrites_ = 0;
    // An array member told as appended to, kept as its elements' bytes one after another.
    struct Elements {
        pf::Bytes bytes;                 // live from `begin`
        std::size_t begin = 0;
        std::deque<std::size_t> sizes;   // of each live element, first to last
        void drop(std::size_t count);
        void append(const nlohmann::json& element);
    };
    struct Member {
        std::string key;
        std::size_t at = 0, size = 0;  // the whole member's bytes in last_
        std::unique_ptr<Elements> elements;
        // The value the bytes were made of, to tell an unchanged member after an untold change.
        nlohmann::json value;
        // Told since the last encoding: changed, or appended to with this many dropped.
        bool told = false;
        const std::size_t* appended = nullptr;
    };
    // The last encoding, its members in key order with where each one lies in it, and what
    // changed since. Unchanged members are copied from it in runs: a frame's encoding reads
    // two blocks one after the other, not one block per member.
    pf::Bytes last_;
    std::vector<Member> members_;
    std::set<std::string, std::less<>> changedKeys_;
    // Arrays told as appended to: key, elements dropped from the front since.
    std::vector<std::pair<std::string, std::size_t>> appended_;
    bool allChanged_ = true;
    std::string statusText_;
    // Completions of writes may arrive after the instance is gone (with its registry).
    std::shared_ptr<MyFileObject*> self_;
};

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/storage.hpp"
#include "support/harness/harness.hpp"
#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A save object over a real storage folder, with the frame loop stepped by hand.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() /
               ("velmora_save_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        storage_ = pf::makeFolderStorage(dir_, queue_);
        kv_ = pf::makeMemoryKeyValueStores();
        services_ = {storage_.get(), &clock_, kv_.get(), false};
    }
    void TearDown() override {
        close();
        storage_->waitForWrites();
        queue_.drain();
        fs::remove_all(dir_);
    }

    // Opens the save as a launch does: a new registry over the same files.
    MyFileObject* open() {
        close();
        registry_ = std::make_unique<MyFileObject::Registry>(services_);
        so_ = registry_->getLocal("vexa");
        return so_;
    }
    // The app ends: its instances go, their files stay.
    void close() {
        registry_.reset();
        so_ = nullptr;
    }
    // One tick: the frame before ends (its write goes out), completions of finished writes
    // arrive, time moves, the frame handler runs.
    void frame(double ms = 1000.0 / 24) {
        so_->endFrame();
        storage_->waitForWrites();
        queue_.drain();
        clock_.advance(ms);
        so_->play_loop();
    }
    // A frame whose write lands at once; the file holds byte for byte what encoding all the
    // data gives.
    void writeWholeFrame() {
        so_->endFrame();
        storage_->waitForWrites();
        queue_.drain();
        so_->play_loop();
        storage_->waitForWrites();
        EXPECT_EQ(storage_->read("vexa_prim").bytes, pf::encodeValue(so_->data));
    }
    void put(const std::string& name, const json& v) { putRaw(name, pf::encodeValue(v)); }
    void putRaw(const std::string& name, const pf::Bytes& b) {
        ASSERT_EQ(storage_->writeNow(name, b), pf::WriteStatus::Ok);
    }
    std::optional<json> fileValue(const std::string& name) {
        storage_->waitForWrites();
        auto r = storage_->read(name);
        if (r.status != pf::ReadStatus::Ok) return std::nullopt;
        json v;
        if (pf::decodeValue(r.bytes, v) != pf::DecodeStatus::Ok) return std::nullopt;
        return v;
    }

    fs::path dir_;
    pf::MainQueue queue_;
    std::unique_ptr<pf::FolderStorage> storage_;
    std::unique_ptr<pf::KeyValueStores> kv_;
    pf::VirtualClock clock_;
    pf::TraceCapture traces_;
    MyFileObject::Services services_;
    std::unique_ptr<MyFileObject::Registry> registry_;
    MyFileObject* so_ = nullptr;
};

enum class F { Missing, Good, Cut, Damaged, NotObject };

struct RecoveryCase {
    const char* label;
    F prim, seco, res1, res2;
    std::int64_t mtime1, mtime2;
    int expectFrom;  // marker of the file the data came from; 0: empty
    std::array<int, 4> statuses;
    int target;
    const char* status;
    const char* nextBackup;
};

// Markers: prim 1, seco 2, reserve1 3, reserve2 4.
const RecoveryCase kRecovery[] = {
    {"new install", F::Missing, F::Missing, F::Missing, F::Missing, 0, 0, 0, {0, 0, 0, 0}, 0,
     "データが存在しません", "vexa_reserve1"},
    {"both backups, second newer", F::Cut, F::Good, F::Good, F::Good, 1000, 2000, 4, {2, 1, 1, 1}, 2,
     "リザーブから復旧しました", "vexa_reserve1"},
    {"both backups, first newer", F::Damaged, F::Missing, F::Good, F::Good, 3000, 2000, 3, {2, 0, 1, 1}, 1,
     "リザーブから復旧しました", "vexa_reserve2"},
    {"both backups, equal times", F::Cut, F::Missing, F::Good, F::Good, 2000, 2000, 3, {2, 0, 1, 1}, 1,
     "リザーブから復旧しました", "vexa_reserve2"},
    {"only the first backup", F::Damaged, F::Missing, F::Good, F::Cut, 1000, 2000, 3, {2, 0, 1, 2}, 1,
     "リザーブから復旧しました", "vexa_reserve2"},
    {"only the second backup", F::Cut, F::Missing, F::Damaged, F::Good, 1000, 2000, 4, {2, 0, 2, 1}, 2,
     "リザーブから復旧しました", "vexa_reserve1"},
    {"only the second file", F::Cut, F::Good, F::Cut, F::Damaged, 1000, 2000, 2, {2, 1, 2, 2}, 2,
     "リザーブから復旧しました", "vexa_reserve1"},
    {"nothing readable", F::Damaged, F::Cut, F::Cut, F::Missing, 1000, 0, 0, {2, 2, 2, 0}, 0,
     "データが存在しません", "vexa_reserve1"},
    {"primary older than a backup wins", F::Good, F::Missing, F::Good, F::Missing, 9'000'000'000'000, 0, 1,
     {1, 0, 1, 0}, 1, "", "vexa_reserve2"},
    {"primary not an object", F::NotObject, F::Missing, F::Good, F::Missing, 1000, 0, 3, {2, 0, 1, 0}, 1,
     "リザーブから復旧しました", "vexa_reserve2"},
    {"backup not an object", F::Cut, F::Missing, F::Good, F::NotObject, 1000, 2000, 3, {2, 0, 1, 2}, 1,
     "リザーブから復旧しました", "vexa_reserve2"},
};

// "both backups, second newer" -> "BothBackupsSecondNewer"
std::string caseName(const char* label) {
    std::string out;
    bool up = true;
    for (const char* c = label; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            up = false;
        } else {
            up = true;
        }
    }
    return out;
}

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.label; }

class RecoveryTest : public SaveFileTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, OpeningRecoversFromTheRightFileAndNextBackupGoesToTheOther) {
    const RecoveryCase& c = GetParam();
    const char* names[] = {"vexa_prim", "vexa_seco", "vexa_reserve1", "vexa_reserve2"};
    F kinds[] = {c.prim, c.seco, c.res1, c.res2};
    for (int i = 0; i < 4; ++i) {
        json good = {{"from", i + 1}, {"list", json::array({1, json::array({2, 3})})}};
        pf::Bytes full = pf::encodeValue(good);
        switch (kinds[i]) {
            case F::Missing: break;
            case F::Good: put(names[i], good); break;
            case F::Cut: putRaw(names[i], pf::Bytes(full.begin(), full.begin() + full.size() / 2)); break;
            case F::Damaged: putRaw(names[i], pf::Bytes{0xff, 0xfe, 0x1c, 0x00}); break;
            case F::NotObject: put(names[i], json::array({1, 2})); break;
        }
    }
    if (c.res1 != F::Missing) storage_->setModificationTime("vexa_reserve1", c.mtime1);
    if (c.res2 != F::Missing) storage_->setModificationTime("vexa_reserve2", c.mtime2);

    open();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(so_->loadStatus(i), c.statuses[i]) << names[i];
    EXPECT_EQ(so_->backupTarget(), c.target);
    EXPECT_EQ(so_->statusText(), c.status);
    ASSERT_TRUE(so_->data.is_object());
    if (c.expectFrom == 0) {
        EXPECT_TRUE(so_->data.empty());
    } else {
        EXPECT_EQ(readInt(so_->data, "from"), c.expectFrom);
        EXPECT_EQ(so_->data["list"], json::array({1, json::array({2, 3})}));
    }

    // The first backup after opening never overwrites the file just recovered from.
    so_->data["after"] = 1;
    ASSERT_TRUE(so_->flush());
    frame(MyFileObject::RESERVE_SPAN_SECOND * 1000.0);
    frame();
    auto written = fileValue(c.nextBackup);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(readInt(*written, "after"), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, RecoveryTest, ::testing::ValuesIn(kRecovery),
                         [](const auto& info) { return caseName(info.param.label); });

TEST_F(SaveFileTest, TraceLinesNameEachFileInOrder) {
    pf::Bytes full = pf::encodeValue(json{{"a", 1}});
    putRaw("vexa_prim", pf::Bytes{0xff, 0x1c});
    putRaw("vexa_reserve1", pf::Bytes(full.begin(), full.end() - 1));
    put("vexa_reserve2", json::array({1}));
    traces_.clear();
    open();
    std::vector<std::string> expect = {"MyFileObject 1.0.2",
                                       "1st FILESTREAM CLOSE",
                                       "2nd NOT FOUND",
                                       "RESERVE_1 End Of File",
                                       "RESERVE_1 FILESTREAM CLOSE",
                                       "RESERVE_2 save file does not hold an object: ignored",
                                       "RESERVE_2 その他 破損エラー",
                                       "RESERVE_2 FILESTREAM CLOSE",
                                       "リザーブは両方破損している"};
    EXPECT_EQ(traces_.lines(), expect);
}

TEST_F(SaveFileTest, OversizedFileIsUnreadable) {
    put("vexa_reserve1", json{{"from", 3}});
    json big = json::object();
    big["blob"] = std::string(MyFileObject::MAX_FILE_BYTES, 'x');
    put("vexa_prim", big);
    open();
    EXPECT_EQ(so_->loadStatus(MyFileObject::PRIMARY), MyFileObject::FILE_UNREADABLE);
    EXPECT_EQ(readInt(so_->data, "from"), 3);
    EXPECT_TRUE(traces_.contains("too large"));
}

// {"talkLog": [n one-byte items]}: within the byte limit, but millions of values.
pf::Bytes hostileSave(std::size_t n, std::uint8_t item) {
    pf::Bytes b = {0xA1, 0x67, 't', 'a', 'l', 'k', 'L', 'o', 'g', 0x9A, static_cast<std::uint8_t>(n >> 24),
                   static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    b.insert(b.end(), n, item);
    return b;
}

TEST_F(SaveFileTest, FilesOfMillionsOfValuesAreUnreadableAndTheBackupIsUsed) {
    const std::size_t n = MyFileObject::MAX_FILE_BYTES - 64;
    putRaw("vexa_prim", hostileSave(n, 0x80));   // empty arrays
    putRaw("vexa_seco", hostileSave(n, 0xA0));   // empty objects
    put("vexa_reserve1", json{{"from", 3}});
    putRaw("vexa_reserve2", hostileSave(n, 0x60));  // empty texts
    storage_->setModificationTime("vexa_reserve2", 9'000'000'000'000);
    open();
    EXPECT_EQ(so_->loadStatus(MyFileObject::PRIMARY), MyFileObject::FILE_UNREADABLE);
    EXPECT_EQ(so_->loadStatus(MyFileObject::SECOND), MyFileObject::FILE_UNREADABLE);
    EXPECT_EQ(so_->loadStatus(MyFileObject::RESERVE_1), MyFileObject::FILE_LOADED);
    EXPECT_EQ(so_->loadStatus(MyFileObject::RESERVE_2), MyFileObject::FILE_UNREADABLE);
    EXPECT_EQ(readInt(so_->data, "from"), 3);
    EXPECT_EQ(so_->statusText(), "リザーブから復旧しました");
    EXPECT_TRUE(traces_.contains("1st save file holds more than 100000 values: ignored"));
    EXPECT_TRUE(traces_.contains("RESERVE_2 その他 破損エラー"));
}

// Counts the primary writes handed to the storage, and the data each one carried.
class CountingStorage : public pf::Storage {
public:
    explicit CountingStorage(pf::Storage& inner) : inner_(inner) {}
    bool exists(const std::string& n) const override { return inner_.exists(n); }
    pf::ReadResult read(const std::string& n) const override { return inner_.read(n); }
    std::optional<std::int64_t> modificationTime(const std::string& n) const override {
        return inner_.modificationTime(n);
    }
    void writeAsync(const std::string& n, pf::Bytes b, std::function<void(pf::WriteStatus)> done) override {
        if (n == "vexa_prim") {
            json v;
            pf::decodeValue(b, v);
            written.push_back(readInt(v, "v"));
        }
        inner_.writeAsync(n, std::move(b), std::move(done));
    }
    pf::WriteStatus writeNow(const std::string& n, const pf::Bytes& b) override { return inner_.writeNow(n, b); }
    void waitForWrites() override { inner_.waitForWrites(); }
    std::vector<int> written;  // value of "v" in each primary write, in order

private:
    pf::Storage& inner_;
};

TEST_F(SaveFileTest, ManyFlushesInOneFrameWriteThatFramesDataOnce) {
    CountingStorage counting(*storage_);
    services_ = {&counting, &clock_, kv_.get(), true};
    open();
    so_->data["v"] = 1;
    EXPECT_TRUE(so_->flush());
    for (int v = 2; v <= 20; ++v) {
        so_->data["v"] = v;
        EXPECT_FALSE(so_->flush());
    }
    EXPECT_EQ(so_->writePhase(), MyFileObject::SAVING);
    EXPECT_FALSE(so_->queued());  // this frame's write takes every change of the frame
    EXPECT_TRUE(counting.written.empty());
    pf::EventDispatcher::broadcastExitFrame();
    EXPECT_EQ(counting.written, std::vector<int>{20});
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "v"), 20);

    // No follow-up write comes in the frames after: that one write held every change.
    for (int f = 0; f < 3; ++f) {
        queue_.drain();
        pf::EventDispatcher::broadcastEnterFrame();
        pf::EventDispatcher::broadcastExitFrame();
    }
    EXPECT_EQ(so_->writePhase(), MyFileObject::IDLE);
    EXPECT_EQ(counting.written, std::vector<int>{20});
    close();
}

// A flush that names its key re-encodes that member only; every write is still the whole
// data of its frame, byte for byte what encoding all of it gives.
TEST_F(SaveFileTest, KeyedFlushesWriteTheWholeDataOfTheirFrame) {
    open();
    so_->data["table"] = json::array({1, 2, 3});
    so_->data["log"] = json::array({"a"});
    so_->data["n"] = 1;
    EXPECT_TRUE(so_->flush());
    writeWholeFrame();

    // Several keyed flushes in one frame: one write, with each member as the frame left it.
    so_->data["log"].push_back("b");
    EXPECT_TRUE(so_->flushKey("log"));
    so_->data["n"] = 2;
    EXPECT_FALSE(so_->flushKey("n"));
    so_->data["log"].push_back("c");
    EXPECT_FALSE(so_->flushKey("log"));
    writeWholeFrame();
    EXPECT_EQ((*fileValue("vexa_prim"))["log"], json::array({"a", "b", "c"}));

    // Members that come or go under a key flush of another, and a change told as untold.
    so_->data.erase("table");
    so_->data["added"] = json::object({{"x", 1}});
    EXPECT_TRUE(so_->flushKey("n"));
    writeWholeFrame();
    so_->data["log"] = json::array();
    so_->markAllChanged();
    EXPECT_TRUE(so_->flushKey("n"));
    writeWholeFrame();
    EXPECT_EQ(*fileValue("vexa_prim"), so_->data);
    EXPECT_FALSE(traces_.contains("was not told"));
}

// A log told as moving on (lines dropped at its front, added at its end) keeps its lines'
// bytes; every write is still the whole data, and nothing is found untold.
TEST_F(SaveFileTest, AppendedFlushesWriteTheWholeLog) {
    open();
    auto& log = so_->data["log"];
    auto addLine = [&](int i, std::size_t keep) {
        log.push_back(json::array({"name" + std::to_string(i), std::string(static_cast<std::size_t>(40 + i % 40), 'x')}));
        std::size_t dropped = log.size() > keep ? log.size() - keep : 0;
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(dropped));
        return so_->flushAppended("log", dropped);
    };
    so_->data["n"] = 0;
    EXPECT_TRUE(so_->flush());
    writeWholeFrame();
    // Past the point where the kept bytes are given back, with two lines in some frames.
    for (int i = 0; i < 150; ++i) {
        EXPECT_TRUE(addLine(i, 50));
        if (i % 7 == 0) {
            EXPECT_FALSE(addLine(1000 + i, 50));
        }
        writeWholeFrame();
    }
    // Told otherwise: replaced, changed in place with a plain keyed flush, or untold; then
    // told as appended again.
    log = json::array({json::array({"a", "b"})});
    EXPECT_TRUE(so_->flushKey("log"));
    writeWholeFrame();
    EXPECT_TRUE(addLine(1, 50));
    writeWholeFrame();
    log[0][1] = "changed";
    EXPECT_TRUE(so_->flushKey("log"));
    EXPECT_FALSE(addLine(2, 2));
    writeWholeFrame();
    log = json::array();
    so_->markAllChanged();
    EXPECT_TRUE(addLine(3, 50));
    writeWholeFrame();
    EXPECT_TRUE(addLine(4, 50));
    writeWholeFrame();
    EXPECT_EQ((*fileValue("vexa_prim"))["log"].size(), 2u);
    // A log that is no longer an array, and back.
    so_->data["log"] = 5;
    EXPECT_TRUE(so_->flushKey("log"));
    writeWholeFrame();
    so_->data["log"] = json::array();
    EXPECT_TRUE(addLine(5, 50));
    writeWholeFrame();
    EXPECT_FALSE(traces_.contains("was not told"));
}

// A flush that names no key compares each member with what its kept bytes were made of:
// changes that json's own == misses (1 and 1.0, 0.0 and -0.0), a change deep in a table, a
// log told as appended to and changed inside as well, and nothing changed at all, all give
// the whole data's bytes.
TEST_F(SaveFileTest, UntoldFlushesWriteEveryChangedMemberAgain) {
    open();
    so_->data["n"] = 1;
    so_->data["z"] = 0.0;
    so_->data["tables"] = json::array({json::array({1, 2, 3}), json::object({{"k", json::array({true, "s"})}})});
    so_->data["log"] = json::array();
    EXPECT_TRUE(so_->flush());
    writeWholeFrame();
    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { so_->data["n"] = 1.0; },
        [&] { so_->data["n"] = 1u; },
        [&] { so_->data["z"] = -0.0; },
        [&] { so_->data["tables"][1]["k"][1] = "t"; },
        [&] { so_->data["tables"][0][2] = 4; },
        [&] { so_->data["tables"][0].push_back(nullptr); },
        [&] {
            so_->data["log"].push_back("a");
            so_->data["log"].push_back("b");
            so_->flushAppended("log", 0);
        },
        [&] {
            so_->data["log"][0] = "changed";
            so_->data["log"].push_back("c");
            so_->flushAppended("log", 0);
        },
        [&] { so_->data.erase("z"); },
    };
    for (const auto& change : changes) {
        change();
        so_->flush();
        writeWholeFrame();
        so_->flush();  // and again with nothing changed
        writeWholeFrame();
    }
    EXPECT_FALSE(traces_.contains("was not told"));
}

// Kept members are copied from the last write in runs: members that change size, come and
// go between kept ones, in any mix of told changes over many frames, still give the whole
// data's bytes.
TEST_F(SaveFileTest, KeptMembersStayInPlaceWhateverChangesAroundThem) {
    open();
    const std::vector<std::string> keys = {"a", "b_long_key_name_here", "c", "d", "e_log", "f", "g", "h"};
    for (const auto& k : keys) so_->data[k] = 0;
    so_->data["e_log"] = json::array();
    EXPECT_TRUE(so_->flush());
    writeWholeFrame();
    unsigned seed = 7;
    auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int frame = 0; frame < 300; ++frame) {
        for (unsigned changes = 1 + next(3); changes > 0; --changes) {
            const std::string& k = keys[next(static_cast<unsigned>(keys.size()))];
            if (k == "e_log") {
                auto& log = so_->data[k];
                log.push_back(std::string(next(30), 'x'));
                const std::size_t dropped = log.size() > 5 ? log.size() - 5 : 0;
                log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(dropped));
                so_->flushAppended(k, dropped);
            } else if (next(8) == 0) {
                // Gone, told under another key's flush, or back.
                if (so_->data.contains(k)) {
                    so_->data.erase(k);
                    so_->flushKey("a");
                } else {
                    so_->data[k] = frame;
                    so_->flushKey(k);
                }
            } else {
                so_->data[k] = std::string(next(40), 'y');
                so_->flushKey(k);
            }
        }
        writeWholeFrame();
    }
    EXPECT_FALSE(traces_.contains("was not told"));
}

TEST_F(SaveFileTest, FlushesDuringAnEarlierFramesWriteCoalesceIntoOneFollowUp) {
    open();
    so_->data["v"] = 1;
    EXPECT_TRUE(so_->flush());
    so_->endFrame();
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "v"), 1);

    // Next frame, before the completion is seen: the write under way carried its moment.
    so_->data["v"] = 2;
    EXPECT_FALSE(so_->flush());
    so_->data["v"] = 3;
    EXPECT_FALSE(so_->flush());
    EXPECT_EQ(so_->writePhase(), MyFileObject::SAVING);
    EXPECT_TRUE(so_->queued());

    frame();  // completion seen: back to idle, the queued write waits for the next frame
    EXPECT_EQ(so_->writePhase(), MyFileObject::IDLE);
    EXPECT_TRUE(so_->queued());

    so_->data["v"] = 4;
    frame();
    EXPECT_EQ(so_->writePhase(), MyFileObject::SAVING);
    EXPECT_FALSE(so_->queued());
    so_->endFrame();
    frame();
    frame();
    EXPECT_EQ(so_->writePhase(), MyFileObject::IDLE);
    EXPECT_FALSE(so_->queued());
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "v"), 4);
}

TEST_F(SaveFileTest, OneBackupPerQuietSpellHoldingTheDataAtThirtySeconds) {
    open();
    so_->data["v"] = 1;
    so_->flush();
    frame(20000);
    so_->data["v"] = 2;
    so_->flush();
    EXPECT_DOUBLE_EQ(so_->backupTimerStart(), 0);  // the second flush does not move the timer
    frame(9999);
    EXPECT_FALSE(storage_->exists("vexa_reserve1"));
    EXPECT_EQ(so_->backupStatus(), MyFileObject::STANDBY);
    so_->data["v"] = 3;
    frame(1);
    EXPECT_EQ(so_->backupStatus(), MyFileObject::SAVING);
    so_->data["v"] = 4;  // changes after the mark are not in this backup
    frame();
    EXPECT_EQ(so_->backupStatus(), MyFileObject::IDLE);
    EXPECT_EQ(readInt(*fileValue("vexa_reserve1"), "v"), 3);
    EXPECT_FALSE(storage_->exists("vexa_reserve2"));

    // The next quiet spell goes to the other file.
    so_->flush();
    frame(30000);
    frame();
    EXPECT_EQ(readInt(*fileValue("vexa_reserve2"), "v"), 4);
}

TEST_F(SaveFileTest, FailedBackupEndsAndTheNextFlushArmsTheOtherFile) {
    open();
    so_->flush();
    frame();  // the primary is written
    // Fail before backup 1 starts: the write runs on the storage's worker at once.
    storage_->setFailWrites(true);
    frame(30000);
    frame();
    storage_->setFailWrites(false);
    EXPECT_EQ(so_->backupStatus(), MyFileObject::IDLE);
    EXPECT_FALSE(storage_->exists("vexa_reserve1"));
    so_->flush();
    frame(30000);
    frame();
    EXPECT_TRUE(storage_->exists("vexa_reserve2"));
}

TEST_F(SaveFileTest, PrimaryWriteKilledHalfwayLeavesTheOldFileWholeAndIsRetried) {
    open();
    so_->data["v"] = 1;
    so_->flush();
    frame();
    frame();

    so_->data["v"] = 2;
    storage_->crashNextWriteAfter(3);
    EXPECT_TRUE(so_->flush());
    so_->endFrame();
    storage_->waitForWrites();
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "v"), 1);  // old content, whole

    so_->data["v"] = 3;
    frame();  // failure seen: asked again at once, with the data of this frame
    EXPECT_TRUE(traces_.contains("writing vexa_prim failed"));
    EXPECT_EQ(so_->writePhase(), MyFileObject::SAVING);
    so_->endFrame();
    frame();
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "v"), 3);
}

TEST_F(SaveFileTest, FlushNowWritesTheLatestDataBeforeExit) {
    open();
    so_->data["v"] = 1;
    so_->flush();
    so_->data["v"] = 2;
    so_->flush();  // queued behind the running write; the app exits before the next frame
    so_->data["v"] = 3;
    so_->flushNow();
    EXPECT_FALSE(so_->queued());
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "v"), 3);
    queue_.drain();  // the late completion of the first write changes nothing on disk
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "v"), 3);
}

// The app going to sleep stamps a value and writes at once; a keyed flush of another member
// after it must not bring back the value from before the stamp.
TEST_F(SaveFileTest, AWriteAfterFlushNowKeepsWhatFlushNowWrote) {
    open();
    so_->data["lastAppData"] = 1;
    so_->data["n"] = 0;
    EXPECT_TRUE(so_->flush());
    writeWholeFrame();
    so_->data["lastAppData"] = 2;
    so_->flushNow();
    so_->play_loop();
    so_->data["n"] = 1;
    EXPECT_TRUE(so_->flushKey("n"));
    writeWholeFrame();
    EXPECT_EQ(readInt(*fileValue("vexa_prim"), "lastAppData"), 2);
    EXPECT_FALSE(traces_.contains("was not told"));
}

TEST_F(SaveFileTest, FlushNowArmsTheBackupLikeAFlush) {
    open();
    so_->data["v"] = 4;
    so_->flushNow();  // the suspend's write, with no flush before it
    EXPECT_EQ(so_->backupStatus(), MyFileObject::STANDBY);
    frame(30000);
    EXPECT_EQ(readInt(*fileValue("vexa_reserve1"), "v"), 4);
}

struct ImportCase {
    const char* label;
    json install;
    bool imported;
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.label; }

class ImportTest : public SaveFileTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportTest, OldStoreIsImportedOnlyWhenItsInstallWasAcknowledged) {
    const ImportCase& c = GetParam();
    put("vexa_prim", json{{"op", 0}, {"review", 1}});
    auto* old = kv_->open("vexa");
    if (!c.install.is_null()) old->set("install", c.install);
    old->set("op", 2);
    old->set("soundNg", 1);
    // The earlier version kept the game's progress there too.
    old->set("dayCount", 3);
    old->set("itemArray2", json::array({json::array(), json::array({nullptr, 7})}));

    open();
    if (c.imported) {
        EXPECT_EQ(readInt(so_->data, "op"), 2);
        EXPECT_EQ(readInt(so_->data, "soundNg"), 1);
        EXPECT_EQ(readInt(so_->data, "review"), 1);
        EXPECT_EQ(readInt(so_->data, "dayCount"), 3);
        EXPECT_EQ(so_->data["itemArray2"], json::array({json::array(), json::array({nullptr, 7})}));
        EXPECT_EQ(readInt(so_->data, "oldSharedObjectDataConvertedFlg"), 1);
        frame();
        EXPECT_EQ(readInt(*fileValue("vexa_prim"), "oldSharedObjectDataConvertedFlg"), 1);
        old->set("op", 5);  // later openings skip the import
        open();
        EXPECT_EQ(readInt(so_->data, "op"), 2);
    } else {
        EXPECT_EQ(readInt(so_->data, "op"), 0);
        EXPECT_FALSE(so_->data.contains("oldSharedObjectDataConvertedFlg"));
        EXPECT_EQ(so_->writePhase(), MyFileObject::IDLE);
    }
}

INSTANTIATE_TEST_SUITE_P(OldStore, ImportTest,
                         ::testing::Values(ImportCase{"installed", 1, true}, ImportCase{"install as text", "1", true},
                                           ImportCase{"not installed", 0, false},
                                           ImportCase{"no install key", nullptr, false}),
                         [](const auto& info) { return caseName(info.param.label); });

TEST_F(SaveFileTest, StepsItselfOnTheFrameEvent) {
    services_.enterFrame = true;
    open();
    so_->flush();
    pf::EventDispatcher::broadcastExitFrame();  // the frame ends: its write starts
    so_->flush();
    storage_->waitForWrites();
    queue_.drain();
    pf::EventDispatcher::broadcastEnterFrame();  // completion seen
    pf::EventDispatcher::broadcastEnterFrame();  // the queued write starts
    EXPECT_EQ(so_->writePhase(), MyFileObject::SAVING);
    EXPECT_FALSE(so_->queued());
    close();
    pf::EventDispatcher::broadcastEnterFrame();  // a dropped instance is no longer called
}

TEST_F(SaveFileTest, GetLocalGivesOneInstancePerName) {
    MyFileObject::Registry registry(services_);
    auto* a = registry.getLocal("vexa");
    EXPECT_EQ(registry.getLocal("vexa"), a);
    EXPECT_NE(registry.getLocal("other"), a);
}

// The running platform keeps the registry: one instance per name while it runs, and a
// relaunch opens a new one from the files the last one wrote.
TEST(SaveRegistryTest, EndsWithTheRuntimeThatMadeIt) {
    vt::Harness h;
    MyFileObject* so = MyFileObject::getLocal("vexa", h.runtime());
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(MyFileObject::getLocal("vexa", h.runtime()), so);
    so->data["kept"] = 5;
    ASSERT_TRUE(so->flush());
    h.restart();
    MyFileObject* again = MyFileObject::getLocal("vexa", h.runtime());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(readInt(again->data, "kept"), 5);
    EXPECT_EQ(again->loadStatus(MyFileObject::PRIMARY), MyFileObject::FILE_LOADED);
}

TEST(SaveValueTest, ReadersTakeAbsentNullAndIllTypedAsZero) {
    const json obj = {{"i", 7},       {"neg", -3},          {"f", 2.9},         {"b", true},
                      {"s", "42"},    {"sf", "1.5"},        {"bad", "x1"},      {"n", nullptr},
                      {"arr", {1, 2}}, {"obj", {{"k", 1}}}, {"huge", 1e20},      {"u", 4294967296ull}};
    const std::pair<const char*, int> ints[] = {{"i", 7},   {"neg", -3}, {"f", 2},    {"b", 1},
                                                {"s", 42},  {"sf", 1},   {"bad", 0},  {"n", 0},
                                                {"arr", 0}, {"obj", 0},  {"huge", 0}, {"u", 0},
                                                {"absent", 0}};
    for (auto [key, want] : ints) EXPECT_EQ(readInt(obj, key), want) << key;
    EXPECT_EQ(readInt(json::array({1}), "i"), 0);
    EXPECT_EQ(readInt(json(5), "i"), 0);
    EXPECT_EQ(readString(obj, "s"), "42");
    EXPECT_EQ(readString(obj, "i"), "");
    EXPECT_DOUBLE_EQ(readNumber(obj, "f"), 2.9);
    EXPECT_EQ(readArray(obj, "obj"), nullptr);
    ASSERT_NE(readArray(obj, "arr"), nullptr);
    EXPECT_EQ(readIntAt(*readArray(obj, "arr"), 1), 2);
    EXPECT_EQ(readIntAt(*readArray(obj, "arr"), 5), 0);
    EXPECT_NE(readObject(obj, "obj"), nullptr);
    EXPECT_EQ(readObject(obj, "arr"), nullptr);
}

}  // namespace

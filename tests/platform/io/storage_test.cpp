#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/capped_read.hpp"
#include "platform/io/storage.hpp"

namespace pf {
namespace {

namespace fs = std::filesystem;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Owns a fresh directory for one test and deletes it with its contents at the end, so tests cannot
// see each other's files.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so it needs this writable, named string
        // and not a temporary.
        std::string tmpl = (fs::temp_directory_path() / "velmora-io-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class StorageTest : public ::testing::Test {
protected:
    TempFolder dir;
    MainQueue queue;
    // Declared last because it is built from the folder and the queue; it is also destroyed first,
    // while both still exist.
    std::unique_ptr<FolderStorage> storage = makeFolderStorage(dir.path(), queue);

    // Writes through the async path and returns the status it reported.
    WriteStatus writeAndSettle(const std::string& name, const std::string& content) {
        std::optional<WriteStatus> got;
        storage->writeAsync(name, bytesOf(content), [&](WriteStatus s) { got = s; });
        // The wait must come before the drain: the worker has to finish before its report is in
        // the queue. Draining here also means the callback runs while got, which it holds by
        // reference, is still alive.
        storage->waitForWrites();
        queue.drain();
        EXPECT_TRUE(got.has_value());
        return got.value_or(WriteStatus::IoError);
    }
};

TEST_F(StorageTest, AsyncWriteCompletesOnlyWhenTheQueueIsDrained) {
    std::optional<WriteStatus> got;
    storage->writeAsync("vexa_prim", bytesOf("hello"), [&](WriteStatus s) { got = s; });
    EXPECT_FALSE(got.has_value());  // never inside the call
    storage->waitForWrites();
    EXPECT_FALSE(got.has_value());  // finished on the worker, reported at the next drain
    // The drain returns the number of entries it ran, here the single completion report.
    EXPECT_EQ(queue.drain(), 1u);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, WriteStatus::Ok);

    auto r = storage->read("vexa_prim");
    EXPECT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(textOf(r.bytes), "hello");
    // The content passes through a .tmp file beside the target, and a finished write leaves none
    // behind.
    EXPECT_FALSE(fs::exists(dir.path() / "vexa_prim.tmp"));
}

TEST_F(StorageTest, WritesLandInOrderAndWriteNowWinsOverQueuedWrites) {
    storage->writeAsync("f", bytesOf("one"), nullptr);
    storage->writeAsync("f", bytesOf("two"), nullptr);
    EXPECT_EQ(storage->writeNow("f", bytesOf("last")), WriteStatus::Ok);
    // Gives a queued write that might still be running the chance to overwrite "last" before the
    // content is checked. The null callbacks above show that a report is optional.
    storage->waitForWrites();
    queue.drain();
    EXPECT_EQ(textOf(storage->read("f").bytes), "last");
}

TEST_F(StorageTest, FailedWriteReportsIoErrorAndKeepsTheOldContent) {
    ASSERT_EQ(writeAndSettle("f", "old"), WriteStatus::Ok);
    storage->setFailWrites(true);
    // Set up before the write so that the failure message is caught.
    TraceCapture traces;
    EXPECT_EQ(writeAndSettle("f", "new"), WriteStatus::IoError);
    EXPECT_TRUE(traces.contains("write of f failed"));
    EXPECT_EQ(storage->writeNow("f", bytesOf("new")), WriteStatus::IoError);
    EXPECT_EQ(textOf(storage->read("f").bytes), "old");

    storage->setFailWrites(false);
    EXPECT_EQ(writeAndSettle("f", "new"), WriteStatus::Ok);
    EXPECT_EQ(textOf(storage->read("f").bytes), "new");
}

TEST_F(StorageTest, CrashMidWriteLeavesTheOldFileWhole) {
    ASSERT_EQ(writeAndSettle("vexa_prim", "the complete old save"), WriteStatus::Ok);
    // Cuts the next write after 4 bytes, so of "a much longer new save" just "a mu" reaches the
    // disk.
    storage->crashNextWriteAfter(4);
    EXPECT_EQ(writeAndSettle("vexa_prim", "a much longer new save"), WriteStatus::IoError);

    // The old save survives because the cut write had touched the temporary and not the file under
    // its real name.
    EXPECT_EQ(textOf(storage->read("vexa_prim").bytes), "the complete old save");
    std::ifstream tmp(dir.path() / "vexa_prim.tmp", std::ios::binary);
    std::string partial((std::istreambuf_iterator<char>(tmp)), {});
    EXPECT_EQ(partial, "a mu");

    // Only the next write was cut; the one after replaces the stale temporary.
    EXPECT_EQ(writeAndSettle("vexa_prim", "next"), WriteStatus::Ok);
    EXPECT_EQ(textOf(storage->read("vexa_prim").bytes), "next");
}

TEST_F(StorageTest, ReadsTellTheirErrorsApart) {
    EXPECT_EQ(storage->read("absent").status, ReadStatus::NotFound);
    EXPECT_FALSE(storage->exists("absent"));

    fs::create_directory(dir.path() / "folder");
    // A directory is present but is no readable file, so the status differs from NotFound, and
    // exists still says no.
    EXPECT_EQ(storage->read("folder").status, ReadStatus::OtherError);
    EXPECT_FALSE(storage->exists("folder"));

    ASSERT_EQ(storage->writeNow("f", bytesOf("xy")), WriteStatus::Ok);
    // The limit is inclusive: two bytes pass a limit of 2. With a limit of 1 the read fails and
    // returns no bytes, not a shortened file.
    EXPECT_EQ(storage->readAtMost("f", 2).status, ReadStatus::Ok);
    auto big = storage->readAtMost("f", 1);
    EXPECT_EQ(big.status, ReadStatus::OtherError);
    EXPECT_TRUE(big.bytes.empty());
    storage->setFailReads(true);
    auto r = storage->read("f");
    EXPECT_EQ(r.status, ReadStatus::IoError);
    EXPECT_FALSE(r.message.empty());
}

TEST_F(StorageTest, RefusesNamesThatLeaveTheFolder) {
    // The explicit length 3 keeps the zero byte inside the last name; without it the string would
    // end at "a", a harmless name. "x..y" is refused although it holds no separator.
    const std::vector<std::string> badNames = {"", ".", "..", "../escape", "a/b", "a\\b", "x..y", std::string("a\0b", 3)};
    for (const std::string& bad : badNames) {
        SCOPED_TRACE(bad);
        TraceCapture traces;
        EXPECT_EQ(storage->writeNow(bad, bytesOf("x")), WriteStatus::IoError);
        EXPECT_EQ(storage->read(bad).status, ReadStatus::OtherError);
        EXPECT_TRUE(traces.contains("refused file name"));

        std::optional<WriteStatus> got;
        storage->writeAsync(bad, bytesOf("x"), [&](WriteStatus s) { got = s; });
        // Even an immediate refusal is not reported inside the call. It is already queued, though,
        // so the drain below needs no waitForWrites first.
        EXPECT_FALSE(got.has_value());
        queue.drain();
        EXPECT_EQ(got, WriteStatus::IoError);
    }
    // This is where "../escape" would have landed, one level above the temporary folder.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape"));
    EXPECT_TRUE(isPlainFileName("vexa_reserve1"));
}

TEST_F(StorageTest, ModificationTimeCanBeSetAndRead) {
    EXPECT_FALSE(storage->modificationTime("f").has_value());
    // Setting a time on an absent file fails and does not create it.
    EXPECT_FALSE(storage->setModificationTime("f", 1000));
    ASSERT_EQ(storage->writeNow("f", bytesOf("x")), WriteStatus::Ok);
    // The value has to come back to its last digit, so it must not be rounded to thousands on the
    // way.
    ASSERT_TRUE(storage->setModificationTime("f", 1'700'000'123'456));
    EXPECT_EQ(storage->modificationTime("f"), 1'700'000'123'456);
}

TEST(DefaultStorageFolder, FollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the text getenv returned. Afterwards old serves just to
    // tell whether the variable was set, which decides between restoring and unsetting it.
    std::string saved = old ? old : "";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(defaultStorageFolder(), fs::path("/data/home/velmora"));
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(defaultStorageFolder(), fs::path("/home/player/.local/share/velmora"));
    ::setenv("HOME", savedHome.c_str(), 1);
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

TEST(KeyValueStores, FolderStoreKeepsValuesAcrossReopen) {
    TempFolder dir;
    {
        // The inner scope ends the life of these stores, and their closing writes the value that
        // was never flushed. The pointer s belongs to them and must not be used after that.
        auto stores = makeFolderKeyValueStores(dir.path());
        auto* s = stores->open("ng_ad_string");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->get("ngArray").is_null());
        s->set("ngArray", nlohmann::json::array({"a", "b"}));
        s->flush();
        s->set("install", 1);  // not flushed: written when the stores close
    }
    auto stores = makeFolderKeyValueStores(dir.path());
    auto* s = stores->open("ng_ad_string");
    EXPECT_EQ(s->get("ngArray"), nlohmann::json::array({"a", "b"}));
    EXPECT_EQ(s->get("install"), 1);
    EXPECT_EQ(stores->open("../x"), nullptr);
}

TEST(KeyValueStores, DamagedStoreStartsEmptyAndIsKeptAside) {
    TempFolder dir;
    // The stream is a temporary that closes at the end of the statement, so the cut-off JSON is on
    // disk before the store opens.
    std::ofstream(dir.path() / "vexa.json") << "{\"install\": 1,";
    TraceCapture traces;
    auto stores = makeFolderKeyValueStores(dir.path());
    auto* s = stores->open("vexa");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->get("install").is_null());
    EXPECT_TRUE(traces.contains("damaged"));
    EXPECT_TRUE(fs::exists(dir.path() / "vexa.json.bad"));
}

TEST(KeyValueStores, StoreNestedPastTheLimitIsDamagedNotACrash) {
    TempFolder dir;
    {
        std::ofstream out(dir.path() / "vexa.json");
        // The brackets balance, so depth is the sole trouble. "install" stands before the deep
        // part and is lost all the same, as the file is rejected as a whole.
        out << "{\"install\": 1, \"talkLog\": " << std::string(100000, '[') << std::string(100000, ']') << "}";
    }
    // The outer object is one level and the arrays add kMaxValueDepth - 1, which lands exactly on
    // the limit.
    std::ofstream(dir.path() / "ok.json") << "{\"a\": " << std::string(kMaxValueDepth - 1, '[')
                                           << std::string(kMaxValueDepth - 1, ']') << "}";
    TraceCapture traces;
    auto stores = makeFolderKeyValueStores(dir.path());
    auto* s = stores->open("vexa");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->get("install").is_null());
    EXPECT_TRUE(traces.contains("nested deeper than 512 levels")) << ::testing::PrintToString(traces.lines());
    EXPECT_TRUE(fs::exists(dir.path() / "vexa.json.bad"));
    EXPECT_TRUE(stores->open("ok")->get("a").is_array());  // as deep as the limit allows
}

TEST(KeyValueStores, MemoryStoresAreSharedByName) {
    auto stores = makeMemoryKeyValueStores();
    // The second open finds the value set through the first, while a store of another name stays
    // separate.
    stores->open("vexa")->set("install", 1);
    EXPECT_EQ(stores->open("vexa")->get("install"), 1);
    EXPECT_TRUE(stores->open("other")->get("install").is_null());
}

TEST(PackageFiles, LoadsTextInALaterDrainAndReportsMissingFiles) {
    TempFolder dir;
    fs::create_directories(dir.path() / "textfile");
    std::ofstream(dir.path() / "textfile" / "story.txt") << "第一章\nline";
    MainQueue queue;
    auto files = makeFolderPackageFiles(dir.path(), queue);

    struct Result {
        bool ok;
        std::string text, error;
    };
    std::vector<Result> got;
    auto record = [&](bool ok, std::string text, std::string error) { got.push_back({ok, text, error}); };
    files->loadText("textfile/story.txt", record);
    files->loadText("textfile/missing.txt", record);
    files->loadText("../outside.txt", record);
    EXPECT_TRUE(got.empty());

    TraceCapture traces;
    // Polls for up to 200 rounds of 5 ms, about one second, so a lost callback ends in a failed
    // assertion and not a hang.
    for (int i = 0; i < 200 && got.size() < 3; ++i) {
        queue.drain();
        if (got.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got.size(), 3u);
    // The refusal is posted at once, so it may come first; find each by content.
    int okCount = 0;
    for (const auto& r : got) {
        if (r.ok) {
            ++okCount;
            EXPECT_EQ(r.text, "第一章\nline");
        } else {
            EXPECT_FALSE(r.error.empty());
        }
    }
    // One success among three results means that both the missing file and the path outside the
    // folder were reported as errors.
    EXPECT_EQ(okCount, 1);
    EXPECT_TRUE(traces.contains("missing.txt"));
}

// Script files are bounded: one at the limit loads whole, one byte more is refused unread.
TEST(PackageFiles, FileOverTheTextLimitIsRefused) {
    TempFolder dir;
    fs::create_directories(dir.path() / "textfile");
    std::ofstream(dir.path() / "textfile" / "at.txt") << std::string(kMaxPackageTextBytes, '[');
    std::ofstream(dir.path() / "textfile" / "past.txt") << std::string(kMaxPackageTextBytes + 1, '[');
    MainQueue queue;
    auto files = makeFolderPackageFiles(dir.path(), queue);
    std::map<std::string, std::pair<bool, std::string>> got;  // by file: ok, error
    std::size_t atSize = 0;
    for (const char* name : {"at.txt", "past.txt"})
        files->loadText(std::string("textfile/") + name, [&, name](bool ok, std::string text, std::string error) {
            if (ok) atSize = text.size();
            got[name] = {ok, error};
        });
    files->waitIdle();
    TraceCapture traces;
    queue.drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got["at.txt"].first);
    EXPECT_EQ(atSize, kMaxPackageTextBytes);
    EXPECT_FALSE(got["past.txt"].first);
    EXPECT_EQ(got["past.txt"].second, "too large: 4194305 bytes, at most 4194304");
    EXPECT_TRUE(traces.contains("package: too large: 4194305 bytes"));
}

// A file whose size says less than it holds (as a grown file, or the kernel's own files, which
// say 0) is read on past that size, and the bound still holds there.
TEST(ReadFileAtMost, ReadsOnPastTheSizeItWasOpenedWith) {
    const fs::path file = "/proc/self/status";
    std::ifstream in(file);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(whole.size(), 8u);
    struct Case {
        std::size_t maxBytes;
        CappedRead::Status status;
        std::uint64_t tooLargeSize;
    };
    for (const Case c : {Case{1u << 20, CappedRead::Status::Ok, 0}, Case{4, CappedRead::Status::TooLarge, 5}}) {
        SCOPED_TRACE(c.maxBytes);
        std::string text = "old";
        Bytes bytes = bytesOf("old");
        for (const CappedRead& got : {readFileAtMost(file, c.maxBytes, text), readFileAtMost(file, c.maxBytes, bytes)}) {
            EXPECT_EQ(got.status, c.status);
            EXPECT_EQ(got.sizeWhenOpened, 0u);
            EXPECT_EQ(got.tooLargeSize, c.tooLargeSize);
        }
        // The process's own status changes between reads; its first line does not.
        const auto firstLine = [](const std::string& s) { return s.substr(0, s.find('\n')); };
        const std::string want = c.status == CappedRead::Status::Ok ? firstLine(whole) : "";
        EXPECT_EQ(firstLine(text), want);
        EXPECT_EQ(firstLine(textOf(bytes)), want);
        // Reading on grows the buffer step by step, not at once to the bound.
        EXPECT_LT(text.capacity(), 64u * 1024);
        EXPECT_LT(bytes.capacity(), 64u * 1024);
    }
}

// A FIFO is refused as not a regular file, without waiting for a writer.
TEST(ReadFileAtMost, RefusesAFifoWithoutBlocking) {
    const fs::path dir = fs::temp_directory_path() / ("velmora_fifo_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "script.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string text;
    EXPECT_EQ(readFileAtMost(fifo, 1024, text).status, CappedRead::Status::NotRegular);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pf

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/trace.hpp"
#include "platform/io/storage.hpp"
#include "system/TextLoader.hpp"
#include "system/TextManager.hpp"

namespace {

// Package files whose loads complete only when the test says so.
class ManualPackage final : public pf::PackageFiles {
public:
    void loadText(const std::string& path, std::function<void(bool, std::string, std::string)> done) override {
        pending_.push_back({path, std::move(done)});
    }
    std::map<std::string, std::string> files;  // present files by path
    std::vector<std::string> requested() const {
        std::vector<std::string> out;
        for (auto& p : pending_) out.push_back(p.path);
        return out;
    }
    void completeAll() {
        // The queue is moved out before the callbacks run, so a callback that asks for another
        // file adds to a fresh queue instead of growing the vector being walked.
        auto pending = std::move(pending_);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        pending_.clear();
        for (auto& p : pending) {
            auto it = files.find(p.path);
            if (it == files.end()) p.done(false, {}, "not found: " + p.path);
            else p.done(true, it->second, {});
        }
    }

private:
    struct Pending {
        std::string path;
        std::function<void(bool, std::string, std::string)> done;
    };
    std::vector<Pending> pending_;
};

TEST(TextLoaderTest, NormalisesLineBreaksAndTrimsBothEnds) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"a\":1,\r\n\"b\":2}\r\n", "{\"a\":1,\r\"b\":2}"},
        {"{\"a\":1,\n\"b\":2}\n", "{\"a\":1,\r\"b\":2}"},
        {"\n\n  \r\n {\"a\":1}\n \n", "{\"a\":1}"},
        {"\n \t{\"a\":1}\t\n", "\t{\"a\":1}\t"},  // tabs are not trimmed
        {"a\r\rb\n\r\nc", "a\r\rb\r\rc"},           // lone CR stays; LF then CRLF each one CR
        {"\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}"},        // a byte-order mark is left to the parser
        {" \r\n\n ", ""},
        {"", ""},
    };
    for (auto [in, want] : cases) EXPECT_EQ(TextLoader::normalize(in), want) << in;
}

class TextManagerTest : public ::testing::Test {
protected:
    ManualPackage package_;
    // Built from package_, so it must stay declared after it: members are constructed in
    // declaration order.
    TextManager tm_{package_};
};

TEST_F(TextManagerTest, TextAppearsOnlyOnceLoadedAndClearKeepsTheFlags) {
    package_.files["textfile/OP.txt"] = "\r\n[{\"ID\":1}]\r\n";
    package_.files["textfile/Day1.txt"] = "[{\"ID\":1},\n{\"ID\":2}]\n";
    tm_.addFile("OP.txt");
    tm_.addFile("Day1.txt");
    EXPECT_EQ(package_.requested(), (std::vector<std::string>{"textfile/OP.txt", "textfile/Day1.txt"}));
    EXPECT_EQ(tm_.getLoadText("OP.txt"), "");
    EXPECT_FALSE(tm_.isAllLoaded());

    package_.completeAll();
    EXPECT_TRUE(tm_.isAllLoaded());
    EXPECT_EQ(tm_.getLoadText("OP.txt"), "[{\"ID\":1}]");
    EXPECT_EQ(tm_.getLoadText("Day1.txt"), "[{\"ID\":1},\r{\"ID\":2}]");

    tm_.addFile("Day2.txt");  // queued later: the registry waits again
    EXPECT_FALSE(tm_.isAllLoaded());
    // Adding the file after addFile is early enough, as the lookup waits for completeAll.
    package_.files["textfile/Day2.txt"] = "[]";
    package_.completeAll();

    tm_.clearAllText();
    EXPECT_TRUE(tm_.isAllLoaded());
    for (auto* f : {"OP.txt", "Day1.txt", "Day2.txt"}) EXPECT_EQ(tm_.getLoadText(f), "") << f;
}

TEST_F(TextManagerTest, AddingANameAgainReplacesTheEntry) {
    package_.files["textfile/OP.txt"] = "new";
    tm_.addFile("OP.txt");
    tm_.addFile("OP.txt");  // the first load's completion must not reach a dropped loader
    package_.completeAll();
    EXPECT_EQ(tm_.getLoadText("OP.txt"), "new");
    EXPECT_TRUE(tm_.isAllLoaded());
}

TEST_F(TextManagerTest, UnreadableFileIsReportedNotWaitedOnSilently) {
    pf::TraceCapture traces;
    package_.files["textfile/OP.txt"] = "[]";
    tm_.addFile("OP.txt");
    tm_.addFile("Day6.txt");
    package_.completeAll();
    // The failed load keeps isAllLoaded false, so a waiting caller needs hasError to tell a
    // failure from a slow load.
    EXPECT_FALSE(tm_.isAllLoaded());
    EXPECT_TRUE(tm_.hasError());
    EXPECT_NE(tm_.errorText().find("textfile/Day6.txt"), std::string::npos);
    EXPECT_TRUE(traces.contains("script file textfile/Day6.txt could not be read"));
    EXPECT_EQ(tm_.getLoadText("Day6.txt"), "");
}

TEST_F(TextManagerTest, TextOverTheLimitIsAnUnreadableFile) {
    pf::TraceCapture traces;
    package_.files["textfile/Day1.txt"] = std::string(pf::kMaxPackageTextBytes + 1, ' ');
    tm_.addFile("Day1.txt");
    package_.completeAll();
    EXPECT_TRUE(tm_.hasError());
    EXPECT_TRUE(traces.contains("script file textfile/Day1.txt could not be read: too large: 4194305 bytes"));
    EXPECT_EQ(tm_.getLoadText("Day1.txt"), "");
}

TEST_F(TextManagerTest, NameNeverAddedIsAnError) {
    EXPECT_THROW(tm_.getLoadText("Day3.txt"), std::out_of_range);
    // Asking for an unknown name throws but leaves no error behind in the manager.
    EXPECT_FALSE(tm_.hasError());
    EXPECT_TRUE(tm_.isAllLoaded());
}

}  // namespace

/*
 * Covers the path from the runner's command line to its picture: parsing of options, the device
 * profile picked by name, and the PNG written for a headless run. The parser returns an empty
 * optional and fills the error text when it refuses a line, so the tests check both. The picture
 * test goes through the harness and reads the size back from the file's own header.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/runner_options.hpp"
#include "platform/display/display.hpp"
#include "support/harness/harness.hpp"

namespace {

TEST(RunnerOptions, ReadsEveryOption) {
    std::string error;
    auto o = app::parseRunnerOptions({"--device", "ios", "--screen", "1125x2436", "--storage", "/tmp/v", "--server",
                                      "127.0.0.1:8080", "--headless", "--frames", "30", "--png", "out.png"},
                                     error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->device, "ios");
    EXPECT_EQ(o->screenWidth, 1125);
    EXPECT_EQ(o->screenHeight, 2436);
    EXPECT_EQ(o->storage, "/tmp/v");
    EXPECT_EQ(o->server, "127.0.0.1:8080");
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->png, "out.png");
}

// Each profile names its phone as the advert and share layer reads it.
struct IdentityCase {
    const char* device;
    // The first three flags say which system name must appear in the profile's strings, and a
    // false one requires that it does not. "ios-noshare" differs from "ios" only in the share
    // extension.
    bool ios, android, windows, shareExtension;
};
class DeviceIdentityTest : public ::testing::TestWithParam<IdentityCase> {};
TEST_P(DeviceIdentityTest, ManufacturerAndSystemStrings) {
    const IdentityCase& c = GetParam();
    std::string error;
    auto o = app::parseRunnerOptions({"--device", c.device}, error);
    ASSERT_TRUE(o) << error;
    pf::DeviceProfile p = pf::DeviceProfile::make(o->device);
    EXPECT_EQ(p.manufacturer.find("iOS") != std::string::npos, c.ios);
    EXPECT_EQ(p.manufacturer.find("Android") != std::string::npos, c.android);
    EXPECT_EQ(p.os.find("Windows") != std::string::npos, c.windows);
    EXPECT_EQ(p.shareExtension, c.shareExtension);
}
INSTANTIATE_TEST_SUITE_P(Profiles, DeviceIdentityTest,
                         ::testing::Values(IdentityCase{"desktop", false, false, true, false},
                                           IdentityCase{"ios", true, false, false, true},
                                           IdentityCase{"ios-noshare", true, false, false, false},
                                           IdentityCase{"android", false, true, false, false}),
                         [](const auto& i) {
                             // Test names may not contain a dash, so "ios-noshare" becomes
                             // "iosnoshare".
                             std::string n = i.param.device;
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

TEST(RunnerOptions, HelpAndVersionRunNothing) {
    std::string error;
    for (const char* flag : {"--help", "-h"}) {
        // The unknown option behind the flag must not turn a request for help into an error.
        auto o = app::parseRunnerOptions({"--device", "ios", flag, "--bogus"}, error);
        ASSERT_TRUE(o) << flag << ": " << error;
        EXPECT_TRUE(o->help) << flag;
    }
    auto v = app::parseRunnerOptions({"--version"}, error);
    ASSERT_TRUE(v) << error;
    EXPECT_TRUE(v->version);
    EXPECT_FALSE(v->help);
    // The help names every option with its meaning.
    const std::string help = app::kOptionHelp;
    // The two spaces before and the one after make the match a whole option at the start of its
    // entry, not part of a longer word.
    for (const char* opt : {"--device", "--screen", "--storage", "--server", "--headless", "--frames", "--png",
                            "--help", "--version"})
        EXPECT_NE(help.find(std::string("  ") + opt + " "), std::string::npos) << opt;
}

// Each parameter is one complete command line that has to be refused.
class RunnerOptionsRefused : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RunnerOptionsRefused, WithOneLineSaying) {
    std::string error;
    EXPECT_FALSE(app::parseRunnerOptions(GetParam(), error));
    EXPECT_FALSE(error.empty());
    // The message is a single line without a line break at its end.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The sizes cover a missing height, zero, a negative, a number too large for an int, and a third
// part. "--png" is refused on its own although it is accepted above together with "--headless" and
// "--frames".
INSTANTIATE_TEST_SUITE_P(
    BadLines, RunnerOptionsRefused,
    ::testing::Values(std::vector<std::string>{"--device", "nokia"}, std::vector<std::string>{"--screen", "1080"},
                      std::vector<std::string>{"--screen", "0x960"}, std::vector<std::string>{"--screen", "-5x960"},
                      std::vector<std::string>{"--screen", "99999999999x960"},
                      std::vector<std::string>{"--screen", "1080x1920x3"}, std::vector<std::string>{"--frames", "ten"},
                      std::vector<std::string>{"--frames"}, std::vector<std::string>{"--server", "host/path?q"},
                      std::vector<std::string>{"--png", "a.png"}, std::vector<std::string>{"--fullscreen"}),
    // The words of the line, letters and digits only: "--screen", "-5x960" is screen_5x960.
    [](const auto& info) {
        std::string name;
        for (const std::string& arg : info.param) {
            for (char ch : arg) {
                // isalnum is undefined for negative values, which a plain char can hold, hence the
                // cast.
                const bool word = std::isalnum(static_cast<unsigned char>(ch)) != 0;
                if (word) name += ch;
                else if (!name.empty() && name.back() != '_') name += '_';
            }
            // This parts one argument from the next. In the example "screen" gets its underscore
            // here, and the dash of "-5x960" then adds no second one.
            if (!name.empty() && name.back() != '_') name += '_';
        }
        while (!name.empty() && name.back() == '_') name.pop_back();
        return name;
    });

// The picture covers the whole display of the device, margins included.
TEST(RunnerPicture, HeadlessPictureOfTheLastFrameHasTheDisplaySize) {
    vt::HarnessOptions o;
    o.device = pf::DeviceProfile::make("ios", 1125, 2436);
    vt::Harness h(o);
    auto ground = std::make_shared<pf::Shape>();
    // The design area's origin lies inside the display, so the ground starts at the negative
    // offsets to reach the outer edges.
    ground->fillRect({-h.stage().designOffsetX(), -h.stage().designOffsetY(), h.stage().displayWidth(),
                      h.stage().displayHeight()},
                     0x1E2430);
    h.stage().addChild(ground);
    h.step();
    EXPECT_FALSE(h.storageFileExists("frame.png"));
    // The request is only noted here; the file appears with the next step.
    h.backend().requestPng(h.storageFolder() / "frame.png");
    h.step();
    EXPECT_TRUE(h.backend().lastPngWritten());
    std::optional<pf::Bytes> png = h.readStorageFile("frame.png");
    ASSERT_TRUE(png && png->size() > 24);
    // A PNG starts with an 8-byte signature, then the length and type of its header chunk, 4 bytes
    // each. Width therefore stands at byte 16 and height at 20, high byte first.
    auto be32 = [&](std::size_t at) {
        return ((*png)[at] << 24) | ((*png)[at + 1] << 16) | ((*png)[at + 2] << 8) | (*png)[at + 3];
    };
    EXPECT_EQ(be32(16), 640);
    // The 1125 pixels of width map to 640, so the height is 2436 * 640 / 1125 = 1385.9, cut to
    // 1385.
    EXPECT_EQ(be32(20), 1385);

    // The old file has to go first, or a second picture could not be told from it.
    h.removeStorageFile("frame.png");
    h.step();  // one request, one picture
    EXPECT_FALSE(h.storageFileExists("frame.png"));
}

}  // namespace

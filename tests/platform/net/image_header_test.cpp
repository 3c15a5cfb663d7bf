#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/html_page.hpp"
#include "platform/net/image_header.hpp"
#include "support/pictures/picture_bombs.hpp"

namespace pf {
namespace {

using picturebomb::pngClaiming;

std::string le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string jpegClaiming(std::uint32_t w, std::uint32_t h) {
    return std::string("\xFF\xD8", 2) + "\xFF\xE0" + be16(16) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) +
           "\xFF\xFF" /* fill */ + "\xFF\xC2" + be16(17) + "\x08" + be16(h) + be16(w) + std::string(12, '\x01');
}

std::string gifClaiming(std::uint32_t screenW, std::uint32_t screenH, std::uint32_t frameW, std::uint32_t frameH) {
    return "GIF89a" + le16(screenW) + le16(screenH) + std::string("\x80\x00\x00", 3) + std::string(6, '\0') +
           std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8) + "\x2C" + le16(0) + le16(0) + le16(frameW) +
           le16(frameH) + std::string("\x00\x02\x02\x44\x01\x00\x3B", 7);
}

std::string webp(const std::string& chunk, const std::string& data) {
    std::string body = "WEBP" + chunk + std::string(4, '\0') + data + std::string(16, '\0');
    return "RIFF" + std::string(4, '\0') + body;
}

TEST(PictureHeader, SizeIsReadFromEachFormatsHeader) {
    using F = ImageSize::Format;
    struct Case {
        const char* what;
        std::string bytes;
        F format;
        int w, h;
    };
    const std::vector<Case> cases = {
        {"png", pngClaiming(20000, 3), F::Png, 20000, 3},
        {"png past int", pngClaiming(0xFFFFFFFFu, 1), F::Png, 0x7FFFFFFF, 1},
        {"progressive jpeg after fill bytes", jpegClaiming(60000, 7), F::Jpeg, 60000, 7},
        {"gif frame larger than its screen", gifClaiming(10, 10, 30000, 5), F::Gif, 30000, 10},
        {"gif screen larger than its frame", gifClaiming(40000, 2, 1, 1), F::Gif, 40000, 2},
        {"lossy webp", webp("VP8 ", std::string("\0\0\0\x9D\x01\x2A", 6) + le16(16383) + le16(300)), F::WebP, 16383, 300},
        {"lossless webp", webp("VP8L", std::string("\x2F\xFF\x3F\x00\x00", 5)), F::WebP, 16384, 1},
        {"extended webp", webp("VP8X", std::string(4, '\0') + "\xFF\xFF\xFF" + "\x00\x00\x00"), F::WebP, 16777216, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ImageSize> got = readImageSize(c.bytes);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->format, c.format);
        EXPECT_EQ(got->width, c.w);
        EXPECT_EQ(got->height, c.h);
    }
    // Headers cut anywhere, and bytes of no format read here, claim nothing.
    const std::vector<std::pair<std::string, std::size_t>> wholeHeaders = {
        {pngClaiming(9, 9), 24}, {jpegClaiming(9, 9), 31}, {gifClaiming(9, 9, 9, 9), 36},
        {webp("VP8L", std::string("\x2F\xFF\x3F\x00\x00", 5)), 25}};
    for (const auto& [whole, header] : wholeHeaders) {
        EXPECT_TRUE(readImageSize(whole.substr(0, header)).has_value()) << header;
        for (std::size_t n = 0; n < header; ++n) EXPECT_FALSE(readImageSize(whole.substr(0, n)).has_value()) << n;
    }
    EXPECT_FALSE(readImageSize("BM\x36\x00\x00\x00").has_value());
    EXPECT_FALSE(readImageSize(std::string("\xFF\xD8\xFF\xDA\x00\x02", 6)).has_value());  // scan before any frame
}

long peakResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A reply of a few hundred bytes claiming 12000 x 12000 pixels (over 400 MB to decode) is
// refused before any pixel memory is taken.
TEST(PictureHeader, PictureClaimingTooLargeASideIsNotDecoded) {
    const std::string bomb = pngClaiming(12000, 12000);
    ASSERT_LT(bomb.size(), 100u);
    const long before = peakResidentKb();
    EXPECT_EQ(HtmlPage::decodeImage(bomb), nullptr);
    EXPECT_LT(peakResidentKb() - before, 64 * 1024);
    EXPECT_EQ(HtmlPage::decodeImage(pngClaiming(HtmlPage::kMaxImageSide + 1, 1)), nullptr);
    EXPECT_EQ(HtmlPage::decodeImage(""), nullptr);
}

}  // namespace
}  // namespace pf

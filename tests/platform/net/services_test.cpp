/*
 * Checks the small services around Net: opening addresses in a browser, creating extension
 * contexts from a registry, subscribing to notifications and, without the fixture, encoding
 * bitmaps as PNG. The fixture gives each test a new Net on its own queue and clock, so hooks,
 * registrations and styles set in one test do not reach the next. Refusals are checked by the
 * return value and by the trace text caught while a TraceCapture is in scope.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <stdexcept>

#include "platform/core/clock.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/net.hpp"
#include "platform/net/png.hpp"

namespace pf {
namespace {

class ServicesTest : public ::testing::Test {
protected:
    MainQueue queue;
    VirtualClock clock;
    // Takes the queue and the clock, so it stands after them: members are constructed in this
    // order and destroyed in reverse.
    Net net{queue, clock};
};

TEST_F(ServicesTest, BrowserOpensOnlyWebAddresses) {
    std::vector<std::string> opened;
    net.setBrowserHook([&](const std::string& u) { opened.push_back(u); });
    EXPECT_TRUE(net.openUrl("http://127.0.0.1:8080/api_v1/review.php?app_id=108"));
    EXPECT_TRUE(net.openUrl("HTTPS://example.org/share"));
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://x/", "-h", "mailto:a@b",
                            "http://x/\nrm -rf"}) {
        // A new capture for each address, so the trace of an earlier refusal cannot satisfy the
        // check below.
        TraceCapture traces;
        EXPECT_FALSE(net.openUrl(bad)) << bad;
        EXPECT_TRUE(traces.contains("browser: refused")) << bad;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:8080/api_v1/review.php?app_id=108",
                                                "HTTPS://example.org/share"}));
}

class EchoExtension : public ExtensionContext {
public:
    nlohmann::json call(const std::string& name, const nlohmann::json& args) override {
        if (name == "isSupported") return true;
        if (name == "tweet") return args.size();
        throw std::runtime_error("no method " + name);
    }
};

TEST_F(ServicesTest, ExtensionsComeFromTheRegistry) {
    net.registerExtension("ane.test.Echo", [] { return std::make_unique<EchoExtension>(); });
    auto ctx = net.createExtensionContext("ane.test.Echo");
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->call("isSupported", nlohmann::json::array()), true);
    nlohmann::json args = nlohmann::json::array({"text", nlohmann::json::binary({1, 2, 3}), 4, 5, "png"});
    EXPECT_EQ(ctx->call("tweet", args), 5);
    EXPECT_THROW(ctx->call("other", nlohmann::json::array()), std::runtime_error);

    TraceCapture traces;
    EXPECT_EQ(net.createExtensionContext("ane.unknown"), nullptr);
    EXPECT_TRUE(traces.contains("ane.unknown"));
}

TEST_F(ServicesTest, NotificationsNeedASupportedStyle) {
    RemoteNotifier notifier(net);
    TraceCapture traces;
    EXPECT_FALSE(notifier.subscribe());
    EXPECT_FALSE(notifier.subscribed());
    EXPECT_TRUE(traces.contains("notifications"));

    // The same notifier is asked again, so an earlier refusal must not stick.
    net.notificationStyles = {"alert", "badge", "sound"};
    EXPECT_TRUE(notifier.subscribe());
    std::string token;
    notifier.addEventListener(notifyev::TOKEN, [&](Event& e) { token = e.data; });
    notifier.deliverToken("abc123");
    EXPECT_EQ(token, "abc123");
    EXPECT_NE(net.applicationDescriptor.find("<string>production</string>"), std::string::npos);
}

TEST(Png, EncodesPixelsThatDecodeBackEqual) {
    BitmapData bmp(3, 2, 0xFF000000);
    bmp.setPixel32(0, 0, 0xFFFF0000);
    bmp.setPixel32(1, 0, 0x8000FF00);
    // Alpha 0 with blue still set: the final comparison needs the colour back unchanged, so the
    // encoder may not premultiply or blank transparent pixels.
    bmp.setPixel32(2, 0, 0x000000FF);
    bmp.setPixel32(1, 1, 0x12345678);
    Bytes png = encodePng(bmp);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    std::vector<std::uint32_t> back(6);
    // A row stride of 0 means tightly packed rows, so 3 x 2 words are enough.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, bmp.pixels());

    EXPECT_THROW(encodePng(BitmapData(0, 4)), std::invalid_argument);
}

}  // namespace
}  // namespace pf

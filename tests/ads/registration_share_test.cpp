// The install ping, the push registration and sharing.
#include <regex>

#include "ads/MyDB.hpp"
#include "ads/MyTweet.hpp"
#include "ads_fixture.hpp"
#include "platform/net/notifications.hpp"
#include "system/MyFileObject.hpp"

namespace adtest {
namespace {

const std::string kPing = "/install/vexa_install.php";
const std::string kPush = "/APN/regist.php";

class PingTest : public AdsTest {
protected:
    MyFileObject* so = nullptr;
    void SetUp() override {
        AdsTest::SetUp();
        so = MyFileObject::getLocal("vexa", h.runtime());
    }
};

struct PingCase {
    const char* name;
    testhttp::Reply reply;
    int install;
};
class PingReplyTest : public PingTest, public ::testing::WithParamInterface<PingCase> {};
TEST_P(PingReplyTest, OnlyAWholeReplyCountsAsInstalled) {
    server.script(kPing, GetParam().reply);
    MyDB db(AdPlatform::of(h.runtime()));
    db._install(server.host(), "vexa", so, 1);
    ASSERT_TRUE(settleNet());
    EXPECT_EQ(so->data.value("install", 0), GetParam().install);
    auto r = server.requestsTo(kPing);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(std::regex_match(r[0].rawQuery, std::regex("ram=[0-9]{1,5}&os=1")));
}
INSTANTIATE_TEST_SUITE_P(Replies, PingReplyTest,
                         ::testing::Values(PingCase{"Ok", testhttp::Reply::page("ok"), 1},
                                           PingCase{"ServerError", testhttp::Reply::page("ok", 500), 0},
                                           PingCase{"NotFound", testhttp::Reply::page("", 404), 0},
                                           PingCase{"Dropped", testhttp::Reply::dropped(), 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PingTest, OfflineFirstStartPingsAgainNextTime) {
    MyDB db(AdPlatform::of(h.runtime()));
    db._install("127.0.0.1:1", "vexa", so, 2);
    ASSERT_TRUE(settleNet());
    EXPECT_EQ(so->data.value("install", 0), 0);
    db._install(server.host(), "vexa", so, 2);
    ASSERT_TRUE(settleNet());
    EXPECT_EQ(so->data.value("install", 0), 1);
}

struct DescriptorCase {
    const char* name;
    const char* text;
    const char* div;
};
class DescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};
TEST_P(DescriptorTest, PushEnvironment) { EXPECT_EQ(GtPushIOS::apnDivOf(GetParam().text), GetParam().div); }
// BothLive lists development first and still expects production, so the order of the strings does
// not decide. Blanks are dropped even inside tags and words, including the tab and U+3000, written
// as its UTF-8 bytes E3 80 80. The letter after a hex escape must not be a to f, or it would
// become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, DescriptorTest,
    ::testing::Values(
        DescriptorCase{"BothLive", "<x><string>development</string><string>production</string></x>", "production"},
        DescriptorCase{"ProductionCommented", "<x><!--<string>production</string>--><string>development</string></x>", "development"},
        DescriptorCase{"SpacesInside", "<x>< string >prod uction\t</string></x>", "production"},
        DescriptorCase{"IdeographicSpace", "<x><string>develop\xE3\x80\x80ment</string></x>", "development"},
        DescriptorCase{"None", "<x><string>other</string></x>", ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(AdsTest, PushRegistersAtMostOnceAMinuteAndSendsTheTokenUnlogged) {
    h.runtime().net().notificationStyles = {"alert"};
    GtPushIOS push(AdPlatform::of(h.runtime()), "qmvexa", "1", server.host());
    EXPECT_EQ(push.apn_div, "production");
    push._regist();
    EXPECT_EQ(push.registCalls, 1);
    h.jumpWallClock(59'000);
    push._regist();
    EXPECT_EQ(push.registCalls, 1);
    h.jumpWallClock(1'000);
    push._regist();
    EXPECT_EQ(push.registCalls, 2);
    EXPECT_TRUE(push.notifier()->subscribed());

    server.script(kPush, testhttp::Reply::page("", 500));
    const std::string token = "tok+en/&secret";
    push.notifier()->deliverToken(token);
    ASSERT_TRUE(settleNet());
    auto r = server.requestsTo(kPush);
    ASSERT_EQ(r.size(), 1u);
    std::multimap<std::string, std::string> want = {
        {"registration_id", token}, {"app_id", "qmvexa"}, {"client_id", "1"}, {"apn_div", "production"}};
    EXPECT_EQ(r[0].params, want);
    for (const std::string& line : h.traces().lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    seconds(70);
    EXPECT_EQ(hits(kPush), 1u);  // not retried
}

TEST_F(AdsTest, PushOnThePlatformWithoutNotificationsSubscribesToNothing) {
    GtPushIOS push(AdPlatform::of(h.runtime()), "qmvexa", "1", server.host());
    push._regist();
    EXPECT_TRUE(h.traces().contains("Remote Notifications not supported on this Platform !"));
    EXPECT_FALSE(push.notifier()->subscribed());
    h.runtime().net().applicationDescriptor = "<application/>";
    GtPushIOS broken(AdPlatform::of(h.runtime()), "qmvexa", "1", server.host());
    EXPECT_TRUE(h.traces().contains("ERROR:app.xml"));
    EXPECT_EQ(broken.notifier(), nullptr);
}

// ---- sharing ----

struct Recorded : pf::ExtensionContext {
    explicit Recorded(std::vector<std::pair<std::string, nlohmann::json>>& log, nlohmann::json supported)
        : log_(log), supported_(std::move(supported)) {}
    nlohmann::json call(const std::string& name, const nlohmann::json& args) override {
        // Support queries are answered but not logged, so the log counts only real posts.
        if (name == "isSupported") {
            // A null value stands for an extension that fails when asked.
            if (supported_.is_null()) throw std::runtime_error("broken extension");
            return supported_;
        }
        log_.push_back({name, args});
        return "done";
    }
    // A reference to the fixture's list, which must outlive this object.
    std::vector<std::pair<std::string, nlohmann::json>>& log_;
    nlohmann::json supported_;
};

class ShareTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: tw goes before h, and both before the two lists that
    // the hook and the extensions write to.
    std::vector<std::pair<std::string, nlohmann::json>> calls;
    std::vector<std::string> opened;
    std::unique_ptr<vt::Harness> h;
    std::unique_ptr<MyTweet> tw;
    // Width and height differ so that swapping them in the posted arguments would be noticed.
    pf::BitmapDataPtr picture = std::make_shared<pf::BitmapData>(4, 3, 0xFF336699u);

    void boot(const char* profile, nlohmann::json iosSupported = true) {
        vt::HarnessOptions o;
        o.device = pf::DeviceProfile::make(profile);
        h = std::make_unique<vt::Harness>(o);
        pf::Net& net = h->runtime().net();
        net.setBrowserHook([this](const std::string& u) { opened.push_back(u); });
        net.registerExtension(TweetANE::kExtensionId, [this] { return std::make_unique<Recorded>(calls, true); });
        net.registerExtension(TweetANEiOS::kExtensionId,
                              [this, iosSupported] { return std::make_unique<Recorded>(calls, iosSupported); });
        tw = std::make_unique<MyTweet>(AdPlatform::of(h->runtime()), "127.0.0.1:8080", "Velmora", "vexa");
    }
};

TEST_F(ShareTest, AndroidPostsTheMessageWithAPngAndNeverOpensThePage) {
    boot("android");
    tw->_send_for_image("line", picture);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "tweet");
    const nlohmann::json& a = calls[0].second;
    EXPECT_EQ(a[0], "Velmora\nline\nアプリ→http://127.0.0.1:8080/qmvexa");
    ASSERT_TRUE(a[1].is_binary());
    const auto& png = a[1].get_binary();
    ASSERT_GE(png.size(), 8u);
    // A PNG starts with an 8-byte signature whose first byte is not text; the letters "PNG" follow
    // from index 1.
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(a[2], 4);
    EXPECT_EQ(a[3], 3);
    EXPECT_EQ(a[4], "png");
    EXPECT_TRUE(opened.empty());
    // A missing picture fails inside the wrapper; the caller sees nothing.
    EXPECT_NO_THROW(tw->_send_for_image("x", nullptr));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ShareTest, IosWithTheExtensionPostsTextAndPicture) {
    boot("ios");
    tw->_send_for_image("", picture);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "tweetWithTextImage");
    // An empty line keeps its line break, so two breaks stand between the title and the link.
    EXPECT_EQ(calls[0].second[0], "Velmora\n\nアプリ→http://127.0.0.1:8080/qmvexa");
    EXPECT_TRUE(calls[0].second[1].is_binary());
}

struct PageCase {
    const char* name;
    const char* profile;
    nlohmann::json supported;
};
class SharePageTest : public ShareTest, public ::testing::WithParamInterface<PageCase> {};
TEST_P(SharePageTest, OpensTheSharePageWithoutThePicture) {
    boot(GetParam().profile, GetParam().supported);
    // The text mixes characters that need escaping: + becomes %2B, the space %20, the line break
    // %0A, and the arrow its three UTF-8 bytes, %E2%86%92.
    tw->_send_for_image("a+b c\n→", picture);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              "http://127.0.0.1:8080/api_v1/tw_common.php?in_msg=Velmora%0Aa%2Bb%20c%0A%E2%86%92%0A"
              "%E3%82%A2%E3%83%97%E3%83%AA%E2%86%92http%3A//127.0.0.1%3A8080/qmvexa");
}
// On the desktop both extensions report support and the page still opens, so the device profile
// counts as well. On iOS, an extension that throws is treated like one that says no.
INSTANTIATE_TEST_SUITE_P(Profiles, SharePageTest,
                         ::testing::Values(PageCase{"Desktop", "desktop", true}, PageCase{"IosUnsupported", "ios-noshare", false},
                                           PageCase{"IosBrokenExtension", "ios", nullptr}),
                         [](const auto& i) { return std::string(i.param.name); });

// This differs from the usual URI component encoding, which keeps ~ and escapes @ and /, so a
// ready-made encoder would change the links.
TEST(ShareEncoding, KeepsOnlyLettersDigitsAndSixMarks) {
    EXPECT_EQ(MyTweet::encode("Az09@*_-./"), "Az09@*_-./");
    EXPECT_EQ(MyTweet::encode("+ ~&=#%"), "%2B%20%7E%26%3D%23%25");
}

}  // namespace
}  // namespace adtest

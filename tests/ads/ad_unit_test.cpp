// The web-view advert unit and the manager: requests, reloads, retries, title rules,
// suspension, overlays and taps, against the loopback server with the clock moved here.
#include <ostream>
#include <regex>
#include <string>

#include "ads/AdPage.hpp"
#include "ads_fixture.hpp"

namespace adtest {
namespace {

const std::string kFooter = "/ad/vexa/vexa_fotter.php";
const std::string kRect = "/ad/vexa/vexa_600_500.php";

// Gives the number at the end of a request's query, or -1 when the query does not end in "&xram="
// and digits.
int xramOf(const testhttp::RecordedRequest& r) {
    std::smatch m;
    std::regex re("&xram=([0-9]+)$");
    return std::regex_search(r.rawQuery, m, re) ? std::stoi(m[1]) : -1;
}

TEST_F(AdsTest, ReloadIntervalUnderThirtySecondsIsRefused) {
    AdManager& m = make();
    try {
        // 29 and 30 sit on either side of the limit. The message is compared byte for byte, so a
        // change to its text needs the same change here.
        Ad bad(m, "http://x/?a=1", 29, 10, 10);
        FAIL() << "29 s accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "AD ERROR:リロード秒数は30秒以上にしてください");
    }
    EXPECT_NO_THROW(Ad(m, "http://x/?a=1", 30, 10, 10));
}

TEST_F(AdsTest, FactoryBuildsEachPageWithItsQueryAndSize) {
    AdManager& m = make(640, 1136);
    Ad* footer = m.addFotter();
    Ad* r420 = m.addRectangle(420);
    Ad* wide = m.addNativeWide(150);
    Ad* icon = m.addIcon(100, "00FF00");
    Ad* feed = m.addInFeed(600, 120, "224422", "000000");
    // The expected heights follow from the widths: 420 * 5 / 6 = 350 for the rectangle and 150 * 3
    // / 5 = 90 for the wide unit.
    EXPECT_EQ(r420->url_width, 420);
    EXPECT_EQ(r420->url_height, 350);
    EXPECT_EQ(wide->url_height, 90);
    std::string base = "http://" + server.host();
    EXPECT_EQ(r420->adUrl, base + kRect + "?app_id=108&width=420&v_no=1.1.0");
    EXPECT_EQ(icon->adUrl, base + "/ad/vexa/vexa_icon.php?app_id=108&width=100&bgcolor=00FF00&icon_no=1&v_no=1.1.0");
    EXPECT_EQ(feed->adUrl, base + "/ad/vexa/vexa_feed.php?app_id=108&icon_width=120&all_width=600&bgcolor=224422&textcolor=000000&v_no=1.1.0");
    // The footer sits at the bottom of the display and asks at once; the others wait.
    EXPECT_EQ(footer->adY, 948);
    EXPECT_EQ(footer->adW, 640);
    ASSERT_TRUE(settleNet());
    auto asked = server.requestsTo(kFooter);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(std::regex_match(asked[0].rawQuery, std::regex("app_id=108&v_no=1\\.1\\.0&xram=[0-9]+")));
    int n = xramOf(asked[0]);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 1000);
    EXPECT_EQ(hits(kRect), 0u);
}

struct FooterPlace {
    int w, h, x, y;
};
std::string displayName(const FooterPlace& c) { return std::to_string(c.w) + "x" + std::to_string(c.h); }
void PrintTo(const FooterPlace& c, std::ostream* os) { *os << displayName(c); }
class FooterPlaceTest : public AdsTest, public ::testing::WithParamInterface<FooterPlace> {};
TEST_P(FooterPlaceTest, BottomEdgeOfTheDisplay) {
    const FooterPlace& c = GetParam();
    Ad* f = make(c.w, c.h).addFotter();
    EXPECT_EQ(f->adX, c.x);
    EXPECT_EQ(f->adY, c.y);
    EXPECT_EQ(f->adW, c.w);
}
INSTANTIATE_TEST_SUITE_P(Displays, FooterPlaceTest,
                         ::testing::Values(FooterPlace{640, 960, 0, 860}, FooterPlace{640, 1136, 0, 948},
                                           FooterPlace{640, 1137, 0, 948}, FooterPlace{720, 960, -40, 860}),
                         [](const auto& i) { return displayName(i.param); });

struct TitleCase {
    const char* name;
    const char* title;
    bool failsInUnit;     // tested from the first character
    bool failsInOwnApp;   // tested from the second
};
// Needs no runtime or server, since titleFails() takes just a title and the position to search
// from. In "Notice" the text "Not" is found from 0, but from 1 it is cut off and the title passes.
// "Not Not" fails both times because its second "Not" starts at 4.
class TitleRuleTest : public ::testing::TestWithParam<TitleCase> {};
TEST_P(TitleRuleTest, FailureTexts) {
    const TitleCase& c = GetParam();
    EXPECT_EQ(adpage::titleFails(c.title, 0), c.failsInUnit);
    EXPECT_EQ(adpage::titleFails(c.title, 1), c.failsInOwnApp);
}
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleRuleTest,
    ::testing::Values(TitleCase{"Empty", "", true, true}, TitleCase{"Good", "Advert", false, false},
                      TitleCase{"NoticeAtStart", "Notice", true, false}, TitleCase{"InsideAWord", "xxNotxx", true, true},
                      TitleCase{"NotFound", "404 Not Found", true, true}, TitleCase{"LaterNumber", "My 404", true, true},
                      TitleCase{"JapaneseAtStart", "ページが見つかりません", true, false},
                      TitleCase{"NotTwice", "Not Not", true, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(AdsTest, WantedFooterReloadsEverySixtySecondsAndStaysShown) {
    Ad* f = make().addFotter();
    f->_start();
    ASSERT_TRUE(settleNet());
    EXPECT_TRUE(f->shown());
    EXPECT_TRUE(ads->sinsaCheck());
    // The first page loaded at virtual time 0, as settleNet() does not move the clock. 59.5 and
    // 60.5 seconds therefore lie on either side of the 60-second reload, and the last check, at
    // 120.5, is just past the second one.
    seconds(59.5);
    EXPECT_EQ(hits(kFooter), 1u);
    seconds(1);
    EXPECT_EQ(hits(kFooter), 2u);
    EXPECT_TRUE(f->shown());
    seconds(60);
    EXPECT_EQ(hits(kFooter), 3u);
}

TEST_F(AdsTest, StoppedFooterWaitsThenShowsItsOldPageAndAsksAtTheNextTick) {
    Ad* f = make().addFotter();
    f->_start();
    settleNet();
    f->_stop();
    EXPECT_FALSE(f->shown());
    seconds(130);
    EXPECT_EQ(hits(kFooter), 1u);
    f->_start();
    EXPECT_TRUE(f->shown());
    // The old page shows at once, while the overdue request waits for the next one-second tick,
    // which 1.1 seconds covers.
    seconds(1.1);
    EXPECT_EQ(hits(kFooter), 2u);
}

TEST_F(AdsTest, FailedPageAsksAgainEveryTenSecondsWantedOrNot) {
    // The title contains "Not", so the request succeeds but the unit counts as failed.
    server.script(kFooter, testhttp::Reply::page(page("Notice")));
    Ad* f = make().addFotter();
    f->_start();
    settleNet();
    EXPECT_EQ(f->ngFlg, 1);
    EXPECT_FALSE(f->shown());
    EXPECT_FALSE(ads->sinsaCheck());
    f->_stop();
    seconds(9.5);
    EXPECT_EQ(hits(kFooter), 1u);
    seconds(1);
    EXPECT_EQ(hits(kFooter), 2u);
    server.script(kFooter, testhttp::Reply::page(page("Advert")));
    f->_start();
    // The clock stands at about 10.5 seconds, so this runs to 20.5 and passes the next attempt,
    // due at about 20.
    seconds(10);
    EXPECT_TRUE(f->is_conmplete());
    EXPECT_TRUE(f->shown());
}

// A reply that is not a whole 200 page never becomes an advert, whatever its title.
struct HostileCase {
    const char* name;
    testhttp::Reply reply;
};
class HostilePageTest : public AdsTest, public ::testing::WithParamInterface<HostileCase> {};
TEST_P(HostilePageTest, UnitFailsAndNothingOpens) {
    server.script(kFooter, GetParam().reply);
    Ad* f = make().addFotter();
    f->_start();
    // The limit is in real time, raised from the usual 10 seconds to give the 100 MB reply room to
    // arrive.
    ASSERT_TRUE(settleNet(std::chrono::seconds(20)));
    EXPECT_EQ(f->ngFlg, 1);
    EXPECT_FALSE(f->shown());
    EXPECT_FALSE(ads->sinsaCheck());
    EXPECT_TRUE(opened.empty());
}
// The titles, where a reply has one, would pass the title rule, so what makes the unit fail is the
// status, the size, the broken header, the lost connection or the redirect.
INSTANTIATE_TEST_SUITE_P(
    Replies, HostilePageTest,
    ::testing::Values(HostileCase{"NotFound", testhttp::Reply::page(page("Advert"), 404)},
                      HostileCase{"ServerError", testhttp::Reply::page(page("Advert"), 500)},
                      HostileCase{"HundredMegabytes", testhttp::Reply::page("<title>Big</title>" + std::string(100u << 20, 'x'))},
                      HostileCase{"Malformed", testhttp::Reply::garbled("HTTP/9 banana\r\n\x01\x02\r\n\r\n<title>Advert</title>")},
                      HostileCase{"DroppedConnection", testhttp::Reply::dropped()},
                      HostileCase{"RedirectToFile", testhttp::Reply::redirect("file:///etc/passwd")}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(AdsTest, ServerThatNeverAnswersLeavesTheUnitLoadingAndTheFramesRunning) {
    server.script(kFooter, testhttp::Reply::hanging());
    Ad* f = make().addFotter();
    f->_start();
    ASSERT_TRUE(server.waitForRequests(2));  // the list and the footer
    // The frames go on (nothing waits for the reply) and the unit stays loading.
    std::uint64_t before = h.runtime().frameCount();
    frames(24 * 5, false);
    EXPECT_EQ(h.runtime().frameCount(), before + 24 * 5);
    EXPECT_EQ(f->ngFlg, 0);
    EXPECT_EQ(f->compFlg, 0);
    EXPECT_FALSE(f->shown());
    server.stop();
}

TEST_F(AdsTest, BannerUnderTheInterstitialSuspendsItselfAndComesBackOnResume) {
    AdManager& m = make();
    m.useInterAdMC();
    Ad* f = m.addFotter();
    settleNet();
    ASSERT_TRUE(m._start_interAdMC());
    f->_start();
    EXPECT_FALSE(f->shown());
    EXPECT_TRUE(m.interAdMC->ad->shown());  // an interstitial unit is not held back by itself
    // Stands for a tap on the interstitial's close button. No second _start() follows, so the
    // banner comes back because its earlier start was remembered while it was held back.
    host->onTap();
    EXPECT_FALSE(m._is_disp_interAdMC());
    EXPECT_TRUE(f->shown());
}

TEST_F(AdsTest, SuspendThenResumeShowsOnlyTheWantedGoodUnitsAndStopForgetsThem) {
    AdManager& m = make();
    Ad* f = m.addFotter();
    Ad* r = m.addRectangle(360);
    Ad* r2 = m.addRectangle(600);
    // A rectangle needs a place before it can start; without one _start() is refused, as the
    // parked rectangle test shows. x = 140 centres it: (640 - 360) / 2.
    r->_set_position_old(140, 300, 360, 300);
    f->_start();
    r->_start();
    settleNet();
    m._adChudanAll();
    EXPECT_FALSE(f->shown());
    EXPECT_FALSE(r->shown());
    m._adActiveAll();
    EXPECT_TRUE(f->shown());
    EXPECT_TRUE(r->shown());
    EXPECT_FALSE(r2->shown());
    // Stopping clears the wish that suspending keeps, so the same _adActiveAll() call that brought
    // both units back above now shows neither.
    m._adStopAll();
    m._adActiveAll();
    EXPECT_FALSE(f->shown());
    EXPECT_FALSE(r->shown());
}

TEST_F(AdsTest, ParkedRectangleStartedWithoutAGuideWarnsAndStaysUnwanted) {
    Ad* r = make().addRectangle(360);
    h.traces().clear();
    r->_start();
    EXPECT_TRUE(h.traces().contains("広告スタート命令きたけど、引数の位置指定がない"));
    EXPECT_EQ(r->StartFlg, 0);
    settleNet();
    EXPECT_EQ(hits(kRect), 0u);
}

TEST_F(AdsTest, ApplicationSuspensionStopsTheTimerAndResumeGoesOnCounting) {
    Ad* f = make().addFotter();
    f->_start();
    settleNet();
    seconds(20.5);
    host->suspended = 1;
    // A little over a second, so that the next tick sees the suspension and switches the timer
    // off. The count is read after that, when it stands still.
    seconds(1.2);
    EXPECT_EQ(f->timerFlg, 0);
    int count = f->timerCnt;
    seconds(100);
    host->suspended = 0;
    f->_onActive();
    EXPECT_EQ(f->timerCnt, count);
    // With a count of 20, for example, this waits 39.5 seconds and stops half a second short of
    // 60, as the 100 suspended seconds must add nothing. The further second crosses the limit.
    seconds(60 - count - 0.5);
    EXPECT_EQ(hits(kFooter), 1u);
    seconds(1);
    EXPECT_EQ(hits(kFooter), 2u);
}

// ---- taps ----

class AdTapTest : public AdsTest {
protected:
    Ad* footer = nullptr;
    // Brings a footer to the shown state. Replies must be scripted before this call, since make()
    // already asks for the list and addFotter() for the page. With withList false the list body is
    // empty, so there are no exception entries.
    void ready(bool withList = true) {
        if (!withList) server.script("/api_v1/ad_ng_list.php", testhttp::Reply::page(""));
        footer = make().addFotter();
        footer->_start();
        ASSERT_TRUE(settleNet());
        ASSERT_TRUE(footer->shown());
    }
    // The point lies inside the footer, which starts at y = 860 on the 640 x 960 display. The
    // result is false when no shown view takes the tap.
    bool tapFooter() { return pf::WebView::routeTap(320, 900); }
};

TEST_F(AdTapTest, TapOnTheShownAdvertOpensItsLinkOnceInTheBrowser) {
    ready();
    int clicks = 0;
    footer->addEventListener(Ad::CLICK, [&](pf::Event&) { ++clicks; });
    EXPECT_TRUE(tapFooter());
    EXPECT_EQ(opened, std::vector<std::string>{server.url("/app/store.php")});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(footer->webView->location(), footer->adUrl_ram);
    settleNet();
    EXPECT_EQ(hits("/app/store.php"), 0u);
    // A second tap is a second opening; the view is still on its advert.
    tapFooter();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(AdTapTest, EmptyExceptionListLetsTheViewFollowItself) {
    ready(false);
    tapFooter();
    settleNet();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(hits("/app/store.php"), 1u);
}

TEST_F(AdTapTest, ListedNetworkRunsInTheViewAndLaterTapsStillGoToTheBrowser) {
    // This relative link resolves to the loopback server, whose /adnet/ path is the one entry in
    // the fixture's default list.
    std::string net = "/adnet/landing.php";
    server.script(kFooter, testhttp::Reply::page(page("Advert", net)));
    server.script(net, testhttp::Reply::page(page("Network page", "http://elsewhere.example/x")));
    ready();
    tapFooter();
    settleNet();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(hits(net), 1u);
    // Left the advert page: interception still holds and the page cannot roam in the view.
    tapFooter();
    EXPECT_EQ(opened, std::vector<std::string>{"http://elsewhere.example/x"});
}

TEST_F(AdTapTest, OnlyWebAddressesOpenAndOnlyFromATapInTheShownView) {
    server.script(kFooter, testhttp::Reply::page(page("Advert", "file:///etc/passwd")));
    ready();
    tapFooter();
    EXPECT_TRUE(opened.empty());
    // A navigation without a tap (as a script or a refresh would ask) opens nothing.
    pf::Event e;
    e.type = pf::webev::LOCATION_CHANGING;
    e.cancelable = true;
    e.data = "http://elsewhere.example/";
    footer->webView->dispatchEvent(e);
    EXPECT_TRUE(e.isDefaultPrevented());
    EXPECT_TRUE(opened.empty());
    // Hidden: a tap cannot reach it at all.
    footer->_stop();
    EXPECT_FALSE(tapFooter());
    EXPECT_TRUE(opened.empty());
}

TEST_F(AdTapTest, PageWithAScriptNavigationOpensNothing) {
    server.script(kFooter, testhttp::Reply::page(
                               "<title>Advert</title><script>window.open('http://evil.example/');"
                               "location.href='http://evil.example/';</script><meta http-equiv=refresh content=\"0;url=http://evil.example/\">"));
    ready();
    // Long enough for a navigation to happen, yet well below the 60-second reload, so the view's
    // address can still be compared with the one first asked for.
    seconds(5);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(footer->webView->location(), footer->adUrl_ram);
}

TEST_F(AdTapTest, RedirectToAnotherHostOpensNothingByItselfAndTapsStillLeaveTheView) {
    // The second server has another port, so the list entry for the first does not cover it. Its
    // link "/there" is resolved against the address after the redirect, which is why the tap must
    // open a URL on this server.
    testhttp::LoopbackServer other;
    other.setFallback(testhttp::Reply::page(page("Elsewhere", "/there")));
    server.script(kFooter, testhttp::Reply::redirect(other.url("/landing")));
    ready();
    EXPECT_EQ(footer->webView->location(), other.url("/landing"));
    seconds(3);
    EXPECT_TRUE(opened.empty());
    tapFooter();
    EXPECT_EQ(opened, std::vector<std::string>{other.url("/there")});
    settleNet();
    EXPECT_EQ(other.requestsTo("/there").size(), 0u);
    other.stop();
}

struct EntryCase {
    const char* name;
    const char* entry;
    const char* target;
    bool allows;
};
class ExceptionEntryTest : public ::testing::TestWithParam<EntryCase> {};
TEST_P(ExceptionEntryTest, HostAndPathPrefix) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(adpage::entryAllows(c.entry, c.target), c.allows);
}
// The host, with its port, must match as a whole, so "ads.example" does not cover
// ads.example.evil.example. The path must match as a prefix: "/click/" covers /click/3?a=1 but not
// /other/, and a match inside the query does not count. Blanks, line ends and a scheme around an
// entry are ignored, as is letter case in the host. Entries such as "/", "h" or blanks allow
// nothing here.
INSTANTIATE_TEST_SUITE_P(
    Entries, ExceptionEntryTest,
    ::testing::Values(EntryCase{"HostAndPath", "ads.example/click/", "http://ads.example/click/3?a=1", true},
                      EntryCase{"WithScheme", " https://ads.example/click\r\n", "http://ADS.example/click", true},
                      EntryCase{"OtherPath", "ads.example/click/", "http://ads.example/other/", false},
                      EntryCase{"InQueryOnly", "ads.example/click/", "http://evil.example/?u=ads.example/click/", false},
                      EntryCase{"SubdomainTrick", "ads.example", "http://ads.example.evil.example/", false},
                      EntryCase{"WithPort", "127.0.0.1:8390/adnet/", "http://127.0.0.1:8390/adnet/x", true},
                      EntryCase{"LoneSlash", "/", "http://anything.example/", false},
                      EntryCase{"LoneLetter", "h", "http://h.example/", false},
                      EntryCase{"Blank", "  \r\n", "http://a.example/", false},
                      EntryCase{"NotWeb", "ads.example/", "file://ads.example/", false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace adtest

// The exception list, the interstitial, the own-app advert and the wall.
#include <ostream>
#include <regex>
#include <set>

#include "ads/InterAdMC.hpp"
#include "ads_fixture.hpp"
#include "platform/io/storage.hpp"

namespace adtest {
namespace {

const std::string kList = "/api_v1/ad_ng_list.php";
const std::string kInter = "/ad/vexa/vexa_600_500.php";
const std::string kOwnApp = "/app_cm/300x250_disp_ver2.php";
const std::string kWall = "/prof/index.php";

// Reads the list from the persistent store rather than from the manager, so a test can tell
// whether a change was saved as well as held in memory.
std::vector<std::string> storedList(vt::Harness& h) {
    std::vector<std::string> out;
    pf::KeyValueStore* s = h.runtime().keyValueStores().open("ng_ad_string");
    for (const auto& e : s->get("ngArray")) out.push_back(e.get<std::string>());
    return out;
}

// ---- exception list ----

struct ListCase {
    const char* name;
    const char* body;
    std::vector<std::string> list;
};
class ListReplyTest : public AdsTest, public ::testing::WithParamInterface<ListCase> {};
TEST_P(ListReplyTest, ReplySplitAtCarriageReturnLineFeed) {
    server.script(kList, testhttp::Reply::page(GetParam().body));
    make();
    ASSERT_TRUE(settleNet());
    EXPECT_EQ(ads->adNG->get_ng_list(), GetParam().list);
    EXPECT_EQ(storedList(h), GetParam().list);
    // Forty seconds span the 15-second retry beats at 15 and 30, so a list that kept asking would
    // show more than one request.
    seconds(40);
    auto asked = server.requestsTo(kList);
    ASSERT_EQ(asked.size(), 1u);  // a reply ends the attempts of the run
    EXPECT_TRUE(std::regex_match(asked[0].rawQuery, std::regex("xram=([1-9][0-9]{0,2}|1000)")));
}
// Splitting happens at "\r\n" alone, so "a\nb" stays one entry. An empty line between two entries
// is kept as "", while the line end after the last entry adds none, and a body of nothing but
// blanks gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ListReplyTest,
    ::testing::Values(ListCase{"TwoLines", "a.example/x\r\nb.example/y\r\n", {"a.example/x", "b.example/y"}},
                      ListCase{"LineFeedsOnly", "a\nb", {"a\nb"}},
                      ListCase{"EmptyLineKept", "a\r\n\r\nb", {"a", "", "b"}},
                      ListCase{"Blank", " \r\n ", {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(AdsTest, ListTimesOutAfterTenSecondsAndRetriesOnTheFifteenSecondBeat) {
    server.script(kList, testhttp::Reply::hanging());
    make();
    ASSERT_TRUE(server.waitForRequests(1));
    // The clock goes to 9.9, 10.1, 24.9 and 25.2, so each limit is checked just before and just
    // after. The frames do not wait for the network, since the hanging request would hold up each
    // one.
    seconds(9.9, false);
    EXPECT_FALSE(h.traces().contains("★ADNG取得：タイムアウト"));
    seconds(0.2, false);
    EXPECT_TRUE(h.traces().contains("★ADNG取得：タイムアウト"));
    seconds(14.8, false);
    EXPECT_EQ(hits(kList), 1u);
    seconds(0.3, false);
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(hits(kList), 2u);  // 25 s: time-out at 10, retry tick at 25
    server.stop();
}

struct BadListCase {
    const char* name;
    testhttp::Reply reply;
};
class BadListTest : public AdsTest, public ::testing::WithParamInterface<BadListCase> {};
TEST_P(BadListTest, NeverReplacesTheStoredListAndIsTriedAgain) {
    // Stored before make(), because the saved list is loaded while the manager is being set up.
    h.runtime().keyValueStores().open("ng_ad_string")->set("ngArray", nlohmann::json::array({"kept.example/"}));
    server.script(kList, GetParam().reply);
    make();
    ASSERT_TRUE(settleNet());
    EXPECT_EQ(ads->adNG->get_ng_list(), std::vector<std::string>{"kept.example/"});
    EXPECT_EQ(storedList(h), std::vector<std::string>{"kept.example/"});
    seconds(15.5);
    EXPECT_EQ(hits(kList), 2u);
}
// The 404 body would be a usable list, and the large one is 1,048,586 bytes, ten above a megabyte,
// so it is the status or the size that must turn them down.
INSTANTIATE_TEST_SUITE_P(
    Replies, BadListTest,
    ::testing::Values(BadListCase{"ServerError", testhttp::Reply::page("<html>oops</html>", 500)},
                      BadListCase{"NotFound", testhttp::Reply::page("x.example/\r\n", 404)},
                      BadListCase{"OneMegabyte", testhttp::Reply::page(std::string(1024 * 1024 + 10, 'a'))},
                      BadListCase{"NoContentStatus", testhttp::Reply::page("", 204)},
                      BadListCase{"Dropped", testhttp::Reply::dropped()}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(AdsTest, ListOfAnEarlierRunIsThereBeforeAnyReply) {
    h.runtime().keyValueStores().open("ng_ad_string")->set("ngArray", nlohmann::json::array({"old.example/"}));
    server.script(kList, testhttp::Reply::hanging());
    make();
    EXPECT_EQ(ads->adNG->get_ng_list(), std::vector<std::string>{"old.example/"});
    server.stop();
}

// ---- interstitial ----

class InterTest : public AdsTest {
protected:
    InterAdMC* inter = nullptr;
    void ready(int height = 960) {
        make(640, height).useInterAdMC();
        inter = ads->interAdMC.get();
        // 60 seconds at the host's 24 frames a second give the idle limit of 1440 frames that the
        // tests count against.
        inter->setHouchiDispSec(60);
        ASSERT_TRUE(settleNet());
        ASSERT_TRUE(inter->ad1->is_conmplete());
        auto asked = server.requestsTo(kInter);
        ASSERT_EQ(asked.size(), 1u);  // ad1 at once; ad2 at its first renewal
        // xram is random, so just the fixed start of the query is compared; rfind at position 0
        // tests for a prefix.
        EXPECT_EQ(asked[0].rawQuery.rfind("app_id=108&v_no=1.1.0&xram=", 0), 0u);
    }
};

TEST_F(InterTest, IdleLimitRenewsAheadAtThirteenSixtyEightAndShowsAtFourteenForty) {
    ready();
    EXPECT_EQ(inter->houchiFPSCntMax, 1440);
    EXPECT_EQ(inter->adChangeCntMax, 1440);
    // A value above adChangeCntMax (1440) makes a renewal due, so the idle count triggers it on
    // reaching 1368, which is 72 frames or three seconds before the limit. Afterwards
    // adChangeCntMax is 2160, one and a half times as long.
    inter->adChangeCntNow = 2000;  // long since the last renewal
    frames(1367);
    EXPECT_FALSE(h.traces().contains("インタースティシャルリロード"));
    frames(1);
    EXPECT_EQ(inter->houchiFPSCntNow, 1368);
    EXPECT_TRUE(h.traces().contains("インタースティシャルリロード"));
    EXPECT_EQ(inter->adChangeCntMax, 2160);
    settleNet();
    EXPECT_TRUE(inter->ad2->is_conmplete());  // ad2 had the older (no) stamp, so it was renewed
    // 1368 + 71 = 1439 is one frame short of the limit; the next frame reaches 1440 and shows the
    // interstitial. settleNet() above adds no frames to the count.
    frames(71);
    EXPECT_EQ(inter->dispFlg, 0);
    frames(1);
    EXPECT_EQ(inter->dispFlg, 1);
    EXPECT_EQ(inter->houtiDisp, 1);
    EXPECT_EQ(host->calls.back(), "bgmPause");
    // While shown the count stands still.
    frames(100);
    EXPECT_EQ(inter->houchiFPSCntNow, 0);
    host->onTap();
    EXPECT_EQ(inter->dispFlg, 0);
    EXPECT_EQ(host->calls.back(), "bgmResume");
}

TEST_F(InterTest, IdleCountNeedsTheGateTheTriggerAndNoTouch) {
    make().useInterAdMC();
    inter = ads->interAdMC.get();
    inter->setHouchiDispSec(60);
    server.script(kInter, testhttp::Reply::page(page("Not here")));
    settleNet();
    frames(50);
    EXPECT_EQ(inter->houchiFPSCntNow, 0);  // gate closed: no good page in this run
    // Opens the gate by hand, as no good page has loaded. From here on the touch, the trigger and
    // the suspension are tried one at a time, with the other conditions for counting met.
    ads->checkOKFlg = 1;
    frames(50);
    EXPECT_EQ(inter->houchiFPSCntNow, 50);
    pf::Event move;
    move.type = pf::ev::MOUSE_MOVE;
    layer->dispatchEvent(move);
    EXPECT_EQ(inter->houchiFPSCntNow, 0);
    inter->setHouchiOn(false);
    frames(20);
    EXPECT_EQ(inter->houchiFPSCntNow, 0);
    inter->setHouchiOn(true);
    host->suspended = 1;
    frames(20);
    EXPECT_EQ(inter->houchiFPSCntNow, 0);
}

TEST_F(InterTest, IdleShowingEndedByASceneChangeResumesTheMusic) {
    ready();
    ASSERT_TRUE(inter->_start_houchi());
    ads->_stop_interAdMC();
    EXPECT_EQ(inter->dispFlg, 0);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"bgmPause", "bgmResume"}));
}

TEST_F(InterTest, EqualStampsShowTheSecondAndRenewTheFirst) {
    ready();
    // ready() loaded ad1 alone, so ad2 needs a page before the stamps can decide between two good
    // units.
    inter->ad2->_reload();
    settleNet();
    inter->ad1->timeStamp = inter->ad2->timeStamp = 1234;
    ASSERT_TRUE(ads->_start_interAdMC());
    EXPECT_EQ(inter->ad, inter->ad2.get());
    EXPECT_TRUE(inter->ad2->shown());
    ads->_stop_interAdMC();
    std::size_t before = hits(kInter);
    // Pushes the count past the limit so that a renewal is due. One more request and a new stamp
    // on ad1 show that a tie renews ad1, the unit that was not shown.
    inter->adChangeCntNow = inter->adChangeCntMax + 1;
    inter->ad_reload();
    settleNet();
    EXPECT_EQ(hits(kInter), before + 1);
    EXPECT_GT(inter->ad1->timeStamp, 1234);
}

TEST_F(InterTest, WithoutAGoodUnitNothingShowsAndNothingCloses) {
    server.script(kInter, testhttp::Reply::page(page("404")));
    make().useInterAdMC();
    settleNet();
    h.traces().clear();
    EXPECT_FALSE(ads->_start_interAdMC());
    EXPECT_TRUE(h.traces().contains("インタースティシャルのロードがされてない！"));
}

TEST_F(InterTest, SixShowingsMeetSixCharactersAndAStartWhileShownDrawsAnother) {
    ready();
    std::set<int> seen;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(ads->_start_interAdMC());
        seen.insert(inter->lastChara);
        auto* text = inter->talk1 ? dynamic_cast<pf::DisplayObjectContainer*>(inter->talk1)->getChildByName("interText") : nullptr;
        EXPECT_NE(text, nullptr);
        if (i % 2 == 0) host->onTap();  // both ways of ending: button and a second start
    }
    // Six different characters in six showings mean that none repeats within a round. The seventh
    // start begins a new round, which leaves five in currentArray after the draw.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_TRUE(ads->_start_interAdMC());
    EXPECT_TRUE(inter->currentArray.size() == 5u);
}

struct ShiftCase {
    int height;
    double shift;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << "height " << c.height; }
class InterShiftTest : public InterTest, public ::testing::WithParamInterface<ShiftCase> {};
TEST_P(InterShiftTest, AdvertFrameAndButtonMoveToTheMiddle) {
    ready(GetParam().height);
    EXPECT_DOUBLE_EQ(inter->ad_dummy->y, 240 + GetParam().shift);
    EXPECT_DOUBLE_EQ(inter->close_btn->y, 160 + GetParam().shift);
    EXPECT_DOUBLE_EQ(inter->talk1->y, 30);
    EXPECT_EQ(inter->ad1->adY, 240 + GetParam().shift);
}
INSTANTIATE_TEST_SUITE_P(Heights, InterShiftTest, ::testing::Values(ShiftCase{960, 0}, ShiftCase{1136, 88}, ShiftCase{1137, 89}),
                         [](const auto& i) { return "Height" + std::to_string(i.param.height); });

// ---- own-app advert ----

TEST_F(AdsTest, OwnAppAdvertReadyBeforeTheTitleShowsAtOnceWithoutATimeOut) {
    make().useJishaZengamen();
    settleNet();
    ads->_start_jishaZengamen();
    EXPECT_EQ(host->calls, std::vector<std::string>{"ok"});
    EXPECT_EQ(ads->zengamenCnt, 1);
    EXPECT_TRUE(ads->_is_disp_jishaZengamen());
    EXPECT_EQ(ads->jishaZengamen->timerFlg, 0);
    seconds(4);
    EXPECT_EQ(host->calls, std::vector<std::string>{"ok"});
    auto r = server.requestsTo(kOwnApp);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rawQuery.rfind("app_id=108&v_no=1.1.0&xram=", 0), 0u);
}

TEST_F(AdsTest, OwnAppAdvertNotReadyGivesUpAfterThreeSecondsAndIsNotAskedAgain) {
    server.script(kOwnApp, testhttp::Reply::hanging());
    make().useJishaZengamen();
    ASSERT_TRUE(server.waitForRequests(2));
    ads->_start_jishaZengamen();
    seconds(2.9, false);
    EXPECT_TRUE(host->calls.empty());
    seconds(0.2, false);
    EXPECT_EQ(host->calls, std::vector<std::string>{"ng"});
    EXPECT_FALSE(ads->_is_disp_jishaZengamen());
    // A second start runs the three seconds again and reports again, but sends no new request.
    ads->_start_jishaZengamen();
    seconds(3.1, false);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"ng", "ng"}));
    EXPECT_EQ(hits(kOwnApp), 1u);
    server.stop();
}

TEST_F(AdsTest, OwnAppAdvertClosedWhileLoadingDisarmsItsTimeOut) {
    server.script(kOwnApp, testhttp::Reply::hanging());
    make().useJishaZengamen();
    Ad* f = ads->addFotter();
    f->_start();
    ads->_start_jishaZengamen();
    // Closing reports "stop"; if the time-out stayed armed, the five seconds below would add "ng"
    // to the list.
    ads->_stop_jishaZengamen();
    seconds(5, false);
    EXPECT_EQ(host->calls, std::vector<std::string>{"stop"});
    server.stop();
}

// The start of a failed advert still counts in zengamenCnt, but it shows nothing and so must not
// suspend the footer.
TEST_F(AdsTest, FailedOwnAppAdvertLeavesTheBannersAlone) {
    server.script(kOwnApp, testhttp::Reply::page(page("Page 404")));
    make().useJishaZengamen();
    Ad* f = ads->addFotter();
    f->_start();
    settleNet();
    EXPECT_EQ(ads->jishaZengamen->stat, 9);
    ASSERT_TRUE(f->shown());
    ads->_start_jishaZengamen();
    EXPECT_EQ(ads->zengamenCnt, 1);
    EXPECT_TRUE(f->shown());
}

TEST_F(AdsTest, OwnAppTitleStartingWithAFailureTextIsGoodAndItsTapOpensTheBrowser) {
    // A banner with this title would fail, since "Not" stands at position 0. Own-app titles are
    // searched from position 1, so it passes and stat becomes 2.
    server.script(kOwnApp, testhttp::Reply::page(page("Notice of apps", "http://store.example/app/1")));
    make().useJishaZengamen();
    settleNet();
    ads->_start_jishaZengamen();
    EXPECT_EQ(ads->jishaZengamen->stat, 2);
    EXPECT_TRUE(pf::WebView::routeTap(320, 480));
    EXPECT_EQ(opened, std::vector<std::string>{"http://store.example/app/1"});
}

TEST_F(AdsTest, OwnAppAdvertLetsItsNetworkRunInsideButNotAnAddressThatOnlyNamesIt) {
    std::string net = "/adnet/offer.php";
    server.script(kOwnApp, testhttp::Reply::page(page("Apps", net)));
    // This page's link has the listed path in its query, where it must not count: the first tap
    // stays in the view through a real match, the second goes to the browser.
    server.script(net, testhttp::Reply::page(page("Offer", "http://evil.example/?go=/adnet/")));
    make().useJishaZengamen();
    settleNet();
    ads->_start_jishaZengamen();
    pf::WebView::routeTap(320, 480);
    settleNet();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(hits(net), 1u);
    pf::WebView::routeTap(320, 480);
    EXPECT_EQ(opened, std::vector<std::string>{"http://evil.example/?go=/adnet/"});
}

// ---- wall ----

TEST_F(AdsTest, WallAsksWithItsSizeOnceAndReusesTheGoodPage) {
    // The wall is asked for at its first start, not when it is set up. Its size is the display
    // less 20 in width and 120 in height: 640 x 1136 gives 620 x 1016.
    make(640, 1136).useJishaWall(nullptr, nullptr, nullptr);
    settleNet();
    EXPECT_EQ(hits(kWall), 0u);
    ads->_start_jishaWall();
    settleNet();
    auto r = server.requestsTo(kWall);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rawQuery.rfind("app_id=108&v_no=1.1.0&width=620&height=1016&xram=", 0), 0u);
    pf::Rect v = ads->jishaWall->adZengamen->webView->viewPort;
    EXPECT_DOUBLE_EQ(v.width, 620);
    EXPECT_DOUBLE_EQ(v.height, 1016);
    EXPECT_EQ(ads->jishaWall->stat, 2);
    ads->_stop_jishaWall();
    EXPECT_EQ(host->calls.back(), "wallStop");
    // Hiding empties the view port but keeps the page, which is why the second start shows it with
    // no new request.
    EXPECT_TRUE(ads->jishaWall->adZengamen->webView->viewPort.empty());
    ads->_start_jishaWall();
    settleNet();
    EXPECT_EQ(hits(kWall), 1u);
    EXPECT_FALSE(ads->jishaWall->adZengamen->webView->viewPort.empty());
}

TEST_F(AdsTest, WallOpenedOverTheOwnAppAdvertClosesItAndKeepsTheBannersHidden) {
    make().useJishaZengamen();
    ads->useJishaWall(nullptr, nullptr, nullptr);
    Ad* f = ads->addFotter();
    f->_start();
    settleNet();
    ads->_start_jishaZengamen();
    EXPECT_FALSE(f->shown());
    // Closing the own-app advert makes the host call _adActiveAll(), which would bring the footer
    // back if the open wall did not hold it down.
    ads->_start_jishaWall();
    EXPECT_FALSE(ads->_is_disp_jishaZengamen());
    EXPECT_TRUE(ads->_is_disp_jishaWall());
    EXPECT_FALSE(f->shown());
    EXPECT_EQ(host->calls, (std::vector<std::string>{"ok", "stop"}));
}

// The view follows the display, 720 - 20 = 700, but the width in the query stays 620. The height
// in the query is 960 - 120 = 840.
TEST_F(AdsTest, WallOnAWiderDisplayKeepsTheQueryWidth) {
    make(720, 960).useJishaWall(nullptr, nullptr, nullptr);
    ads->_start_jishaWall();
    settleNet();
    auto r = server.requestsTo(kWall);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0].rawQuery.find("width=620&height=840"), std::string::npos);
    EXPECT_DOUBLE_EQ(ads->jishaWall->adZengamen->webView->viewPort.width, 700);
}

}  // namespace
}  // namespace adtest

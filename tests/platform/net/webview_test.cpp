/*
 * Drives a WebView against a loopback HTTP server and checks the events it sends, its title and
 * location, the links that taps follow, and the page layout and HTML parsing beneath it. Replies
 * are scripted before the load; loadURL then starts it, and the test drains the main queue until
 * the shared log ends with a completion or an error, or until the page is laid out. The log keeps
 * growing, so tests clear it before looking at a later step. The nesting and parsing tests at the
 * end need neither server nor view.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "net_test_util.hpp"
#include "platform/core/clock.hpp"
#include "platform/net/net.hpp"
#include "platform/net/html_page.hpp"
#include "platform/net/webview.hpp"
#include "support/http/loopback_server.hpp"

namespace pf {
namespace {

using nettest::EventLog;
using nettest::pumpUntil;

// Each part tests one parsing rule: an upper-case tag, white space and an entity in the title,
// abbr as a tag that merely begins like a link, an entity inside an address, and a second link
// that must not be chosen.
const char* kAdPage =
    "<html><head><TITLE>\n  Spring &amp; Sale </TITLE></head>"
    "<body><abbr>x</abbr><a class=\"b\" href=\"/click?id=3&amp;x=1\">go</a>"
    "<a href=\"http://other/\">second</a></body></html>";

class WebViewTest : public ::testing::Test {
protected:
    testhttp::LoopbackServer server;
    MainQueue queue;
    VirtualClock clock;
    Net net{queue, clock};
    WebView view{net};
    EventLog log;

    void SetUp() override {
        server.script("/ad/vexa/vexa_footer.php", testhttp::Reply::page(kAdPage));
        server.script("/click", testhttp::Reply::page("<title>Landing</title>"));
        server.script("/missing", testhttp::Reply::page("<title>404 Not Found</title>", 404));
        log.watch(view, {webev::COMPLETE, webev::ERROR, webev::LOCATION_CHANGING, webev::LOCATION_CHANGE});
        // Covers x 0 to 640 and y 880 to 960, so a tap at (10, 900) lands in the view and one at
        // (10, 10) does not.
        view.viewPort = {0, 880, 640, 80};
    }
    // Looks at the last entry alone, so a completion left from an earlier load would end the wait
    // at once; clear the log before waiting for a second one. False means that the wait ran out.
    bool loaded() {
        return pumpUntil(queue, [&] {
            return !log.entries.empty() &&
                   (log.entries.back().rfind("complete:", 0) == 0 || log.entries.back().rfind("error:", 0) == 0);
        });
    }
    std::string adUrl() const { return server.url("/ad/vexa/vexa_footer.php?app_id=108&xram=17"); }
};

TEST_F(WebViewTest, PageGivesTitleLinkAndTheExactLocation) {
    view.loadURL(adUrl());
    EXPECT_EQ(view.location(), adUrl());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(log.entries, std::vector<std::string>{"complete:" + adUrl()});
    EXPECT_EQ(view.title(), "Spring & Sale");
    EXPECT_EQ(view.location(), adUrl());
    EXPECT_EQ(view.firstLink(), server.url("/click?id=3&x=1"));
}

TEST_F(WebViewTest, TapFollowsTheFirstLink) {
    view.loadURL(adUrl());
    ASSERT_TRUE(loaded());
    log.entries.clear();

    EXPECT_FALSE(WebView::routeTap(10, 10));  // above the viewport
    EXPECT_TRUE(WebView::routeTap(10, 900));
    std::string link = server.url("/click?id=3&x=1");
    // Both events come inside routeTap, with no drain in between; the completion of the landing
    // page follows later.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"locationChanging:" + link, "locationChange:" + link}));
    EXPECT_EQ(view.location(), link);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view.title(), "Landing");
    EXPECT_EQ(server.requestsTo("/click").size(), 1u);
}

TEST_F(WebViewTest, CancelledLocationChangeStaysOnThePage) {
    view.addEventListener(webev::LOCATION_CHANGING, [](Event& e) { e.preventDefault(); });
    view.loadURL(adUrl());
    ASSERT_TRUE(loaded());
    log.entries.clear();

    // The tap counts as taken even though the listener cancelled the move.
    EXPECT_TRUE(view.tapAt(100, 900));
    EXPECT_EQ(log.entries.size(), 1u);  // changing only
    EXPECT_EQ(view.location(), adUrl());
    EXPECT_FALSE(view.loading());
    queue.drain();
    EXPECT_TRUE(server.requestsTo("/click").empty());
}

TEST_F(WebViewTest, HiddenViewTakesNoTap) {
    view.loadURL(adUrl());
    ASSERT_TRUE(loaded());
    view.viewPort = {};
    EXPECT_FALSE(WebView::routeTap(100, 900));
    view.viewPort = {0, -1000, 640, 80};  // moved off screen
    EXPECT_FALSE(WebView::routeTap(100, 900));
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(WebViewTest, ErrorPagesCompleteWithTheirTitleAndDeadServersError) {
    // A 404 with a body is still a page; the error event is for a server that does not answer.
    view.loadURL(server.url("/missing"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(log.entries.back().rfind("complete:", 0), 0u);
    EXPECT_EQ(view.title(), "404 Not Found");

    std::string dead = server.url("/x");
    server.stop();
    log.entries.clear();
    view.loadURL(dead);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(log.entries.back().rfind("error:", 0), 0u);
    EXPECT_EQ(view.title(), "");
}

TEST_F(WebViewTest, UnparsableAddressThrowsAndStopDeliversNothing) {
    for (const char* bad : {"", "not a url", "http://", "http://exa mple/", "://x"}) {
        try {
            view.loadURL(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "load call fails");
        }
    }
    server.script("/slow", testhttp::Reply::delayed("<title>t</title>", 50));
    view.loadURL(server.url("/slow"));
    view.stop();
    while (net.activeTransfers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // No transfer is running any more, so anything the stopped load had queued would be delivered
    // here.
    queue.drain();
    EXPECT_TRUE(log.entries.empty());
}

// Laid out by the HTML engine: the link under the pointer, and the page's picture.
class RenderedPageTest : public WebViewTest {
protected:
    bool laidOut() {
        // The page alone is not enough: its pictures are transfers of their own and must have
        // ended too.
        return pumpUntil(queue, [&] { return view.page() != nullptr && net.activeTransfers() == 0; });
    }
    void open(const std::string& body) {
        server.script("/page", testhttp::Reply::page(body));
        view.loadURL(server.url("/page"));
        ASSERT_TRUE(laidOut());
    }
};

TEST_F(RenderedPageTest, TapFollowsTheLinkUnderThePointer) {
    open("<title>T</title><body style=\"margin:0\"><a href=\"/left\" style=\"display:block;width:300px;height:80px\">L</a>"
         "<a href=\"/right\" style=\"display:block;margin-left:320px;margin-top:-80px;height:80px\">R</a>"
         "<p style=\"margin:0\">no link</p></body>");
    log.entries.clear();
    view.addEventListener(webev::LOCATION_CHANGING, [](Event& e) { e.preventDefault(); });
    // The viewport starts at y 880, so this is page point (500, 20). The right link starts at x
    // 320 and its margin of -80 lifts it beside the left one. Tapping it first shows that the
    // pointer decides and not the order in the page.
    EXPECT_TRUE(WebView::routeTap(500, 900));
    EXPECT_TRUE(WebView::routeTap(100, 900));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"locationChanging:" + server.url("/right"),
                                                      "locationChanging:" + server.url("/left")}));
}

// The byte count 75 is passed with the picture because its data contains zero bytes, at which a
// plain C string would end.
TEST_F(RenderedPageTest, PicturesAreFetchedAndDecodedAndBrokenOnesLeftOut) {
    // A 2 x 1 PNG (red, blue), a reply that is no picture, and a picture behind a 404.
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01"
        "\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x12\x49\x44\x41\x54\x78\x01\x01\x07\x00\xf8"
        "\xff\x00\xff\x00\x00\x00\x00\xff\x07\x00\x01\xff\x55\x36\xba\xc7\x00\x00\x00\x00\x49\x45\x4e\x44"
        "\xae\x42\x60\x82",
        75);
    testhttp::Reply pic = testhttp::Reply::page(png);
    pic.contentType = "image/png";
    server.script("/p.png", pic);
    server.script("/junk.png", testhttp::Reply::page("not a picture"));
    server.script("/gone.png", testhttp::Reply::page("", 404));
    open("<title>T</title><img src=\"/p.png\"><img src=\"/junk.png\"><img src=\"/gone.png\">"
         "<img src=\"file:///etc/passwd\">");
    ASSERT_NE(view.page(), nullptr);
    EXPECT_EQ(view.page()->imageUrls().size(), 3u);  // the file address is never asked for
    EXPECT_TRUE(view.page()->hasImage(server.url("/p.png")));
    EXPECT_FALSE(view.page()->hasImage(server.url("/junk.png")));
    EXPECT_FALSE(view.page()->hasImage(server.url("/gone.png")));
    BitmapDataPtr decoded = HtmlPage::decodeImage(png);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(decoded->getPixel32(1, 0), 0xFF0000FFu);
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Nested tables take the layout exponential time and a deep tree takes it gigabytes: such a
// page from a hostile server is left empty instead of stalling the layout thread.
TEST(HtmlNesting, PagesNestedPastTheLimitsAreNotLaidOut) {
    struct Case {
        const char* what;
        std::string html;
        bool allowed;
    };
    const int deep = HtmlPage::kMaxNesting, tables = HtmlPage::kMaxTableNesting;
    // What counts is how many elements are open at once: fifty closed tables are one deep, whereas
    // unclosed formatting adds up. Cases at a limit and one past it pin the boundary, and they
    // take the limits from HtmlPage so that they follow a change.
    const std::vector<Case> cases = {
        {"tables at the limit", repeat("<table><tr><td>", tables) + "x", true},
        {"one table more", repeat("<table><tr><td>", tables + 1) + "x", false},
        {"closed tables side by side", repeat("<table><tr><td>x</td></tr></table>", 50), true},
        {"divs at the limit", repeat("<div>", deep), true},
        {"deep divs", repeat("<div>", 20000), false},
        {"unclosed formatting", repeat("<b>", deep + 1), false},
        {"flat and void elements", repeat("<p><li><td><br><img src=x><hr/>", 5000), true},
        {"stray end tags close nothing", repeat("<div></span></x>", deep + 1), false},
        {"script text is no markup", "<script>" + repeat("<div>", 500) + "</SCRIPT ><div>x</div>", true},
        {"end tags in a script close nothing", repeat("<div><script></div></script>", deep + 1), false},
        {"comments are no markup", "<!--" + repeat("<div>", 500) + "-->", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HtmlPage::nestingAllowed(c.html), c.allowed);
    }
    // The nested cells hold links, so the empty answer from linkAt shows that nothing was laid out
    // rather than that there was nothing to find.
    HtmlPage refused(repeat("<table><tr><td><a href=\"/x\">", tables + 1) + "link", "http://h/", 640, 960);
    EXPECT_TRUE(refused.tooDeep());
    EXPECT_EQ(refused.contentHeight(), 0);
    EXPECT_EQ(refused.linkAt(10, 10), "");
    HtmlPage kept(repeat("<table><tr><td>", tables) + "<a href=\"/x\">link</a>", "http://h/", 640, 960);
    EXPECT_FALSE(kept.tooDeep());
    EXPECT_GT(kept.contentHeight(), 0);
}

TEST(HtmlParsing, TitleAndFirstLink) {
    EXPECT_EQ(htmlTitle("<title></title>"), "");
    EXPECT_EQ(htmlTitle("no title here"), "");
    EXPECT_EQ(htmlTitle("<title lang=ja>ページが 見つかりません</title>"), "ページが 見つかりません");
    EXPECT_EQ(htmlFirstLink("<area href=/a><a\nhref='/b'>"), "/b");
    // A name that merely ends in href does not count, and the value needs no quotes.
    EXPECT_EQ(htmlFirstLink("<a name=x data-href=\"/no\" href=/c>"), "/c");
    EXPECT_EQ(htmlFirstLink("<a>no link</a>"), "");
    // A relative name replaces the last path segment and drops the query; an absolute address
    // comes back untouched, its capitals and port included.
    EXPECT_EQ(resolveUrl("http://h:8080/ad/p.php?a=1", "q.php"), "http://h:8080/ad/q.php");
    EXPECT_EQ(resolveUrl("http://h/p", "HTTP://Keep.Exact:80/x"), "HTTP://Keep.Exact:80/x");
}

}  // namespace
}  // namespace pf

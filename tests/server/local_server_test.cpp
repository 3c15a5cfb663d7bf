#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/core/trace.hpp"
#include "server/local_app_server.hpp"

namespace {

using appserver::LocalAppServer;
using appserver::Reply;

// Gives an empty string when there is no title element, which titleFails then counts as a failure,
// so a page without a title cannot pass by accident. The match holds iterators into html, so the
// text is copied out before returning.
std::string titleOf(const std::string& html) {
    std::smatch m;
    static const std::regex title("<title>([^<]*)</title>");
    return std::regex_search(html, m, title) ? m[1].str() : std::string();
}

std::vector<std::string> linksOf(const std::string& html) {
    // Matches double-quoted href values on anchors only, so an img or link element is not counted.
    // The value is returned as written in the HTML, with entities such as &amp; left undecoded.
    static const std::regex href("<a [^>]*href=\"([^\"]*)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// The client's page-failure test: empty, or "404", "Not" or "ページが" from `from` on.
bool titleFails(const std::string& title, std::size_t from) {
    // An empty title has to be caught here, since the searches below would find nothing in it and
    // pass it. With from = 1, a title "404" is searched as "04" and passes, while " 404" still
    // fails.
    if (title.empty()) return true;
    for (const char* bad : {"404", "Not", "ページが"})
        if (title.find(bad, from) != std::string::npos) return true;
    return false;
}

class LocalServerTest : public ::testing::Test {
protected:
    // The server must be started before the client is built, because the port is read from the
    // running server. If the start fails, the assertion ends SetUp and the test body is not run,
    // so no test meets a null client.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        // Send targets exactly as written, as the game's own requests are.
        client->set_url_encode(false);
        client->set_read_timeout(5, 0);
    }

    // The result is false when no response arrived at all, as on a time-out, while an error status
    // still gives a true result. Callers therefore assert on it before reading status or body.
    httplib::Result get(const std::string& target) { return client->Get(target.c_str()); }

    LocalAppServer server;
    std::unique_ptr<httplib::Client> client;
};

struct PageCase {
    const char* target;
    std::size_t titleFrom;  // overlays test the title from its second character on
};

TEST_F(LocalServerTest, EveryAdvertPageHasAGoodTitleAndOneLinkToAGoodPage) {
    const PageCase cases[] = {
        {"/ad/vexa/vexa_fotter.php?app_id=108&v_no=1.1.0&xram=7", 0},
        {"/ad/vexa/vexa_600_500.php?app_id=108&width=360&v_no=1.1.0&xram=1000", 0},
        {"/ad/vexa/vexa_600_500.php?app_id=108&v_no=1.1.0&xram=1", 0},  // interstitial
        {"/ad/vexa/vexa_feed.php?app_id=108&icon_width=120&all_width=600&bgcolor=224422&textcolor=000000&v_no=1.1.0&xram=5", 0},
        {"/ad/vexa/vexa_300_180.php?app_id=108&width=150&bgcolor=000000&textcolor=FFFFFF&v_no=1.1.0&xram=5", 0},
        {"/ad/vexa/vexa_icon.php?app_id=108&width=100&bgcolor=00FF00&icon_no=1&v_no=1.1.0&xram=5", 0},
        {"/app_cm/300x250_disp_ver2.php?app_id=108&v_no=1.1.0&xram=3", 1},
        {"/prof/index.php?app_id=108&v_no=1.1.0&width=620&height=840&xram=3", 1},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.target);
        auto res = get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
        // Every page passes the strictest form of the rule, so either check holds.
        std::string title = titleOf(res->body);
        EXPECT_FALSE(titleFails(title, 0)) << title;
        EXPECT_FALSE(titleFails(title, c.titleFrom)) << title;

        std::vector<std::string> links = linksOf(res->body);
        ASSERT_EQ(links.size(), 1u);
        const std::string base = "http://" + server.host() + "/";
        ASSERT_EQ(links[0].rfind(base, 0), 0u) << links[0];
        // A tap that ends up followed inside the view must not fail the unit.
        auto tap = get(links[0].substr(base.size() - 1));
        ASSERT_TRUE(tap);
        EXPECT_EQ(tap->status, 200);
        EXPECT_FALSE(titleFails(titleOf(tap->body), 0));
        // The link must not lead back to the page that holds it, so the whole URL is compared,
        // query included.
        EXPECT_NE(links[0], std::string("http://") + server.host() + c.target);
    }
}

TEST_F(LocalServerTest, UnknownPathFailsTheTitleTest) {
    auto res = get("/ad/vexa/vexa_missing.php?app_id=108");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_TRUE(titleFails(titleOf(res->body), 0));
}

TEST_F(LocalServerTest, ExceptionListIsPlainTextFragmentsSeparatedByCrLf) {
    auto res = get("/api_v1/ad_ng_list.php?xram=42");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/plain"), std::string::npos);

    // Split as the client does: at every CRLF pair, after trimming the ends.
    std::vector<std::string> fragments;
    std::string body = res->body;
    // The condition stores the position of the next pair, the body copies the text before it, and
    // the update erases that text plus the two characters. "a\r\nb" gives "a" in the loop and
    // leaves "b" for the push after it. A trailing pair would leave an empty last fragment, which
    // the checks below reject.
    for (std::size_t at; (at = body.find("\r\n")) != std::string::npos; body.erase(0, at + 2))
        fragments.push_back(body.substr(0, at));
    fragments.push_back(body);

    EXPECT_EQ(fragments, appserver::defaultExceptionList(server.host()));
    ASSERT_GE(fragments.size(), 2u);
    for (const std::string& f : fragments) {
        EXPECT_FALSE(f.empty());
        // Catches a lone CR or LF, which the split on pairs leaves inside a fragment: "a\nb" would
        // come through as one piece.
        EXPECT_EQ(f.find_first_of("\r\n \t"), std::string::npos) << f;
    }
}

TEST_F(LocalServerTest, InstallPingAndPushRegistrationComplete) {
    // The two registration requests carry the same parameter names in a different order, so the
    // reply may not depend on their position.
    for (const char* target : {"/install/vexa_install.php?ram=99999&os=2",
                               "/APN/regist.php?app_id=qmvexa&registration_id=ab12&apn_div=production&client_id=1",
                               "/APN/regist.php?registration_id=ab12&client_id=1&apn_div=development&app_id=qmvexa"}) {
        SCOPED_TRACE(target);
        auto res = get(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
}

TEST_F(LocalServerTest, EchoPagesShowWhatTheyWereSentEscaped) {
    // "<b>&\"'" + LF + "a+b" + "→", percent-encoded the way the share text is ("+" kept).
    const std::string sent = "%3Cb%3E%26%22%27%0Aa+b%E2%86%92";
    for (const char* path : {"/api_v1/tw_common.php", "/api_v1/review.php"}) {
        SCOPED_TRACE(path);
        // The last parameter has markup in its name, %3Cx%3E being <x>, so that escaping of names
        // is tested as well as of values.
        auto res = get(std::string(path) + "?in_msg=" + sent + "&app_id=108&%3Cx%3E=1");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(titleFails(titleOf(res->body), 0));
        EXPECT_NE(res->body.find("&lt;b&gt;&amp;&quot;&#39;\na+b\xE2\x86\x92"), std::string::npos) << res->body;
        EXPECT_NE(res->body.find("108"), std::string::npos);
        EXPECT_NE(res->body.find("&lt;x&gt;"), std::string::npos);
        // These search the whole page, so the built-in echo pages cannot use a b element of their
        // own without failing here.
        EXPECT_EQ(res->body.find("<b>"), std::string::npos);
        EXPECT_EQ(res->body.find("<x>"), std::string::npos);
    }
}

TEST_F(LocalServerTest, ScriptedRepliesOverrideThePathUntilUnscripted) {
    server.script("/ad/vexa/vexa_fotter.php", Reply{503, "<title>Notice</title>", "text/html", 0, false, {}});
    server.script("/api_v1/ad_ng_list.php", Reply{200, "a\nb", std::nullopt, 0, false, {}});
    server.script("/prof/index.php", Reply{500, std::nullopt, std::nullopt, 0, false, {}});

    auto footer = get("/ad/vexa/vexa_fotter.php?app_id=108&v_no=1.1.0&xram=1");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->status, 503);
    EXPECT_EQ(footer->body, "<title>Notice</title>");

    auto list = get("/api_v1/ad_ng_list.php?xram=1");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body, "a\nb");
    EXPECT_NE(list->get_header_value("Content-Type").find("text/plain"), std::string::npos);

    // Only the status scripted: the built-in page stays.
    auto wall = get("/prof/index.php?app_id=108");
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->status, 500);
    EXPECT_EQ(titleOf(wall->body), "Velmora app list");

    pf::TraceCapture trace;
    server.script("/api_v1/review.php", Reply{1000, "x", std::nullopt, 0, false, {}});
    EXPECT_TRUE(trace.contains("1000 is no HTTP status"));
    auto review = get("/api_v1/review.php?app_id=108");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->status, 500);

    // Other paths are untouched, and unscripting restores the built-in reply.
    auto rect = get("/ad/vexa/vexa_600_500.php?app_id=108");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->status, 200);
    server.unscript("/ad/vexa/vexa_fotter.php");
    auto again = get("/ad/vexa/vexa_fotter.php?app_id=108");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_FALSE(titleFails(titleOf(again->body), 0));
}

TEST_F(LocalServerTest, ScriptedDelayHoldsTheReplyAndStopCutsItShort) {
    server.script("/install/vexa_install.php", Reply{200, "late", std::nullopt, 60'000, false, {}});
    client->set_read_timeout(0, 300'000);
    auto res = get("/install/vexa_install.php?ram=1&os=2");
    EXPECT_FALSE(res);  // nothing within the client's time-out
    ASSERT_EQ(server.requestsTo("/install/vexa_install.php").size(), 1u);
    server.stop();  // must return without waiting out the minute
    EXPECT_FALSE(server.running());
}

TEST_F(LocalServerTest, RecordsEveryRequestWithRawAndDecodedQuery) {
    get("/ad/vexa/vexa_icon.php?app_id=108&width=100&bgcolor=00FF00&icon_no=1&v_no=1.1.0&xram=9");
    get("/api_v1/tw_common.php?in_msg=Velmora%0Aabc+d");
    get("/nowhere");

    auto all = server.requests();
    // Requests are listed in the order sent, and the unknown path is recorded like the others. The
    // count is asserted because the lines below index into the list.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].method, "GET");
    EXPECT_EQ(all[0].path, "/ad/vexa/vexa_icon.php");
    EXPECT_EQ(all[0].query, "app_id=108&width=100&bgcolor=00FF00&icon_no=1&v_no=1.1.0&xram=9");
    // Parameters keep the order of the query string, which a sorted map would lose.
    std::vector<std::string> keys;
    for (const auto& [k, v] : all[0].params) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"app_id", "width", "bgcolor", "icon_no", "v_no", "xram"}));
    EXPECT_EQ(all[0].param("bgcolor"), "00FF00");
    // A missing name gives nullopt and not an empty string, so it can be told apart from a
    // parameter sent without a value.
    EXPECT_EQ(all[0].param("missing"), std::nullopt);

    EXPECT_EQ(all[1].param("in_msg"), "Velmora\nabc+d");
    EXPECT_EQ(all[2].path, "/nowhere");
    EXPECT_EQ(all[2].query, "");

    EXPECT_EQ(server.requestsTo("/api_v1/tw_common.php").size(), 1u);
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

// The game's server runs all session long: a record of every request grew without end.
TEST_F(LocalServerTest, RecordKeepsOnlyTheLatestRequests) {
    const std::size_t extra = 5;
    for (std::size_t i = 0; i < LocalAppServer::kRecordLimit + extra; ++i) get("/nowhere?n=" + std::to_string(i));
    auto all = server.requests();
    ASSERT_EQ(all.size(), LocalAppServer::kRecordLimit);
    EXPECT_EQ(all.front().param("n"), std::to_string(extra));
    EXPECT_EQ(all.back().param("n"), std::to_string(LocalAppServer::kRecordLimit + extra - 1));
    EXPECT_EQ(server.requestsTo("/nowhere").size(), LocalAppServer::kRecordLimit);
}

TEST(QueryText, DecodesPercentOnlyAndKeepsMalformedText) {
    struct Case {
        const char* raw;
        appserver::QueryParams want;
    };
    // The query is split before it is decoded, so %26%3D becomes the value "&=" and does not start
    // a new pair. Only the first equals sign splits: "x=a=b" gives x with "a=b". Empty pieces
    // between ampersands are dropped, a bare "flag" gets an empty value, and "=v" keeps its empty
    // name. In "%zz%4%" no percent sign is followed by two hex digits, so the text stays as it is.
    const Case cases[] = {
        {"a=1&b=x%20y", {{"a", "1"}, {"b", "x y"}}},
        {"m=a+b", {{"m", "a+b"}}},
        {"m=%zz%4%", {{"m", "%zz%4%"}}},
        {"m=%E3%82%A2", {{"m", "\xE3\x82\xA2"}}},
        {"&&flag&k=&=v&x=a=b", {{"flag", ""}, {"k", ""}, {"", "v"}, {"x", "a=b"}}},
        {"k=%26%3D", {{"k", "&="}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(appserver::parseQuery(c.raw), c.want);
    }
    // Each character is escaped once. Replacing the ampersand after the angle brackets would turn
    // "&lt;" into "&amp;lt;".
    EXPECT_EQ(appserver::htmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(LocalServerLifecycle, StartStopRestartAndPortClashes) {
    pf::TraceCapture trace;
    LocalAppServer a;
    ASSERT_TRUE(a.start());
    EXPECT_GT(a.port(), 0);
    EXPECT_EQ(a.host(), "127.0.0.1:" + std::to_string(a.port()));
    EXPECT_FALSE(a.start());  // already running

    LocalAppServer b;
    // Asks for the port that a still holds, so binding must fail, leave a trace naming the
    // address, and leave b stopped.
    EXPECT_FALSE(b.start(a.port()));  // taken
    EXPECT_TRUE(trace.contains("cannot listen on 127.0.0.1:" + std::to_string(a.port())));
    EXPECT_FALSE(b.running());

    a.stop();
    // A second stop on a stopped server must do no harm, and the server must still be able to
    // start afterwards.
    a.stop();
    EXPECT_FALSE(a.running());
    ASSERT_TRUE(a.start());
    // The client is built only after the restart, so that it uses the port the server has now.
    httplib::Client c("127.0.0.1", a.port());
    auto res = c.Get("/install/vexa_install.php?ram=5&os=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(a.requests().size(), 1u);  // the record survives a restart
}

TEST(LocalServerLifecycle, RunnerHelperStartsALoopbackServer) {
    auto server = appserver::startLocalAppServer();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->running());
    httplib::Client c("127.0.0.1", server->port());
    auto res = c.Get("/api_v1/ad_ng_list.php?xram=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

}  // namespace

TEST_F(LocalServerTest, AdvertPagesShowAPictureOfTheUnitsSize) {
    auto res = get("/ad/vexa/vexa_600_500.php?app_id=108&width=360&v_no=1.1.0&xram=3");
    ASSERT_TRUE(res);
    // The height follows from the unit's 600 by 500 shape: 360 * 500 / 600 = 300. The ampersand is
    // escaped inside the attribute, while the request for the picture below sends it plain.
    EXPECT_NE(res->body.find("<img src=\"/ad/img/rectangle.png?w=360&amp;h=300\" width=\"360\" height=\"300\""),
              std::string::npos)
        << res->body;
    auto png = get("/ad/img/rectangle.png?w=360&h=300");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->status, 200);
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    // A PNG opens with 8 signature bytes, then 4 of chunk length, 4 of chunk type, 4 of width and
    // 4 of height. That makes 24 bytes, so the reads at 16 and 20 stay inside the body.
    ASSERT_GT(png->body.size(), 24u);
    EXPECT_EQ(png->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Width and height in the header chunk.
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // The bytes are big-endian, and the cast keeps values above 127 from being sign-extended
        // into the upper bits. For 360 the bytes are 0, 0, 1, 104, giving 1 * 256 + 104.
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png->body[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 360u);
    EXPECT_EQ(be32(20), 300u);
}

TEST_F(LocalServerTest, ScriptedRedirectAndHang) {
    Reply moved;
    // Setting only the redirect target is enough to get a 302. The client does not follow
    // redirects by default, so the test sees the 302 itself and not the store page.
    moved.redirectTo = "http://" + server.host() + "/app/store.php?from=moved";
    server.script("/ad/vexa/vexa_icon.php", moved);
    auto res = get("/ad/vexa/vexa_icon.php?app_id=108");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), moved.redirectTo);

    Reply hang;
    hang.hang = true;
    server.script("/ad/vexa/vexa_feed.php", hang);
    // The short time-out must be set before the request, since a hanging reply never comes and the
    // fixture's 5 s would be spent waiting.
    client->set_read_timeout(0, 300'000);
    EXPECT_FALSE(get("/ad/vexa/vexa_feed.php?app_id=108"));  // no answer at all
    server.stop();  // releases the held request
}

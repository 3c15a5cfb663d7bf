#include <gtest/gtest.h>

#include <memory>

#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/lazy_libs.hpp"
#include "platform/net/net.hpp"
#include "net_test_util.hpp"
#include "support/http/loopback_server.hpp"

namespace pf {
namespace {

using nettest::EventLog;
using nettest::pumpUntil;

// Addresses told plain are taken as they are, without the parser: libcurl's parser must take
// every one of them too. The rest are left to it.
TEST(PlainWebAddress, IsOnlyWhatTheParserTakes) {
    struct Case {
        const char* url;
        bool plain;
    } cases[] = {
        {"http://127.0.0.1:8080/ad/vexa/vexa_fotter.php?app_id=108&os=android", true},
        {"https://example.com", true},
        {"HTTP://Example.COM/", true},
        {"http://a-b.c.d:65535/p/q.php?x=%E3%81%82#top", true},
        {"http://h/p?q=1&r=(2)*3;s=t,u:v@w!$'~", true},
        {"http://host/", true},
        {"http://", false},
        {"http://:80/", false},
        {"http://a..b/", false},
        {"http://a./", false},
        {"http://h:0/", false},
        {"http://h:65536/", false},
        {"http://h:123456/", false},
        {"http://h:/", false},
        {"http://256.1.1.1/", false},
        {"http://1.2.3/", false},
        {"http://user@h/", false},
        {"http://[::1]:80/", false},
        {"http://h/p q", false},
        {"http://h/%zz", false},
        {"http://h/a#b#c", false},
        {"http://h/é", false},
        {"http://h_x/", false},
        {"ftp://h/", false},
        {"http:h", false},
    };
    const CurlApi& curl = curlApi();
    // The libcurl functions are reached through a table that can fail to load, so the test stops
    // here with the error text before calling any of them.
    ASSERT_TRUE(curl.ok()) << curl.error;
    for (const auto& c : cases) {
        EXPECT_EQ(isPlainWebAddress(c.url), c.plain) << c.url;
        if (!c.plain) continue;
        CURLU* h = curl.url();
        EXPECT_EQ(curl.url_set(h, CURLUPART_URL, c.url, 0), CURLUE_OK) << c.url;
        curl.url_cleanup(h);
    }
}

TEST(AppendQuery, UsesTheSeparatorTheAddressNeeds) {
    const std::vector<std::pair<std::string, std::string>> vars = {{"xram", "7"}, {"text", "a b&c=d/é"}};
    // Reserved characters inside a value are escaped, so "&" and "=" cannot be taken for
    // separators. The letter é becomes its two UTF-8 bytes, %C3%A9.
    const std::string q = "xram=7&text=a%20b%26c%3Dd%2F%C3%A9";
    // An address without a query gets "?", one with a query gets "&", and one that already ends in
    // either gets nothing more. A fragment has to stay last, so the query goes in front of "#top".
    struct Case {
        std::string url, expected;
    } cases[] = {
        {"http://h/p", "http://h/p?" + q},
        {"http://h/p?app_id=108", "http://h/p?app_id=108&" + q},
        {"http://h/p?", "http://h/p?" + q},
        {"http://h/p?a=1&", "http://h/p?a=1&" + q},
        {"http://h/p#top", "http://h/p?" + q + "#top"},
    };
    for (const auto& c : cases) EXPECT_EQ(appendQuery(c.url, vars), c.expected) << c.url;
    // With no variables there is no dangling "?".
    EXPECT_EQ(appendQuery("http://h/p", {}), "http://h/p");
}

class HttpTest : public ::testing::Test {
protected:
    testhttp::LoopbackServer server;
    MainQueue queue;
    VirtualClock clock;
    // Must follow the queue and the clock, and the loader must follow it, because members are
    // built in the order of declaration and each is built from the ones before.
    Net net{queue, clock};
    URLLoader loader{net};
    EventLog log;

    void SetUp() override {
        log.watch(loader, {netev::COMPLETE, netev::IO_ERROR, netev::SECURITY_ERROR, netev::HTTP_STATUS});
    }
    // Waits for the final event of a load (anything but httpStatus).
    bool settle() {
        return pumpUntil(queue, [&] {
            // Looks at the whole log, so a test that loads again must clear it first; an old final
            // entry would end the wait at once. The rfind call with position 0 is a test for a
            // prefix.
            for (const auto& e : log.entries)
                if (e.rfind("httpStatus:", 0) != 0) return true;
            return false;
        });
    }
};

TEST_F(HttpTest, CompleteCarriesTheBodyAndTheServerSeesTheQuery) {
    server.script("/ad/vexa/vexa_ng.php", testhttp::Reply::page("one\r\ntwo"));
    loader.url = server.url("/ad/vexa/vexa_ng.php?app_id=108");
    loader.variables = {{"xram", "42"}, {"msg", "a b&c"}};
    loader.load();
    EXPECT_TRUE(log.entries.empty());  // never inside load()
    ASSERT_TRUE(settle());
    EXPECT_EQ(log.entries, (std::vector<std::string>{"httpStatus:200", "complete:one\r\ntwo"}));
    EXPECT_EQ(loader.data(), "one\r\ntwo");

    auto reqs = server.requestsTo("/ad/vexa/vexa_ng.php");
    ASSERT_EQ(reqs.size(), 1u);
    // The query already in the address stays in front, and the variables follow in their given
    // order.
    EXPECT_EQ(reqs[0].rawQuery, "app_id=108&xram=42&msg=a%20b%26c");
    EXPECT_EQ(reqs[0].params.find("msg")->second, "a b&c");
}

// Counting ticks: a transfer started before the first one is delivered in the second however
// soon it ends, and the first tick's wait leaves it alone; later transfers keep their tick.
TEST_F(HttpTest, TransfersStartedBeforeTheFirstTickArriveInTheSecond) {
    net.countTicks();
    server.script("/early", testhttp::Reply::page("early"));
    loader.url = server.url("/early");
    loader.load();
    // Waits until the transfer itself is over, so that what follows is due to the tick rule and
    // not to a slow reply.
    ASSERT_TRUE(pumpUntil(queue, [&] { return net.activeTransfers() == 0; }));
    net.beginTick(1);
    net.waitForTransfers(5000);
    queue.drain();
    // The reply is complete by now but still held back, since it was started before tick 1.
    EXPECT_TRUE(log.entries.empty());
    net.beginTick(2);
    queue.drain();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"httpStatus:200", "complete:early"}));

    log.entries.clear();
    loader.url = server.url("/early");
    loader.load();
    // This load began after counting was under way, so the next tick's wait and drain deliver it
    // without the extra delay.
    net.beginTick(3);
    net.waitForTransfers(5000);
    queue.drain();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"httpStatus:200", "complete:early"}));
}

// Held (the runtime holds them until its first frame is shown): a transfer waits on its
// thread until released, then runs and is delivered; one still held when the network goes
// never reaches the server.
TEST_F(HttpTest, HeldTransfersRunOnceReleasedAndNotAtAllWhenTheNetworkGoesFirst) {
    server.script("/held", testhttp::Reply::page("held"));
    {
        MainQueue q;
        auto gone = std::make_unique<Net>(q, clock);
        gone->holdTransfers();
        auto token = gone->startTransfer(HttpRequest{server.url("/held"), 1000, 2000}, [](const HttpOutcome&) {});
        EXPECT_EQ(gone->activeTransfers(), 1u);
        // Time enough for a transfer that is not held to reach the server (it cannot make
        // the test fail when the hold works).
        EXPECT_FALSE(pumpUntil(q, [&] { return !server.requestsTo("/held").empty(); }, std::chrono::milliseconds(300)));
        gone.reset();
        q.drain();
    }
    EXPECT_TRUE(server.requestsTo("/held").empty());

    net.holdTransfers();
    loader.url = server.url("/held");
    loader.load();
    net.releaseTransfers();
    ASSERT_TRUE(settle());
    EXPECT_EQ(log.entries, (std::vector<std::string>{"httpStatus:200", "complete:held"}));
    EXPECT_EQ(server.requestsTo("/held").size(), 1u);
}

TEST_F(HttpTest, ErrorStatusGivesHttpStatusThenIoError) {
    server.script("/gone", testhttp::Reply::page("no", 404));
    loader.url = server.url("/gone");
    loader.load();
    ASSERT_TRUE(settle());
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0], "httpStatus:404");
    // Just the prefix is compared, which leaves the wording of the message free to change.
    EXPECT_EQ(log.entries[1].rfind("ioError:", 0), 0u);
    EXPECT_EQ(loader.status(), 404);
}

TEST_F(HttpTest, RedirectIsFollowedOnlyToWebSchemes) {
    server.script("/old", testhttp::Reply::redirect("/new"));
    server.script("/new", testhttp::Reply::page("moved"));
    // A redirect is followed by the loader without the caller seeing the new address, so its
    // scheme has to be checked as well as that of the first one. Here it must end in
    // securityError, not in the file's content.
    server.script("/evil", testhttp::Reply::redirect("file:///etc/passwd"));
    loader.url = server.url("/old");
    loader.load();
    ASSERT_TRUE(settle());
    EXPECT_EQ(log.entries.back(), "complete:moved");

    log.entries.clear();
    loader.url = server.url("/evil");
    loader.load();
    ASSERT_TRUE(settle());
    EXPECT_EQ(log.entries.back().rfind("securityError:", 0), 0u);
}

TEST_F(HttpTest, OtherSchemesAreASecurityErrorInALaterTick) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "nonsense"}) {
        log.entries.clear();
        loader.url = url;
        loader.load();
        EXPECT_TRUE(log.entries.empty());
        // A single drain is enough because the refusal is queued without any transfer. The log
        // then holds one entry, with no httpStatus before it.
        queue.drain();
        ASSERT_EQ(log.entries.size(), 1u) << url;
        EXPECT_EQ(log.entries[0].rfind("securityError:", 0), 0u) << url;
    }
}

TEST_F(HttpTest, TimeOutAndDroppedConnectionsAreIoErrors) {
    server.script("/hang", testhttp::Reply::hanging());
    server.script("/drop", testhttp::Reply::dropped());
    // Bounds the wait for "/hang", which would otherwise give no reply to end the load.
    loader.timeoutMs = 300;
    for (const char* path : {"/hang", "/drop"}) {
        log.entries.clear();
        loader.url = server.url(path);
        loader.load();
        ASSERT_TRUE(settle()) << path;
        // Comparing the log with a list made of its own last entry holds just when there is
        // exactly one entry.
        EXPECT_EQ(log.entries, std::vector<std::string>{log.entries.back()}) << path;  // no status
        EXPECT_EQ(log.entries.back().rfind("ioError:", 0), 0u) << path;
    }
}

TEST_F(HttpTest, GarbledReplyFromAWebAddressIsAnIoError) {
    // Three kinds of damage: no status line at all, a status number with too many digits, and an
    // HTTP version that does not exist. The last two carry a proper body, which must not be enough
    // for a complete event.
    server.script("/http09", testhttp::Reply::garbled("<html>no status line</html>\n"));
    server.script("/status", testhttp::Reply::garbled("HTTP/1.1 99999 Odd\r\nContent-Length: 2\r\n\r\nhi"));
    server.script("/version", testhttp::Reply::garbled("HTTP/7.3 200 OK\r\nContent-Length: 2\r\n\r\nhi"));
    for (const char* path : {"/http09", "/status", "/version"}) {
        log.entries.clear();
        loader.url = server.url(path);
        loader.load();
        ASSERT_TRUE(settle()) << path;
        EXPECT_EQ(log.entries.back().rfind("ioError:", 0), 0u) << path << ": " << log.entries.back();
    }
}

// A reply is read only up to what its consumer takes (1 MiB unless it says otherwise): one
// past it ends as an I/O error, whether its size is announced or not.
TEST_F(HttpTest, ReplyPastTheCallersLimitIsCutOffAsAnIoError) {
    const std::size_t mib = 1024 * 1024;
    struct Case {
        const char* path;
        std::size_t maxBytes;
        testhttp::Reply reply;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"/at-default", mib, testhttp::Reply::page(std::string(mib, 'a')), true},
        {"/past-default", mib, testhttp::Reply::page(std::string(mib + 1, 'a')), false},
        {"/at-small", 1000, testhttp::Reply::page(std::string(1000, 'a')), true},
        {"/past-small", 1000, testhttp::Reply::page(std::string(1001, 'a')), false},
        {"/unannounced", 1000, testhttp::Reply::garbled("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(300'000, 'b')), false},
    };
    for (const Case& c : cases) {
        server.script(c.path, c.reply);
        log.entries.clear();
        loader.url = server.url(c.path);
        loader.maxBytes = c.maxBytes;
        loader.load();
        ASSERT_TRUE(settle()) << c.path;
        if (c.complete) {
            EXPECT_EQ(log.entries.back().rfind("complete:", 0), 0u) << c.path;
            EXPECT_EQ(loader.data().size(), c.maxBytes) << c.path;
        } else {
            EXPECT_EQ(log.entries.back(), "ioError:reply too large") << c.path;
            EXPECT_TRUE(loader.data().empty()) << c.path;
        }
    }
}

TEST_F(HttpTest, RefusedConnectionIsAnIoError) {
    // Taken while the server is still running, so that the address names a port that was really in
    // use.
    std::string url = server.url("/x");
    server.stop();  // nothing listens on that port any more
    loader.url = url;
    loader.load();
    ASSERT_TRUE(settle());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].rfind("ioError:", 0), 0u);
}

TEST_F(HttpTest, ClosedLoaderDeliversNothing) {
    server.script("/slow", testhttp::Reply::delayed("late", 100));
    server.script("/fast", testhttp::Reply::page("quick"));

    // Closed while the server is still thinking.
    loader.url = server.url("/slow");
    loader.load();
    // Makes sure the request has reached the server, so that close() interrupts a transfer under
    // way and not one that never began.
    ASSERT_TRUE(server.waitForRequests(1));
    loader.close();
    // Closed after the reply was already queued for the main thread.
    URLLoader other(net);
    log.watch(other, {netev::COMPLETE, netev::IO_ERROR});
    other.url = server.url("/fast");
    other.load();
    // The count covers both loaders: the slow request was the first and this is the second.
    ASSERT_TRUE(server.waitForRequests(2));
    while (net.activeTransfers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Nothing has drained the queue since the load, so the finished reply has not been delivered,
    // and closing has to cancel it there.
    other.close();

    queue.drain();
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(loader.loading());
}

TEST_F(HttpTest, ListenerMayDestroyTheLoaderMidDelivery) {
    server.script("/page", testhttp::Reply::page("x"));
    auto owned = std::make_unique<URLLoader>(net);
    int completes = 0;
    // The status event comes before the complete event of the same reply, so the loader is
    // destroyed between the two and the delivery must not touch it again.
    owned->addEventListener(netev::HTTP_STATUS, [&](Event&) { owned.reset(); });
    owned->addEventListener(netev::COMPLETE, [&](Event&) { ++completes; });
    owned->url = server.url("/page");
    owned->load();
    ASSERT_TRUE(pumpUntil(queue, [&] { return owned == nullptr; }));
    // Gives a stray complete event one more chance to arrive before the count is checked.
    queue.drain();
    EXPECT_EQ(completes, 0);
}

}  // namespace
}  // namespace pf

#pragma once
// A stand-in for the maker's app server and push server, run in-process on loopback.
// It answers every request the game sends (advert pages, the exception list, the install
// ping, the push registration, the share and review pages) and can be scripted by tests.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace appserver {

// Paths the game asks for. The push registration lives on the push host, which is a
// separate setting; every instance answers it, so one server may play both hosts.
inline constexpr std::string_view kFooterPath = "/ad/vexa/vexa_fotter.php";
inline constexpr std::string_view kRectanglePath = "/ad/vexa/vexa_600_500.php";  // also the interstitial
inline constexpr std::string_view kInFeedPath = "/ad/vexa/vexa_feed.php";
inline constexpr std::string_view kNativeWidePath = "/ad/vexa/vexa_300_180.php";
inline constexpr std::string_view kIconPath = "/ad/vexa/vexa_icon.php";
inline constexpr std::string_view kOwnAppAdvertPath = "/app_cm/300x250_disp_ver2.php";
inline constexpr std::string_view kOwnAppsWallPath = "/prof/index.php";
inline constexpr std::string_view kExceptionListPath = "/api_v1/ad_ng_list.php";
inline constexpr std::string_view kInstallPingPath = "/install/vexa_install.php";
inline constexpr std::string_view kPushRegistrationPath = "/APN/regist.php";
inline constexpr std::string_view kSharePath = "/api_v1/tw_common.php";
inline constexpr std::string_view kReviewPath = "/api_v1/review.php";
// Where every advert's one link leads; answered with a good page so that a tap followed
// inside a web view does not turn the unit into a failed one.
inline constexpr std::string_view kStorePath = "/app/store.php";

// The exception list the server hands out: addresses (host and path prefix) an advert view
// may open inside itself.
std::vector<std::string> defaultExceptionList(const std::string& host);

// Where each advert page's picture is served: kPicturePath + name + ".png?w=&h=".
inline constexpr std::string_view kPicturePath = "/ad/img/";
// A solid picture with a lighter band across its middle, as PNG bytes (no compression).
std::string bannerPng(int width, int height, std::uint32_t rgb);
// The colour of each page's picture ("footer", "rectangle", ...); grey for others.
std::uint32_t pictureColour(std::string_view name);

// A scripted answer for one path. Unset fields keep the built-in reply's.
struct Reply {
    int status = 200;
    std::optional<std::string> body;
    std::optional<std::string> contentType;
    int delayMs = 0;  // wait before answering; stop() cuts the wait short
    bool hang = false;       // answer only when the server stops
    std::string redirectTo;  // non-empty: 302 to this address
};

using QueryParams = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string path;    // decoded, without the query
    std::string query;   // as sent, without "?"
    QueryParams params;  // decoded, in the order sent

    // The first value of a key, if present.
    std::optional<std::string> param(std::string_view key) const;
};

// Splits a raw query into decoded pairs. Only %XX is decoded: "+" stays a plus sign,
// because the share text is sent with "+" left as it is. A malformed escape is kept as text.
QueryParams parseQuery(std::string_view raw);
std::string percentDecode(std::string_view text);
std::string htmlEscape(std::string_view text);

class LocalAppServer {
public:
    LocalAppServer();
    ~LocalAppServer();
    LocalAppServer(const LocalAppServer&) = delete;
    LocalAppServer& operator=(const LocalAppServer&) = delete;

    // Listens on 127.0.0.1 only; port 0 picks a free one. False (with a trace line) when
    // the port cannot be taken or the server already runs.
    bool start(int port = 0);
    // Stops listening and waits for the worker threads. Safe to call twice.
    void stop();
    bool running() const;

    int port() const { return port_; }
    // "127.0.0.1:<port>", the form the domain settings take.
    std::string host() const;

    void script(const std::string& path, Reply reply);
    void unscript(const std::string& path);
    void clearScripts();

    // The record keeps the latest kRecordLimit requests: the game's server runs all session
    // long and nothing there reads it.
    static constexpr std::size_t kRecordLimit = 1000;
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(std::string_view path) const;
    void clearRequests();

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType;
    };
    Answer builtIn(const RecordedRequest& req) const;
    std::optional<Reply> scriptFor(const std::string& path) const;
    void record(RecordedRequest req);
    void wait(int ms);

    std::unique_ptr<httplib::Server> http_;
    std::thread listener_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Reply, std::less<>> scripts_;
    std::deque<RecordedRequest> requests_;
};

// What the runner calls: a started server on an ephemeral port, or null (traced) when
// none could be started.
std::unique_ptr<LocalAppServer> startLocalAppServer(int port = 0);

}  // namespace appserver

#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for tests: replies per path, delays, hangs,
// dropped connections and redirects, and a record of every request it was sent.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    int delayMs = 0;               // wait this long before answering
    bool hang = false;             // never answer; the connection is held until stop()
    bool closeWithoutReply = false;  // read the request, then close the connection
    std::string redirectTo;        // non-empty: answer 302 with this Location
    std::string raw;               // non-empty: sent as it stands instead of a reply

    static Reply page(std::string body, int status = 200) {
        Reply r;
        r.body = std::move(body);
        r.status = status;
        return r;
    }
    static Reply delayed(std::string body, int ms) {
        Reply r = page(std::move(body));
        r.delayMs = ms;
        return r;
    }
    static Reply hanging() {
        Reply r;
        r.hang = true;
        return r;
    }
    static Reply dropped() {
        Reply r;
        r.closeWithoutReply = true;
        return r;
    }
    // Bytes that are no well-formed HTTP/1.x reply (an HTTP/0.9 answer, a broken status).
    static Reply garbled(std::string bytes) {
        Reply r;
        r.raw = std::move(bytes);
        return r;
    }
    static Reply redirect(std::string to) {
        Reply r;
        r.redirectTo = std::move(to);
        return r;
    }
};

struct RecordedRequest {
    std::string method;
    std::string path;      // without the query
    std::string rawQuery;  // as sent, without "?"
    std::multimap<std::string, std::string> params;  // the query, decoded
};

class LoopbackServer {
public:
    // Listens on an ephemeral port at once; unscripted paths answer 404.
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Stops listening, releases hanging and delayed requests and joins every thread.
    void stop();

    int port() const { return port_; }
    // "127.0.0.1:<port>", the form a domain setting takes.
    std::string host() const;
    // "http://127.0.0.1:<port>" + path (which may carry a query).
    std::string url(const std::string& path) const;

    void script(const std::string& path, Reply reply);
    void setFallback(Reply reply);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    void clearRequests();
    // True once at least n requests have arrived in total.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void acceptLoop();
    void serve(int fd);
    Reply replyFor(const std::string& path) const;
    // Sleeps up to ms, waking early on stop; false when stopped.
    bool pause(int ms);

    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    Reply fallback_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace testhttp

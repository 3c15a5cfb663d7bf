/*
 * Answers scripted HTTP replies on the loopback interface and records the requests it could parse.
 * The constructor binds the socket and starts one accepting thread, which gives each connection
 * its own thread running serve(). That thread reads one request head, looks up its reply by path,
 * records the request, waits if told to, answers and closes. Scripts, the fallback, the record and
 * the stop flag are shared under mutex_, and changed_ signals both new requests and stopping.
 * stop() wakes and joins the threads before it closes the listening socket.
 */
#include "support/http/loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <httplib.h>

namespace testhttp {
namespace {

const char* reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// send() may take only part of the data, so the loop goes on from what was accepted. MSG_NOSIGNAL
// turns a peer that has hung up into an error return instead of a SIGPIPE that would end the test
// process; the rest is then dropped silently.
void sendAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

LoopbackServer::LoopbackServer() {
    fallback_.status = 404;
    fallback_.body = "not found";
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || ::pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("loopback server: socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back after the bind.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0)
        throw std::runtime_error("loopback server: bind");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the loop uses the listening socket and the pipe at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stop();
    if (wakePipe_[0] >= 0) ::close(wakePipe_[0]);
    if (wakePipe_[1] >= 0) ::close(wakePipe_[1]);
}

// A repeated call returns at the flag, so the destructor may follow an explicit stop().
void LoopbackServer::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    changed_.notify_all();
    // No thread reads this byte, so the pipe stays readable and wakes every poll() on it, in the
    // accept loop and in each serve().
    char c = 1;
    (void)!::write(wakePipe_[1], &c, 1);
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> conns;
    {
        // With the acceptor joined, no connection can be added any more. The joins happen outside
        // the lock because the serving threads need mutex_ to finish.
        std::lock_guard lock(mutex_);
        conns.swap(connections_);
    }
    for (auto& t : conns) t.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

std::string LoopbackServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string LoopbackServer::url(const std::string& path) const { return "http://" + host() + path; }

void LoopbackServer::script(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

void LoopbackServer::setFallback(Reply reply) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(reply);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> LoopbackServer::requestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Counts what is recorded now, so clearRequests() starts the count again.
bool LoopbackServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

Reply LoopbackServer::replyFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = replies_.find(path);
    return it == replies_.end() ? fallback_ : it->second;
}

// A negative ms waits until stop() and returns false; otherwise true means the full time passed
// without a stop.
bool LoopbackServer::pause(int ms) {
    std::unique_lock lock(mutex_);
    if (ms < 0) {
        changed_.wait(lock, [this] { return stopping_; });
        return false;
    }
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void LoopbackServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The flag check and the insertion share one lock, so a new thread is either in the list
        // that stop() joins or not started at all.
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackServer::serve(int fd) {
    // Read the request head; bodies are not expected (GET only).
    std::string head;
    char buf[4096];
    // The head may arrive in pieces; reading ends at the blank line, at 64 KiB, on a closed
    // connection or on stop.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
    }
    auto lineEnd = head.find("\r\n");
    if (head.find("\r\n\r\n") == std::string::npos || lineEnd == std::string::npos) {
        ::close(fd);
        return;
    }
    RecordedRequest req;
    std::string line = head.substr(0, lineEnd);
    auto sp1 = line.find(' ');
    // If sp1 is npos, sp1 + 1 wraps to 0; the search is harmless and the check below rejects the
    // line.
    auto sp2 = line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        ::close(fd);
        return;
    }
    req.method = line.substr(0, sp1);
    // For "GET /a?x=1 HTTP/1.1", sp1 is 3 and sp2 is 10, so the target is the 6 characters
    // "/a?x=1", the path "/a" and the raw query "x=1".
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    auto q = target.find('?');
    req.path = target.substr(0, q);
    if (q != std::string::npos) {
        req.rawQuery = target.substr(q + 1);
        httplib::Params params;
        httplib::detail::parse_query_text(req.rawQuery, params);
        req.params.insert(params.begin(), params.end());
    }
    // Copied before the request is recorded, so a script() call made after waitForRequests() has
    // seen this request does not change its answer.
    Reply reply = replyFor(req.path);
    {
        // Recorded before any wait, so hanging and delayed requests are visible to the test while
        // they are held.
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
    }
    changed_.notify_all();

    bool answer = true;
    // A hang outranks a delay; after the wait, closeWithoutReply outranks raw bytes, and those
    // outrank a redirect or a normal reply.
    if (reply.hang) answer = pause(-1);
    else if (reply.delayMs > 0) answer = pause(reply.delayMs);
    if (answer && !reply.closeWithoutReply && !reply.raw.empty()) {
        sendAll(fd, reply.raw);
    } else if (answer && !reply.closeWithoutReply) {
        int status = reply.redirectTo.empty() ? reply.status : 302;
        std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        if (!reply.redirectTo.empty()) out += "Location: " + reply.redirectTo + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += reply.body;
        sendAll(fd, out);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace testhttp

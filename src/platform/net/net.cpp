#include "platform/net/net.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <deque>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/core/main_queue.hpp"
#include "platform/io/worker.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/lazy_libs.hpp"

extern char** environ;

namespace pf {
namespace {

struct TransferState {
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    TransferToken* token = nullptr;
};

std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* st = static_cast<TransferState*>(user);
    std::size_t len = size * n;
    if (st->token->cancelled()) return 0;
    // Past what the caller takes the reply is of no use: reading stops there.
    if (st->body.size() + len > st->maxBytes) {
        st->tooLarge = true;
        return 0;
    }
    st->body.append(data, len);
    return len;
}

// Covers the time when no body arrives, such as connecting or waiting for a slow server, when
// onBody() is not called. A nonzero result aborts the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TransferState*>(user)->token->cancelled() ? 1 : 0;
}

HttpOutcome runTransfer(const HttpRequest& req, TransferToken& token) {
    HttpOutcome out;
    const CurlApi& c = curlApi();
    CURL* curl = c.ok() ? c.easy_init() : nullptr;
    if (!curl) {
        out.error = c.ok() ? "cannot start a transfer" : c.error;
        return out;
    }
    TransferState st;
    st.token = &token;
    st.maxBytes = req.maxBytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    c.easy_setopt(curl, CURLOPT_URL, req.url.c_str());
    c.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    c.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, req.connectTimeoutMs);
    c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, req.timeoutMs);
    c.easy_setopt(curl, CURLOPT_USERAGENT, "Velmora");
    c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    c.easy_setopt(curl, CURLOPT_WRITEDATA, &st);
    c.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    c.easy_setopt(curl, CURLOPT_XFERINFODATA, &st);
    c.easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // A reply that announces a larger size is refused before its body.
    c.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxBytes));

    CURLcode rc = c.easy_perform(curl);
    long status = 0;
    c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    c.easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &out.redirects);
    char* effective = nullptr;
    c.easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) out.effectiveUrl = effective;
    char* redirect = nullptr;
    c.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect);
    out.status = static_cast<int>(status);
    if (rc == CURLE_OK) {
        out.kind = HttpOutcome::Kind::Ok;
        out.body = std::move(st.body);
    } else {
        // libcurl gives the same code for a garbled reply (an HTTP/0.9 answer) as for an
        // address of a refused scheme; only the latter is a security error.
        const bool refusedAddress = rc == CURLE_UNSUPPORTED_PROTOCOL &&
                                    ((effective && !isWebScheme(effective)) || (redirect && !isWebScheme(redirect)));
        out.kind = refusedAddress ? HttpOutcome::Kind::SecurityError : HttpOutcome::Kind::IoError;
        out.error = st.tooLarge || rc == CURLE_FILESIZE_EXCEEDED ? "reply too large" : (errbuf[0] ? errbuf : c.easy_strerror(rc));
    }
    c.easy_cleanup(curl);
    return out;
}

// Queries can carry what must not reach a log (a push token); traces name the page only.
std::string withoutQuery(const std::string& url) { return url.substr(0, std::min<std::size_t>(url.find('?'), 200)); }

// Only s is lowered, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

std::string percentEncode(const std::string& s, std::string_view keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: byte 0xE9 gives
            // 14 and 9, so "%E9".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlEncode(const std::string& s) { return percentEncode(s, "-._~"); }


std::string appendQuery(const std::string& url, const std::vector<std::pair<std::string, std::string>>& vars) {
    if (vars.empty()) return url;
    auto hash = url.find('#');
    std::string base = url.substr(0, hash);
    std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
    std::string q;
    for (const auto& [k, v] : vars) {
        if (!q.empty()) q += '&';
        q += urlEncode(k) + "=" + urlEncode(v);
    }
    char last = base.empty() ? '\0' : base.back();
    // A base that already ends in '?' or '&' gets no further separator.
    if (base.find('?') == std::string::npos) base += '?';
    else if (last != '?' && last != '&') base += '&';
    return base + q + fragment;
}

bool isWebScheme(const std::string& url) { return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"); }

// Reads the address once from left to right: scheme, host, port, then the rest, with i carried
// from one part to the next. The first character that does not fit ends it with false.
bool isPlainWebAddress(std::string_view url) {
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const std::string head(url.substr(0, 8));
    std::size_t i = startsWithNoCase(head, "http://") ? 7 : startsWithNoCase(head, "https://") ? 8 : 0;
    if (i == 0 || url.size() > 8000) return false;
    const std::size_t n = url.size();
    const std::size_t hostStart = i;
    // emptyLabel means no character has been seen since the last dot. Starting it as true refuses
    // a leading dot as well as "a..b", and the test after the loop refuses a trailing dot.
    bool emptyLabel = true, numeric = true;
    int dots = 0;
    for (; i < n && url[i] != ':' && url[i] != '/' && url[i] != '?' && url[i] != '#'; ++i) {
        const char c = url[i];
        if (c == '.') {
            if (emptyLabel) return false;
            emptyLabel = true;
            ++dots;
        } else if (alnum(c) || c == '-') {
            emptyLabel = false;
            // One letter or hyphen is enough to make the host a name, so "1.2.3.a" skips the IPv4
            // check.
            numeric = numeric && digit(c);
        } else {
            return false;
        }
    }
    if (i == hostStart || emptyLabel) return false;
    if (numeric) {
        // Digits and dots only: a dotted quad of bytes, nothing the parser might read otherwise.
        if (dots != 3) return false;
        std::size_t p = hostStart;
        for (int part = 0; part < 4; ++part) {
            int value = 0, len = 0;
            for (; p < i && url[p] != '.'; ++p, ++len) value = value * 10 + (url[p] - '0');
            if (len == 0 || len > 3 || value > 255) return false;
            ++p;
        }
    }
    if (i < n && url[i] == ':') {
        const std::size_t p0 = ++i;
        long port = 0;
        for (; i < n && digit(url[i]); ++i) {
            // Stops at a sixth digit, so port never exceeds 99999 before the range check.
            if (i - p0 >= 5) return false;
            port = port * 10 + (url[i] - '0');
        }
        if (i == p0 || port == 0 || port > 65535) return false;
    }
    if (i < n && url[i] != '/' && url[i] != '?' && url[i] != '#') return false;
    bool fragment = false;
    for (; i < n; ++i) {
        const char c = url[i];
        if (alnum(c)) continue;
        if (c == '#') {
            if (fragment) return false;
            fragment = true;
            continue;
        }
        if (c == '%') {
            // Both hex digits must lie inside the address: a final "%4" fails, a final "%41"
            // passes. The loop's own step then moves past the second digit.
            if (i + 2 >= n || !hex(url[i + 1]) || !hex(url[i + 2])) return false;
            i += 2;
            continue;
        }
        if (std::string_view("-._~/?!$&'()*+,;=:@").find(c) == std::string_view::npos) return false;
    }
    return true;
}

// ---- Net ----

Net::Net(MainQueue& queue, Clock& clock) : queue_(queue), clock_(clock) {
    applicationDescriptor =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n  <id>velmora</id>\n"
        "  <entitlements><string>production</string></entitlements>\n</application>\n";
    // Transfer threads are made now, not with their first transfers: while the first one
    // loads libcurl no thread can be made, and a frame that starts a transfer would wait.
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kTransferThreads; ++i) addTransferThread();
}

Net::~Net() {
    worker_.reset();  // finishes the layouts under way; their results are never run
    // The threads are moved out so they can be joined without holding mutex_, which each of them
    // needs in order to leave its wait.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Cancelling first makes running transfers abort and queued ones skip the network. The
        // threads still empty jobs_ before they return, so the joins depend on this.
        for (auto& r : running_) r.token->cancel();
        stopping_ = true;
        threads.swap(threads_);
    }
    jobReady_.notify_all();
    for (auto& t : threads) t.join();
}

void Net::addTransferThread() {
    threads_.emplace_back([this] {
        std::unique_lock lock(mutex_);
        for (;;) {
            jobReady_.wait(lock, [this] { return stopping_ || (!held_ && !jobs_.empty()); });
            if (jobs_.empty()) return;  // stopping, nothing left
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            --idle_;
            lock.unlock();
            job();
            lock.lock();
            ++idle_;
        }
    });
    ++idle_;
}

void Net::holdTransfers() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void Net::releaseTransfers() {
    {
        std::lock_guard lock(mutex_);
        if (!held_) return;
        held_ = false;
    }
    jobReady_.notify_all();
}

// Locks mutex_ itself, so callers must not hold it.
void Net::reapFinished() {
    std::lock_guard lock(mutex_);
    running_.erase(std::remove_if(running_.begin(), running_.end(), [](const Running& r) { return r.finished->load(); }),
                   running_.end());
}

// A cancelled transfer still counts until its thread has finished with it. Work given to
// runOffMain() is counted too.
std::size_t Net::activeTransfers() {
    reapFinished();
    std::lock_guard lock(mutex_);
    return running_.size() + offMain_->load();
}

// Runs work on the worker thread and the function it returns on the main queue. worker_ is made on
// first use without a lock, so calls belong on one thread.
void Net::runOffMain(std::function<std::function<void()>()> work) {
    if (!worker_) worker_ = std::make_unique<Worker>();
    ++*offMain_;
    MainQueue* queue = &queue_;
    auto counter = offMain_;
    worker_->submit([work = std::move(work), queue, counter] {
        std::function<void()> then;
        // If work throws, then stays empty and the posted closure does nothing, but the counter
        // still goes down.
        try {
            then = work();
        } catch (const std::exception& e) {
            trace(std::string("net: page layout failed: ") + e.what());
        }
        queue->post([then] {
            if (then) then();
        });
        // Lowered only after the post, so a count of zero means the results are already in the
        // queue.
        --*counter;
    });
}

// Calls done from the main queue, never from inside this call, so the caller can store the token
// before any result comes. Cancelling the token stops the delivery even when the closure is
// already queued.
std::shared_ptr<TransferToken> Net::startTransfer(HttpRequest request, std::function<void(const HttpOutcome&)> done) {
    reapFinished();
    auto token = std::make_shared<TransferToken>();
    if (!isWebScheme(request.url)) {
        // Refused before any connection; still reported in a later tick like the rest.
        HttpOutcome o;
        o.kind = HttpOutcome::Kind::SecurityError;
        o.error = "scheme not allowed: " + request.url.substr(0, request.url.find(':'));
        queue_.post([token, done = std::move(done), o] {
            if (!token->cancelled() && done) done(o);
        });
        return token;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // A transfer started in tick 0 is not delivered before tick 2: in tick 1 its closure only
    // posts itself again. Later transfers have due 0 and are delivered when their closure first
    // runs.
    const std::uint64_t due = ticks_ && *ticks_ == 0 ? 2 : 0;
    // Held until the return, so no thread can take the job before its entry in running_ exists.
    std::lock_guard lock(mutex_);
    jobs_.push_back([this, request = std::move(request), token, finished, due, ticks = ticks_,
                     done = std::move(done)]() mutable {
        HttpOutcome o;
        // A job cancelled while still queued never reaches libcurl, but it is marked finished
        // below like the others.
        if (!token->cancelled()) o = runTransfer(request, *token);
        if (!token->cancelled()) {
            auto deliver = std::make_shared<std::function<void()>>();
            MainQueue* queue = &queue_;
            // A weak pointer, because a function holding a shared pointer to itself would never be
            // freed. The posted closure is the owner.
            std::weak_ptr<std::function<void()>> again = deliver;
            *deliver = [token, done = std::move(done), o = std::move(o), due, ticks, queue, again] {
                if (token->cancelled()) return;
                if (due != 0 && ticks && *ticks < due) {
                    // Too early: kept for the tick it is due in.
                    if (auto self = again.lock()) queue->post([self] { (*self)(); });
                    return;
                }
                if (done) done(o);
            };
            queue_.post([deliver] { (*deliver)(); });
        }
        // finished changes under the mutex, so waitForTransfers() cannot miss the notification
        // between its check and its wait. The result was posted before this, so a woken waiter
        // finds it in the queue.
        std::lock_guard doneLock(mutex_);
        *finished = true;
        transferDone_.notify_all();
    });
    // Every transfer runs at once, as with a thread each: a slow server holds up no other.
    if (idle_ < jobs_.size()) addTransferThread();
    // A job not yet picked up and the thread woken for it are both still counted, so comparing
    // idle_ with the queue length holds: two jobs and one idle thread add a thread.
    jobReady_.notify_one();
    running_.push_back({finished, token, std::chrono::steady_clock::now(), due});
    return token;
}

// The limit runs from the start of each transfer, not from this call: with 100 ms, one started 70
// ms ago is waited for 30 ms more.
void Net::waitForTransfers(double limitMs) {
    // Page layouts under way post their results too (they are bounded by the page size).
    if (worker_) worker_->waitIdle();
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(limitMs));
    std::unique_lock lock(mutex_);
    for (;;) {
        // The earliest moment at which a transfer still under way stops being waited for.
        std::optional<std::chrono::steady_clock::time_point> until;
        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t tick = ticks_ ? ticks_->load() : 0;
        for (const Running& r : running_) {
            // A cancelled transfer delivers nothing: there is nothing to wait for; one due in a
            // later tick is waited for then.
            if (*r.finished || r.token->cancelled() || now - r.started >= limit) continue;
            if (r.due != 0 && tick < r.due) continue;
            if (!until || r.started + limit < *until) until = r.started + limit;
        }
        if (!until) return;
        // Lets go of mutex_ while waiting, so jobs can finish. Any wake-up leads to a fresh scan,
        // which picks the next deadline or returns.
        transferDone_.wait_until(lock, *until);
    }
}

bool Net::openUrl(const std::string& url) {
    bool clean = true;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) clean = false;
    if (!isWebScheme(url) || !clean) {
        trace("browser: refused address \"" + url.substr(0, 200) + "\"");
        return false;
    }
    // A hook takes the place of the system browser, but only for addresses that passed the checks
    // above.
    if (browserHook_) {
        browserHook_(url);
        return true;
    }
    // posix_spawnp() takes writable strings, hence the copies. The address goes as a single
    // argument with no shell in between, so characters like '&' have no special meaning.
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    // Zero means only that the process was started, not that a browser showed the page.
    if (rc != 0) {
        trace("browser: cannot start xdg-open");
        return false;
    }
    // Reap the child so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

// Registering an id again replaces its factory.
void Net::registerExtension(const std::string& id, ExtensionFactory factory) { extensions_[id] = std::move(factory); }

// An unknown id, an empty factory and a factory that returns null all give null and a trace, so
// callers must check the result.
std::unique_ptr<ExtensionContext> Net::createExtensionContext(const std::string& id) {
    auto it = extensions_.find(id);
    std::unique_ptr<ExtensionContext> ctx;
    if (it != extensions_.end() && it->second) ctx = it->second();
    if (!ctx) trace("extension: no implementation for \"" + id + "\"");
    return ctx;
}

// ---- URLLoader ----

URLLoader::URLLoader(Net& net) : net_(net) {}

// The transfer's callback holds a plain pointer to this loader; cancelling the token keeps it from
// running after destruction.
URLLoader::~URLLoader() { close(); }

void URLLoader::load() {
    close();
    data_.clear();
    status_ = 0;
    requested_ = appendQuery(url, variables);
    HttpRequest req{requested_, connectTimeoutMs, timeoutMs, maxBytes};
    token_ = net_.startTransfer(std::move(req), [this](const HttpOutcome& o) { finish(o); });
}

void URLLoader::close() {
    if (token_) token_->cancel();
    token_.reset();
}

void URLLoader::finish(const HttpOutcome& o) {
    // A listener may close, reload or destroy this loader; each of those cancels the token,
    // which is kept live until the last event so that we can tell.
    auto token = token_;
    status_ = o.status;
    // Status 0 means no reply arrived, so there is no httpStatus event.
    if (o.status > 0) {
        Event e;
        e.type = netev::HTTP_STATUS;
        e.data = std::to_string(o.status);
        dispatchEvent(e);
        // The local token is asked before any member is read, because the loader may be gone by
        // now.
        if (token->cancelled()) return;
    }
    // Cleared before the last event, so its listener sees loading() as false and can call load()
    // again.
    token_.reset();
    Event e;
    // A 404 is Kind::Ok, since the transfer itself worked, but it falls through to ioError with
    // "status 404".
    if (o.kind == HttpOutcome::Kind::Ok && o.status >= 200 && o.status < 300) {
        data_ = o.body;
        e.type = netev::COMPLETE;
        e.data = o.body;
    } else if (o.kind == HttpOutcome::Kind::SecurityError) {
        trace("http: refused " + withoutQuery(requested_) + ": " + o.error);
        e.type = netev::SECURITY_ERROR;
        e.data = o.error;
    } else {
        std::string why = o.kind == HttpOutcome::Kind::Ok ? "status " + std::to_string(o.status) : o.error;
        trace("http: " + withoutQuery(requested_) + " failed: " + why);
        e.type = netev::IO_ERROR;
        e.data = why;
    }
    // finish() touches no member after this, as a listener may destroy the loader.
    dispatchEvent(e);
}

// ---- RemoteNotifier ----

bool RemoteNotifier::subscribe(const nlohmann::json& options) {
    // With no styles listed, the subscription is refused and the earlier options stay as they
    // were.
    if (net_.notificationStyles.empty()) {
        trace("notifications: no notification style is supported on this platform");
        return false;
    }
    options_ = options;
    subscribed_ = true;
    return true;
}

// Dispatches directly on the caller's thread, without going through the main queue.
void RemoteNotifier::deliver(const char* type, const std::string& data) {
    Event e;
    e.type = type;
    e.data = data;
    dispatchEvent(e);
}

}  // namespace pf

#include "server/local_app_server.hpp"

#include <algorithm>
#include <array>

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>

#include "platform/core/trace.hpp"

namespace appserver {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";

// Returns -1 for anything but a hexadecimal digit, which percentDecode takes as the sign to leave
// the escape as text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The title and body are treated differently: the title is escaped here, while body and bodyStyle
// go in as they are. A caller that puts request data into the body has to escape it first, as
// echoTable does.
std::string htmlPage(std::string_view title, std::string_view body, std::string_view bodyStyle = "") {
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    out += htmlEscape(title);
    out += "</title></head>\n<body";
    if (!bodyStyle.empty()) out += " style=\"" + std::string(bodyStyle) + "\"";
    out += ">\n";
    out += body;
    out += "\n</body></html>\n";
    return out;
}

// The client tests titles for "404", "Not" and a Japanese not-found phrase, so none of
// these titles may hold them; the port number is kept out of titles for the same reason.
struct AdvertPage {
    std::string_view path;
    std::string_view title;
    std::string_view name;  // tells the store page which advert was tapped
};

constexpr AdvertPage kAdvertPages[] = {
    {kFooterPath, "Velmora footer advert", "footer"},
    {kRectanglePath, "Velmora rectangle advert", "rectangle"},
    {kInFeedPath, "Velmora in-feed advert", "feed"},
    {kNativeWidePath, "Velmora wide advert", "wide"},
    {kIconPath, "Velmora icon advert", "icon"},
    {kOwnAppAdvertPath, "Velmora own apps", "own_app"},
    {kOwnAppsWallPath, "Velmora app list", "wall"},
};

// Shows the received parameters in the order sent, repeated keys included, so a page displays what
// the client really passed.
std::string echoTable(const QueryParams& params) {
    std::string rows;
    for (const auto& [key, value] : params) {
        rows += "<tr><th>" + htmlEscape(key) + "</th><td><pre>" + htmlEscape(value) + "</pre></td></tr>\n";
    }
    if (rows.empty()) return "<p>No query was sent.</p>";
    return "<table>\n" + rows + "</table>";
}

int intParam(const RecordedRequest& req, std::string_view key, int fallback) {
    std::optional<std::string> v = req.param(key);
    // Only one to five digits are accepted, so a sign, a space or a longer number gives the
    // fallback and std::stoi cannot overflow. The value is then clamped: "0" becomes 1 and "99999"
    // becomes 2048.
    if (!v || v->empty() || v->size() > 5 || v->find_first_not_of("0123456789") != std::string::npos) return fallback;
    return std::clamp(std::stoi(*v), 1, 2048);
}

// The picture fills the unit: the page's width (or the unit's default) and its height.
std::pair<int, int> pictureSize(std::string_view name, const RecordedRequest& req) {
    if (name == "footer") return {640, 100};
    if (name == "rectangle") {
        int w = intParam(req, "width", 600);
        // Keeps the 600 by 500 shape in whole numbers: a width of 300 gives 500 * 300 / 600 = 250.
        // Multiplying first matters, since 300 / 600 alone would be 0.
        return {w, 500 * w / 600};
    }
    if (name == "own_app") return {480, 400};
    if (name == "wall") return {620, intParam(req, "height", 840)};
    if (name == "feed") return {intParam(req, "all_width", 420), intParam(req, "icon_width", 100)};
    if (name == "wide") {
        int w = intParam(req, "width", 150);
        return {w, 90 * w / 150};
    }
    // Names not matched above, "icon" among them, get a square as wide as the page asked for.
    int w = intParam(req, "width", 100);
    return {w, w};
}

// The query is cut from the raw target and split by parseQuery instead of being taken from
// httplib's own parameters, because httplib turns "+" into a space. Without a "?" the query and
// the parameters stay empty.
RecordedRequest toRecord(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    std::size_t q = req.target.find('?');
    if (q != std::string::npos) r.query = req.target.substr(q + 1);
    r.params = parseQuery(r.query);
    return r;
}

}  // namespace

// The second prefix covers the five advert pages under /ad/vexa/. The store page that the adverts
// link to matches neither prefix.
std::vector<std::string> defaultExceptionList(const std::string& host) {
    return {host + "/adnet/", host + "/ad/vexa/"};
}

namespace {

// Runs from an offset to the end of the string, so chunk can leave its length field out of the
// sum. The table is built on the first call; a function-local static is initialised once even when
// several handler threads arrive together.
std::uint32_t crc32(const std::string& bytes, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data, which is why start is taken after the length has been written.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out += type;
    out += data;
    put32(out, crc32(out, start));
}

}  // namespace

// Builds the whole picture in memory: rows of raw pixels, wrapped in an uncompressed zlib stream,
// wrapped in PNG chunks. Sizes are clamped before the buffer is reserved, so a zero or huge
// argument still gives a valid picture.
std::string bannerPng(int width, int height, std::uint32_t rgb) {
    width = std::clamp(width, 1, 2048);
    height = std::clamp(height, 1, 2048);
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // PNG wants a filter byte ahead of each row; 0 means the pixels follow unfiltered. It is
        // the "+ 1" in the reserved size.
        raw += '\0';
        bool band = y >= height / 3 && y < height * 2 / 3;
        // The OR sets one bit in each channel, so a channel that already has it does not change:
        // 0x1E6E8C becomes 0x5E6ECC, with green left at 0x6E.
        std::uint32_t c = band ? (rgb | 0x404040u) : rgb;
        for (int x = 0; x < width; ++x) {
            raw += static_cast<char>((c >> 16) & 0xFF);
            raw += static_cast<char>((c >> 8) & 0xFF);
            raw += static_cast<char>(c & 0xFF);
        }
    }
    // zlib stream of stored blocks.
    std::string z = "\x78\x01";
    // Adler-32 over the unpacked bytes, which a zlib stream carries at its end. It covers the
    // filter bytes too, but not the block headers added below.
    std::uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        // A stored block holds at most 65535 bytes, as its length field has 16 bits. A 640 by 100
        // picture has 100 * (640 * 3 + 1) = 192100 raw bytes and so takes three blocks, of 65535,
        // 65535 and 61030.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n >= raw.size();
        z += static_cast<char>(last ? 1 : 0);
        // The length goes out low byte first, followed by its complement, as deflate requires. The
        // checksum after the loop is high byte first, like the numbers in the PNG chunks.
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
        if (last) break;
    }
    put32(z, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 2 (RGB), then three zero fields. The explicit length 5 is needed
    // because a plain C string would end at the first zero byte.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

std::uint32_t pictureColour(std::string_view name) {
    if (name == "footer") return 0x1E6E8Cu;
    if (name == "rectangle") return 0x8C3A1Eu;
    if (name == "own_app") return 0x2E7D32u;
    if (name == "wall") return 0x5E35B1u;
    if (name == "feed" || name == "wide" || name == "icon") return 0xA07818u;
    return 0x808080u;
}

std::optional<std::string> RecordedRequest::param(std::string_view key) const {
    for (const auto& [k, v] : params)
        if (k == key) return v;
    return std::nullopt;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is decoded only when two characters follow the percent sign, so a text ending
        // in "%4" keeps it, and "%zz" stays as written too.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Splits before decoding, so an escaped "&" or "=" stays inside its key or value. Only the first
// "=" divides: "k=a=b" gives the value "a=b". "a=1&&b" yields a with "1" and b with an empty
// value, the empty item between them being skipped.
QueryParams parseQuery(std::string_view raw) {
    QueryParams out;
    while (!raw.empty()) {
        std::size_t amp = raw.find('&');
        std::string_view item = raw.substr(0, amp);
        raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
        if (item.empty()) continue;
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            out.emplace_back(percentDecode(item), std::string());
        } else {
            out.emplace_back(percentDecode(item.substr(0, eq)), percentDecode(item.substr(eq + 1)));
        }
    }
    return out;
}

// Escapes both kinds of quote as well, so the result can also stand inside a quoted attribute, as
// the link and picture addresses in builtIn do.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Defined here and not in the header because the unique_ptr member needs the full httplib::Server
// type, which the header only forward-declares.
LocalAppServer::LocalAppServer() = default;

LocalAppServer::~LocalAppServer() { stop(); }

bool LocalAppServer::start(int port) {
    if (http_) {
        pf::trace("local app server: already running on " + host());
        return false;
    }
    if (port < 0 || port > 65535) {
        pf::trace("local app server: no such port " + std::to_string(port));
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Cleared on each start, since a preceding stop leaves it set and scripted delays would
        // then end at once.
        stopping_ = false;
    }
    auto http = std::make_unique<httplib::Server>();
    // Short keep-alive so that stop() is not held up by a client that keeps its connection.
    http->set_keep_alive_timeout(1);
    // The library's default shares the port (SO_REUSEPORT): a second server on a taken
    // port would then silently get half of the first one's requests.
    http->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Recording happens before routing, so a request is already in the log while its scripted
    // reply is still waiting, and methods other than GET are logged as well. Unhandled lets the
    // normal routing go on.
    http->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        record(toRecord(req));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r = toRecord(req);
        Answer answer = builtIn(r);
        // scriptFor hands back a copy, so the script may be changed or erased while this handler
        // waits.
        if (std::optional<Reply> scripted = scriptFor(r.path)) {
            wait(scripted->hang ? -1 : scripted->delayMs);
            // Unlike body and contentType, the status has no unset state: a Reply that gives only
            // a delay answers 200, even on a path whose built-in answer is 404.
            answer.status = scripted->status;
            if (scripted->body) answer.body = *scripted->body;
            if (scripted->contentType) answer.contentType = *scripted->contentType;
            if (!scripted->redirectTo.empty()) {
                answer.status = 302;
                res.set_header("Location", scripted->redirectTo);
            }
        }
        res.status = answer.status;
        res.set_header("Cache-Control", "no-store");
        res.set_content(answer.body, answer.contentType.c_str());
    });

    // The two bind calls report differently, one with the port or a negative number, the other
    // with a bool. Both are brought to one form: the port, or -1.
    int bound = port == 0 ? http->bind_to_any_port("127.0.0.1") : (http->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        pf::trace("local app server: cannot listen on 127.0.0.1:" + std::to_string(port));
        return false;
    }
    // Set before the listening thread starts, because the handlers build their links from host().
    port_ = bound;
    http_ = std::move(http);
    // The thread holds a bare pointer to the server, so http_ must not be reset until the thread
    // has been joined; stop keeps that order.
    listener_ = std::thread([s = http_.get()] { s->listen_after_bind(); });
    // A stop() that comes before the loop runs would be lost, so wait for the loop.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!http_->is_running()) {
        pf::trace("local app server: listener did not start on " + host());
        stop();
        return false;
    }
    return true;
}

// The order matters. Handlers held in wait must be woken first, or a hanging reply would keep the
// join below from returning. The flag is set under the mutex so that a handler about to wait
// cannot miss it. port_ keeps its value, so host() still names the last port.
void LocalAppServer::stop() {
    if (!http_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    http_->stop();
    if (listener_.joinable()) listener_.join();
    http_.reset();
}

bool LocalAppServer::running() const { return http_ && http_->is_running(); }

std::string LocalAppServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

void LocalAppServer::script(const std::string& path, Reply reply) {
    // An out-of-range status would go out as a broken status line.
    if (reply.status < 100 || reply.status > 599) {
        pf::trace("local app server: " + std::to_string(reply.status) + " is no HTTP status; " + path +
                  " answers 500 instead");
        reply.status = 500;
    }
    std::lock_guard lock(mutex_);
    // Replaces an earlier script for the same path. The path is matched whole and without its
    // query.
    scripts_[path] = std::move(reply);
}

void LocalAppServer::unscript(const std::string& path) {
    std::lock_guard lock(mutex_);
    scripts_.erase(path);
}

void LocalAppServer::clearScripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

std::vector<RecordedRequest> LocalAppServer::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

std::vector<RecordedRequest> LocalAppServer::requestsTo(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

void LocalAppServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void LocalAppServer::record(RecordedRequest req) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(req));
    if (requests_.size() > kRecordLimit) requests_.pop_front();
}

std::optional<Reply> LocalAppServer::scriptFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(path);
    if (it == scripts_.end()) return std::nullopt;
    return it->second;
}

// Negative means until stop, 0 returns at once. The predicate ends the wait immediately if stop
// has already begun and ignores spurious wake-ups. The mutex is released while waiting, so other
// requests are still recorded and answered.
void LocalAppServer::wait(int ms) {
    if (ms == 0) return;
    std::unique_lock lock(mutex_);
    if (ms < 0) stopped_.wait(lock, [this] { return stopping_; });
    else stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

LocalAppServer::Answer LocalAppServer::builtIn(const RecordedRequest& req) const {
    const std::string base = "http://" + host();
    for (const AdvertPage& page : kAdvertPages) {
        if (req.path != page.path) continue;
        std::string link = base + std::string(kStorePath) + "?from=" + std::string(page.name);
        auto [w, h] = pictureSize(page.name, req);
        // The size is computed once and used twice, in the picture's address and in the img tag,
        // so both agree. The footer asks for footer.png?w=640&h=100 under kPicturePath.
        std::string picture = std::string(kPicturePath) + std::string(page.name) + ".png?w=" + std::to_string(w) +
                              "&h=" + std::to_string(h);
        std::string body = "<a id=\"ad\" href=\"" + htmlEscape(link) + "\" style=\"display:block\"><img src=\"" +
                           htmlEscape(picture) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                           "\" alt=\"Velmora\"></a>";
        return {200, htmlPage(page.title, body, "margin:0"), kHtml};
    }
    // The size test demands at least one character between the prefix and ".png", so the name cut
    // out below is not empty.
    if (req.path.rfind(kPicturePath, 0) == 0 && req.path.size() > kPicturePath.size() + 4 &&
        req.path.compare(req.path.size() - 4, 4, ".png") == 0) {
        std::string name = req.path.substr(kPicturePath.size(), req.path.size() - kPicturePath.size() - 4);
        int w = intParam(req, "w", 100), h = intParam(req, "h", 100);
        return {200, bannerPng(w, h, pictureColour(name)), "image/png"};
    }
    if (req.path == kStorePath) {
        // Echoes the parameters, so the page opened from an advert shows its "from" name.
        return {200, htmlPage("Velmora app store", echoTable(req.params)), kHtml};
    }
    if (req.path == kExceptionListPath) {
        std::string body;
        for (const std::string& fragment : defaultExceptionList(host())) {
            if (!body.empty()) body += "\r\n";
            body += fragment;
        }
        return {200, body, kText};
    }
    if (req.path == kInstallPingPath || req.path == kPushRegistrationPath) {
        return {200, "OK", kText};
    }
    if (req.path == kSharePath) {
        return {200, htmlPage("Velmora share", "<h1>Share</h1>\n" + echoTable(req.params)), kHtml};
    }
    if (req.path == kReviewPath) {
        return {200, htmlPage("Velmora review", "<h1>Review</h1>\n" + echoTable(req.params)), kHtml};
    }
    // This title does hold "404" and "Not", so the client's title test recognises the page as a
    // failed one. The path comes from the request and is therefore escaped.
    return {404, htmlPage("404 Not Found", "<p>" + htmlEscape(req.path) + "</p>"), kHtml};
}

std::unique_ptr<LocalAppServer> startLocalAppServer(int port) {
    auto server = std::make_unique<LocalAppServer>();
    if (!server->start(port)) return nullptr;
    return server;
}

}  // namespace appserver

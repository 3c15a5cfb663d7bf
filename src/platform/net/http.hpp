#pragma once
// HTTP GET off the main thread. A URLLoader reports on the main thread, in a later tick,
// through its events; closing it (or destroying it) means nothing more is delivered.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/events.hpp"

namespace pf {

class Net;

namespace netev {
inline constexpr const char* COMPLETE = "complete";
inline constexpr const char* IO_ERROR = "ioError";
inline constexpr const char* SECURITY_ERROR = "securityError";
inline constexpr const char* HTTP_STATUS = "httpStatus";
}  // namespace netev

// Percent-encodes every byte but ASCII letters, digits and the characters in keep, as "%XX"
// in upper-case hex.
std::string percentEncode(const std::string& s, std::string_view keep);
// Percent-encodes everything but unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string urlEncode(const std::string& s);
// Appends name=value pairs, encoded, with "?" or "&" as the address already requires;
// a fragment stays at the end.
std::string appendQuery(const std::string& url, const std::vector<std::pair<std::string, std::string>>& vars);
// True when the address starts with "http://" or "https://" (any letter case).
bool isWebScheme(const std::string& url);
// An http(s) address of the plainest form: a host name of letters, digits, '-' and '.' (or a
// dotted IPv4 address), an optional port, then path, query and fragment of URL characters
// with well-formed %XX escapes. libcurl's parser takes every one of them, so these need not
// load it; anything else is left to it.
bool isPlainWebAddress(std::string_view url);

// What one transfer ended with.
struct HttpOutcome {
    enum class Kind { Ok, IoError, SecurityError };
    Kind kind = Kind::IoError;
    int status = 0;              // last HTTP status seen, 0 when none arrived
    std::string body;
    std::string effectiveUrl;    // after redirects
    long redirects = 0;
    std::string error;           // why, when not Ok
};

struct HttpRequest {
    std::string url;
    long connectTimeoutMs = 10'000;
    long timeoutMs = 30'000;
    // The most of a body that is read: a longer reply ends the transfer as an I/O error
    // ("reply too large") once it passes this, or at once when its announced size does.
    std::size_t maxBytes = 1024 * 1024;
};

// Shared between the main thread and a transfer thread; cancel() stops delivery.
class TransferToken {
public:
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
};

class URLLoader : public EventDispatcher {
public:
    explicit URLLoader(Net& net);
    ~URLLoader() override;

    std::string url;
    std::vector<std::pair<std::string, std::string>> variables;  // sent as the query
    long connectTimeoutMs = 10'000;
    long timeoutMs = 30'000;
    std::size_t maxBytes = 1024 * 1024;  // see HttpRequest

    // Starts a GET of url plus variables; a load under way is closed first. Events:
    // httpStatus (Event::data: the code) when a reply arrived, then complete (Event::data:
    // the body) for a 2xx reply, ioError otherwise, or securityError for a refused address.
    void load();
    // Stops the transfer; nothing more is delivered for it.
    void close();

    bool loading() const { return token_ != nullptr; }
    const std::string& data() const { return data_; }
    int status() const { return status_; }
    // The address the last load() asked for.
    const std::string& requestedUrl() const { return requested_; }

private:
    void finish(const HttpOutcome& o);

    Net& net_;
    std::shared_ptr<TransferToken> token_;
    std::string data_;
    std::string requested_;
    int status_ = 0;
};

}  // namespace pf

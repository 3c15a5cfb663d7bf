#include "ads/AdPage.hpp"

#include <algorithm>
#include <cctype>

#include "platform/core/trace.hpp"
#include "platform/net/http.hpp"
#include "platform/net/webview.hpp"
#include "system/MyUtil.hpp"

namespace adpage {
namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct Parts {
    std::string host;  // with the port, lower case
    std::string rest;  // path, query and fragment
};

Parts split(const std::string& address) {
    std::string s = address;
    auto scheme = s.find("://");
    if (scheme != std::string::npos) s = s.substr(scheme + 3);
    else if (s.rfind("//", 0) == 0) s = s.substr(2);
    auto end = s.find_first_of("/?#");
    Parts p;
    p.host = lower(s.substr(0, end));
    // Text before "@" is user information, not the host.
    if (auto at = p.host.rfind('@'); at != std::string::npos) p.host = p.host.substr(at + 1);
    p.rest = end == std::string::npos ? "" : s.substr(end);
    return p;
}

bool namesHost(const std::string& host) {
    if (host.empty()) return false;
    // A host is a name with a dot or a port ("localhost:8390", "ads.example"): a bare word
    // or a lone character would let almost anything through.
    if (host.find('.') == std::string::npos && host.find(':') == std::string::npos) return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']')) return false;
    return true;
}

}  // namespace

// The search is case-sensitive and counts bytes. "Notice" fails with from = 0 but passes with from
// = 1, because its only match stands at index 0.
bool titleFails(const std::string& title, std::size_t from) {
    if (title.empty()) return true;
    for (const char* bad : {"404", "Not", "ページが"}) {
        auto at = title.find(bad);
        while (at != std::string::npos && at < from) at = title.find(bad, at + 1);
        if (at != std::string::npos) return true;
    }
    return false;
}

std::string withoutRandom(const std::string& location) {
    auto at = location.find("&xram=");
    if (at != std::string::npos && at > 0) return location.substr(0, at);
    return location;
}

bool entryAllows(const std::string& entry, const std::string& target) {
    std::string e = MyUtil::trim(entry);
    if (e.empty() || !pf::isWebScheme(target)) return false;
    Parts want = split(e);
    if (!namesHost(want.host)) return false;
    Parts got = split(target);
    if (got.host != want.host) return false;
    // An entry without a path has an empty rest and admits each page of its host. A target shorter
    // than the entry's rest compares unequal.
    return got.rest.compare(0, want.rest.size(), want.rest) == 0;
}

bool listAllows(const std::vector<std::string>& list, const std::string& target) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return entryAllows(e, target); });
}

bool pageAccepted(const pf::WebView& view) {
    return view.status() == 200 && view.bodySize() <= kMaxReplyBytes;
}

bool openForTap(pf::Net& net, pf::WebView& view, const std::string& url) {
    if (!view.visible() || !view.tapUnderWay() || view.tapUsed()) {
        pf::trace("advert: no browser for \"" + url.substr(0, 200) + "\" without a tap in the shown advert");
        return false;
    }
    view.markTapUsed();
    if (!pf::isWebScheme(url)) {
        pf::trace("advert: refused to open \"" + url.substr(0, 200) + "\"");
        return false;
    }
    MyUtil::webOpen(net, url);
    return true;
}

}  // namespace adpage

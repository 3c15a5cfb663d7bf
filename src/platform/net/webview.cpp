#include "platform/net/webview.hpp"

#include "platform/net/lazy_libs.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "platform/core/main_queue.hpp"
#include "platform/display/renderer.hpp"
#include "platform/net/html_page.hpp"
#include "platform/io/worker.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/net.hpp"

namespace pf {
namespace {

// Pages and pictures bigger than these are not drawn, nor read past.
constexpr std::size_t kMaxRenderedBytes = 1024 * 1024;
constexpr std::size_t kMaxPictureBytes = 4 * 1024 * 1024;

std::vector<WebView*>& registry() {
    static std::vector<WebView*> views;
    return views;
}

// Changes bytes one for one, so a position found in the lowered copy is valid in the original too;
// the HTML searches below depend on that.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// A single pass that does not look again at what it wrote: "&amp;lt;" becomes "&lt;", not "<".
// Entities outside the table are copied as they stand.
std::string decodeEntities(const std::string& s) {
    static const std::pair<const char*, const char*> named[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&') {
            for (const auto& [from, to] : named) {
                std::size_t n = std::char_traits<char>::length(from);
                if (s.compare(i, n, from) == 0) {
                    out += to;
                    i += n;
                    done = true;
                    break;
                }
            }
        }
        if (!done) out += s[i++];
    }
    return out;
}

// Whitespace runs become one space; ends trimmed.
std::string collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (isSpace(c)) {
            space = true;
            continue;
        }
        // A space is written only when a later character needs it, which trims both ends: "  a \n
        // b " gives "a b".
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The text before the first colon must look like a scheme: "mailto:x" passes, while "a/b:c" fails
// at the slash and ":x" has nothing before the colon.
bool hasScheme(const std::string& s) {
    auto colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Whole-address parse; any scheme is accepted here, the load decides what it can fetch.
bool parsable(const std::string& url) {
    if (url.empty() || !hasScheme(url)) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F || c == ' ') return false;
    if (!isWebScheme(url)) return true;  // mailto:, about: and the like parse; they just cannot load
    // The addresses the game loads need no parser loaded on the main thread.
    if (isPlainWebAddress(url)) return true;
    const CurlApi& c = curlApi();
    // When the curl library is not usable the address counts as unparsable, so loadURL() throws
    // for it.
    CURLU* h = c.ok() ? c.url() : nullptr;
    if (!h) return false;
    bool ok = c.url_set(h, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    c.url_cleanup(h);
    return ok;
}

}  // namespace

// Searches the lowered copy but cuts from the original, so the title keeps its case: "<TITLE> A
// &amp; B </title>" gives "A & B". A missing or unclosed title gives "".
std::string htmlTitle(const std::string& html) {
    std::string low = lower(html);
    auto open = low.find("<title");
    if (open == std::string::npos) return "";
    auto gt = low.find('>', open);
    if (gt == std::string::npos) return "";
    auto close = low.find("</title", gt);
    if (close == std::string::npos) return "";
    return collapse(decodeEntities(html.substr(gt + 1, close - gt - 1)));
}

std::string htmlFirstLink(const std::string& html) {
    std::string low = lower(html);
    for (std::size_t pos = low.find("<a"); pos != std::string::npos; pos = low.find("<a", pos + 2)) {
        if (pos + 2 >= low.size() || !isSpace(low[pos + 2])) continue;  // <abbr>, <area>...
        auto end = low.find('>', pos);
        if (end == std::string::npos) return "";
        for (std::size_t h = low.find("href", pos); h != std::string::npos && h < end; h = low.find("href", h + 4)) {
            // Whitespace must precede the name, so the tail of "data-href" is not taken for a
            // link.
            if (!isSpace(low[h - 1])) continue;
            std::size_t i = h + 4;
            while (i < end && isSpace(low[i])) ++i;
            // No value follows here; the search goes on within the same tag, then with the next
            // anchor.
            if (i >= end || low[i] != '=') continue;
            ++i;
            while (i < end && isSpace(low[i])) ++i;
            std::string value;
            if (i < end && (html[i] == '"' || html[i] == '\'')) {
                // The closing quote is sought in the whole text, not just up to end, so a '>'
                // inside a quoted address does not cut it short.
                auto q = html.find(html[i], i + 1);
                if (q == std::string::npos) return "";
                value = html.substr(i + 1, q - i - 1);
            } else {
                std::size_t j = i;
                while (j < end && !isSpace(html[j])) ++j;
                value = html.substr(i, j - i);
            }
            value = decodeEntities(value);
            // Surrounding whitespace is not part of an address.
            auto b = value.find_first_not_of(" \t\r\n");
            auto e = value.find_last_not_of(" \t\r\n");
            // The first href with a value part decides, even when it is blank: the result is then
            // "" and later anchors are not tried.
            return b == std::string::npos ? "" : value.substr(b, e - b + 1);
        }
    }
    return "";
}

std::string resolveUrl(const std::string& base, const std::string& link) {
    if (link.empty()) return "";
    if (hasScheme(link)) return link;  // absolute: kept exactly as written
    const CurlApi& c = curlApi();
    CURLU* h = c.ok() ? c.url() : nullptr;
    if (!h) return "";
    std::string out;
    // Setting a second address on the same handle resolves it against the first: c.html against
    // /a/b.html gives /a/c.html.
    if (c.url_set(h, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        c.url_set(h, CURLUPART_URL, link.c_str(), 0) == CURLUE_OK) {
        char* s = nullptr;
        if (c.url_get(h, CURLUPART_URL, &s, 0) == CURLUE_OK && s) {
            out = s;
            // The string from url_get belongs to the caller and has to go back through curl's own
            // free.
            c.free(s);
        }
    }
    c.url_cleanup(h);
    return out;
}

WebView::WebView(Net& net) : net_(net) { registry().push_back(this); }

WebView::~WebView() {
    *alive_ = false;
    // The page transfer's callback holds a bare this and does not check alive_, so cancelling it
    // here is what keeps it from running on a destroyed view.
    stop();
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<WebView*>& WebView::liveViews() { return registry(); }

void WebView::loadURL(const std::string& url) {
    // Thrown before anything changes, so a bad address leaves the current page and any load under
    // way as they were.
    if (!parsable(url)) throw std::invalid_argument("load call fails");
    location_ = url;
    start(url);
}

void WebView::stop() {
    if (token_) token_->cancel();
    token_.reset();
    for (auto& t : imageTokens_) t->cancel();
    imageTokens_.clear();
}

void WebView::start(const std::string& url) {
    stop();
    title_.clear();
    link_.clear();
    status_ = 0;
    bodySize_ = 0;
    page_.reset();
    layer_.store.reset();
    ++generation_;
    HttpRequest req{url, connectTimeoutMs, timeoutMs, kMaxRenderedBytes};
    token_ = net_.startTransfer(std::move(req), [this](const HttpOutcome& o) { finish(o); });
}

void WebView::finish(const HttpOutcome& o) {
    // Cleared before any event goes out, so loading() is false for listeners, and a token found
    // after the dispatch below must come from a new load.
    token_.reset();
    status_ = o.status;
    bodySize_ = o.body.size();
    if (o.kind != HttpOutcome::Kind::Ok) {
        fail(o.error);
        return;
    }
    // An error page is still a page: its title tells the caller what happened.
    title_ = htmlTitle(o.body);
    if (o.redirects > 0 && !o.effectiveUrl.empty() && o.effectiveUrl != location_) {
        // Moved before the link is resolved, since relative links count from the address the
        // redirects ended at.
        location_ = o.effectiveUrl;
        link_ = resolveUrl(location_, htmlFirstLink(o.body));
        auto alive = alive_;
        Event moved;
        moved.type = webev::LOCATION_CHANGE;
        moved.data = location_;
        dispatchEvent(moved);
        if (!*alive || token_) return;  // gone, or a listener started another load
    } else {
        link_ = resolveUrl(location_, htmlFirstLink(o.body));
    }
    // Only a whole page is drawn; an error reply or an outsized one stays a grey box.
    if (o.status == 200 && o.body.size() <= kMaxRenderedBytes) layOut(o.body);
    // Sent without waiting for the layout, so page() is still null while listeners run.
    Event e;
    e.type = webev::COMPLETE;
    e.data = location_;
    dispatchEvent(e);
}

void WebView::layOut(const std::string& body) {
    std::uint64_t gen = ++generation_;
    // Sizes under 1 fall through to the next choice: a hidden view with layoutWidth 0 is laid out
    // at 640 by 960, a viewport 480.5 wide at 480.
    int w = static_cast<int>(viewPort.width >= 1 ? viewPort.width : (layoutWidth >= 1 ? layoutWidth : 640));
    int h = static_cast<int>(viewPort.height >= 1 ? viewPort.height : 960);
    std::string base = location_;
    auto alive = alive_;
    // The work runs on another thread, so it takes copies and no pointer to the view. Back on the
    // main thread the view is found again by its own alive_ flag.
    net_.runOffMain([body, base, w, h, gen, alive] {
        auto page = std::make_shared<HtmlPage>(body, base, w, h);
        return std::function<void()>([page, gen, alive] {
            if (!*alive) return;
            // Traced here: the layout thread writes no trace lines.
            if (page->tooDeep()) trace("web page nested deeper than the layout allows: not laid out");
            for (WebView* v : liveViews())
                if (v->alive_ == alive && v->generation_ == gen) v->fetchImages(page, gen);
        });
    });
}

void WebView::fetchImages(std::shared_ptr<HtmlPage> page, std::uint64_t gen) {
    const std::vector<std::string>& urls = page->imageUrls();
    if (urls.empty()) {
        page_ = page;
        return;
    }
    struct Gathered {
        std::map<std::string, std::string> bytes;
        std::size_t left = 0;
    };
    auto got = std::make_shared<Gathered>();
    got->left = urls.size();
    auto alive = alive_;
    for (const std::string& url : urls) {
        HttpRequest req{url, connectTimeoutMs, timeoutMs, kMaxPictureBytes};
        imageTokens_.push_back(net_.startTransfer(std::move(req), [this, page, gen, got, url, alive](const HttpOutcome& o) {
            if (!*alive || generation_ != gen) return;
            if (o.kind == HttpOutcome::Kind::Ok && o.status == 200)
                got->bytes[url] = o.body;
            if (--got->left > 0) return;
            imageTokens_.clear();
            // Decoding and the second layout with the pictures' sizes are off the main thread too.
            net_.runOffMain([page, got, gen, alive] {
                std::map<std::string, BitmapDataPtr> images;
                for (const auto& [u, b] : got->bytes)
                    if (BitmapDataPtr bmp = HtmlPage::decodeImage(b)) images[u] = bmp;
                page->setImages(std::move(images));
                return std::function<void()>([page, gen, alive] {
                    if (!*alive) return;
                    for (WebView* v : liveViews())
                        if (v->alive_ == alive && v->generation_ == gen) v->page_ = page;
                });
            });
        }));
    }
}

void WebView::draw(Renderer& r) const {
    if (!visible()) return;
    if (page_) {
        // Drawing a laid-out page costs far more than showing it again.
        layer_.version = page_->drawVersion();
        r.drawLayer(layer_, viewPort, 0xFFFFFF, [this](Renderer& into) { page_->draw(into, viewPort); });
        return;
    }
    // Placeholder until page_ is set: a grey box with the title, or the address while there is no
    // title.
    r.fillRect(viewPort, 0xF0F0F0, 1);
    const std::string& caption = !title_.empty() ? title_ : location_;
    if (!caption.empty()) r.drawCaption(caption, viewPort, 0x404040);
}

void WebView::fail(const std::string& why) {
    title_.clear();
    link_.clear();
    trace("webview: " + location_.substr(0, 200) + " failed: " + why);
    // The event goes last because a listener may destroy the view; no member is used after it.
    Event e;
    e.type = webev::ERROR;
    e.data = why;
    dispatchEvent(e);
}

bool WebView::tapAt(double x, double y) {
    if (!visible() || !viewPort.contains(x, y)) return false;
    // The page counts from its own corner: with the viewport at x 100, a tap at stage x 130 asks
    // for x 30.
    std::string target =
        page_ ? page_->linkAt(static_cast<int>(x - viewPort.x), static_cast<int>(y - viewPort.y)) : link_;
    // The tap landed inside the view, so it counts as taken even with no link there.
    if (target.empty()) return true;
    auto alive = alive_;
    Event changing;
    changing.type = webev::LOCATION_CHANGING;
    changing.cancelable = true;
    changing.data = target;
    inTap_ = true;
    tapUsed_ = false;
    dispatchEvent(changing);
    // A listener may have destroyed the view, so this check comes before inTap_ is written; the
    // one after the second dispatch serves start() the same way.
    if (!*alive) return true;
    inTap_ = false;
    if (changing.isDefaultPrevented()) return true;
    location_ = target;
    Event changed;
    changed.type = webev::LOCATION_CHANGE;
    changed.data = target;
    dispatchEvent(changed);
    if (!*alive) return true;
    // Goes straight to start(), without the parse check that makes loadURL() throw.
    start(target);
    return true;
}

bool WebView::routeTap(double x, double y) {
    // A copy: a tap handler may create or destroy views.
    std::vector<WebView*> views = registry();
    // Newest first, as later views are drawn on top. The first visible view containing the point
    // ends the search, so views beneath it do not see the tap.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto& live = registry();
        if (std::find(live.begin(), live.end(), *it) == live.end()) continue;
        if ((*it)->visible() && (*it)->viewPort.contains(x, y)) return (*it)->tapAt(x, y);
    }
    return false;
}

}  // namespace pf

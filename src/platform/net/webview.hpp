#pragma once
// Web view: fetches a page over HTTP, knows its title and location, and has the page laid
// out off the main thread by the HTML engine (HtmlPage), pictures fetched and decoded too;
// the renderer draws it from liveViews() (a grey box with the title until the layout is
// ready). A tap inside it follows the link under the pointer.
#include <memory>
#include <string>
#include <vector>

#include "platform/display/events.hpp"
#include "platform/display/geometry.hpp"
#include "platform/display/renderer.hpp"
#include "platform/net/http.hpp"

namespace pf {

class Net;
class HtmlPage;

namespace webev {
inline constexpr const char* COMPLETE = "complete";
inline constexpr const char* ERROR = "error";
inline constexpr const char* LOCATION_CHANGING = "locationChanging";  // cancelable; data: new location
inline constexpr const char* LOCATION_CHANGE = "locationChange";      // data: new location
}  // namespace webev

class WebView : public EventDispatcher {
public:
    explicit WebView(Net& net);
    ~WebView() override;

    // Stage coordinates; an empty rectangle hides the view.
    Rect viewPort;
    // Width the page is laid out for while the view is hidden (0: the viewport's, else 640).
    double layoutWidth = 0;
    long connectTimeoutMs = 10'000;
    long timeoutMs = 30'000;

    // Starts loading; complete or error follows in a later tick. Throws std::invalid_argument
    // ("load call fails") when the address cannot be parsed at all.
    void loadURL(const std::string& url);
    // Halts a load under way; nothing is reported for it.
    void stop();

    bool visible() const { return !viewPort.empty(); }
    bool loading() const { return token_ != nullptr; }
    const std::string& title() const { return title_; }
    const std::string& location() const { return location_; }
    // The first <a href> of the loaded page, resolved against its location ("" when none).
    const std::string& firstLink() const { return link_; }
    // HTTP status and body size of the last finished page (0 before one finished).
    int status() const { return status_; }
    std::size_t bodySize() const { return bodySize_; }
    // True only while a tap's locationChanging is dispatched; a listener that acts on the
    // tap marks it used so that one tap acts once.
    bool tapUnderWay() const { return inTap_; }
    bool tapUsed() const { return tapUsed_; }
    void markTapUsed() { tapUsed_ = true; }

    // The laid-out page once ready (null before, and while the next one is made).
    const std::shared_ptr<HtmlPage>& page() const { return page_; }
    // Draws the page (or the placeholder) into the viewport; the drawn page is kept by the
    // renderer until the page, its layout or the viewport changes.
    void draw(Renderer& r) const;

    // A pointer-down at stage (x, y): false when outside the visible viewport. Inside, follows
    // the link under the pointer (the first link until the layout is ready): locationChanging
    // first, then, unless prevented, locationChange and a load.
    bool tapAt(double x, double y);

    // Gives the tap to the topmost visible view containing it; true when one took it.
    static bool routeTap(double x, double y);
    // Every live view, oldest first (the last drawn on top). Main thread only.
    static const std::vector<WebView*>& liveViews();

private:
    void start(const std::string& url);
    void finish(const HttpOutcome& o);
    void fail(const std::string& why);
    void layOut(const std::string& body);
    void fetchImages(std::shared_ptr<HtmlPage> page, std::uint64_t generation);

    Net& net_;
    std::shared_ptr<TransferToken> token_;
    std::string title_;
    std::string location_;
    std::string link_;
    int status_ = 0;
    std::size_t bodySize_ = 0;
    bool inTap_ = false;
    bool tapUsed_ = false;
    std::shared_ptr<HtmlPage> page_;
    mutable Layer layer_;
    std::uint64_t generation_ = 0;
    std::vector<std::shared_ptr<TransferToken>> imageTokens_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Page parsing, exposed for the renderer and tests.
std::string htmlTitle(const std::string& html);
std::string htmlFirstLink(const std::string& html);
// Resolves a link against a base address; "" when it cannot be resolved.
std::string resolveUrl(const std::string& base, const std::string& link);

}  // namespace pf

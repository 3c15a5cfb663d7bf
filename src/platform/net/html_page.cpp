#include "platform/net/html_page.hpp"

#include <SDL.h>
#include <litehtml.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/display/renderer.hpp"
#include "platform/net/http.hpp"
#include "platform/net/image_header.hpp"
#include "platform/net/webview.hpp"
#include "platform/net/lazy_libs.hpp"

namespace pf {
namespace {

// The engine's own defaults: what every browser does without an author style sheet.
const char* kMasterCss = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4,
h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, section, article, nav,
aside, main, figure { display: block; }
head, script, style, title, meta, link, noscript, template, iframe, object, embed { display: none; }
li { display: list-item; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
body { margin: 8px; font-size: 16px; color: black; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
p, ul, ol { margin: 1em 0; }
ul, ol { padding-left: 40px; }
b, strong, th { font-weight: bold; }
i, em { font-style: italic; }
a { color: #0000ee; text-decoration: underline; }
img { display: inline-block; }
br { display: block; }
center { text-align: center; }
)";

// What a litehtml font handle points to: create_font allocates one, delete_font frees it.
struct Font {
    int size;
    bool bold;
};

// Drops alpha; a caller that wants it passes it separately.
std::uint32_t rgbOf(const litehtml::web_color& c) { return (c.red << 16) | (c.green << 8) | c.blue; }

// The engine's host. Layout needs only the page size, the base address and the two maps it points
// to, so it runs with no renderer set. Positions from the engine are page-local, and drawing adds
// the viewport's corner to them.
class Container final : public litehtml::document_container {
public:
    std::string base;
    int width = 0, height = 0;
    std::vector<std::string>* images = nullptr;
    // Keyed by resolved address, the same string load_image collects, so both sides must go
    // through resolve().
    std::map<std::string, BitmapDataPtr>* bitmaps = nullptr;
    // Set only while drawing or hit testing on the main thread.
    Renderer* renderer = nullptr;
    Rect viewport;
    // Set by on_anchor_click, read and cleared by linkAt.
    std::string clicked;

    // A base given with the element is itself resolved against the page's base first. A null src
    // gives an empty string, which load_image skips.
    std::string resolve(const char* src, const char* baseurl) const {
        std::string b = baseurl && *baseurl ? resolveUrl(base, baseurl) : base;
        return src ? resolveUrl(b.empty() ? base : b, src) : "";
    }

    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style, unsigned int,
                                   litehtml::font_metrics* fm) override {
        // The family, style and decoration arguments are ignored; weights from 600 up count as
        // bold. Size is at least 1. A 16 px font gets height 19, ascent 16, descent 3 and x-height
        // 8, all by integer division.
        auto* f = new Font{std::max(1, size), weight >= 600};
        if (fm) {
            fm->height = f->size * 6 / 5;
            fm->ascent = f->size;
            fm->descent = f->size / 5;
            fm->x_height = f->size / 2;
            fm->draw_spaces = true;
        }
        return reinterpret_cast<litehtml::uint_ptr>(f);
    }
    void delete_font(litehtml::uint_ptr h) override { delete reinterpret_cast<Font*>(h); }
    // Fixed metrics keep layout the same on every machine and free of the font engine, so
    // that it can run on a worker thread.
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr h) override {
        const Font* f = reinterpret_cast<const Font*>(h);
        int size = f ? f->size : 16;
        int w = 0;
        for (const char* s = text; *s; ++s) {
            unsigned char c = static_cast<unsigned char>(*s);
            // Bytes of the form 10xxxxxx continue a UTF-8 character already counted at its lead
            // byte. At size 16 an ASCII character is 8 wide and any other is 16, so "aé" measures
            // 24 although it has three bytes.
            if ((c & 0xC0) == 0x80) continue;
            w += c < 0x80 ? size * 11 / 20 : size;
        }
        return w;
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr h, litehtml::web_color color,
                   const litehtml::position& pos) override {
        if (!renderer || !text || !*text) return;
        const Font* f = reinterpret_cast<const Font*>(h);
        double x = viewport.x + pos.x, y = viewport.y + pos.y;
        // Skips text wholly above, below or to the right of the viewport. Text that is partly
        // inside is passed on whole, not cut here.
        if (y + pos.height <= viewport.y || y >= viewport.bottom() || x >= viewport.right()) return;
        renderer->drawText(text, x, y, f ? f->size : 16, rgbOf(color), f && f->bold);
    }
    // Integer arithmetic at 96 pixels per inch: 12 pt gives 16 px.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    // Draws a solid box whatever kind of marker the list asks for.
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& m) override {
        fill({double(m.pos.x), double(m.pos.y), double(m.pos.width), double(m.pos.height)}, rgbOf(m.color), 1);
    }
    // Fetches nothing; it only notes the address for the page's owner. Repeats are dropped, and
    // beyond kMaxImages new addresses are ignored. The repeat test also keeps the list stable when
    // setImages builds the document again.
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        std::string url = resolve(src, baseurl);
        if (!images || url.empty() || !isWebScheme(url)) return;
        if (std::find(images->begin(), images->end(), url) == images->end() && images->size() < HtmlPage::kMaxImages)
            images->push_back(url);
    }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
        // A picture not there yet, or one stored as null, counts as 0 by 0.
        sz.width = sz.height = 0;
        if (!bitmaps) return;
        auto it = bitmaps->find(resolve(src, baseurl));
        if (it == bitmaps->end() || !it->second) return;
        sz.width = it->second->width();
        sz.height = it->second->height();
    }
    // The colour goes down first so that the picture lies on top of it. The picture is drawn once
    // at the origin box, with no tiling.
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
        const litehtml::position& b = bg.clip_box;
        if (bg.color.alpha > 0)
            fill({double(b.x), double(b.y), double(b.width), double(b.height)}, rgbOf(bg.color), bg.color.alpha / 255.0);
        if (bg.image.empty() || !bitmaps || !renderer) return;
        auto it = bitmaps->find(resolve(bg.image.c_str(), bg.baseurl.c_str()));
        if (it == bitmaps->end() || !it->second) return;
        const litehtml::position& o = bg.origin_box;
        picture(*it->second, {double(o.x), double(o.y), double(bg.image_size.width), double(bg.image_size.height)});
    }
    // Each side is a plain filled bar inside the box, whatever its visible style; radii and the
    // colours' alpha are not used. A box at x 10, 100 wide, with a right border of 2 gets its bar
    // at 108. The left and right bars come last and so cover the corners.
    void draw_borders(litehtml::uint_ptr, const litehtml::borders& bd, const litehtml::position& p, bool) override {
        double x = p.x, y = p.y, w = p.width, h = p.height;
        if (bd.top.width > 0 && bd.top.style > litehtml::border_style_hidden) fill({x, y, w, double(bd.top.width)}, rgbOf(bd.top.color), 1);
        if (bd.bottom.width > 0 && bd.bottom.style > litehtml::border_style_hidden)
            fill({x, y + h - bd.bottom.width, w, double(bd.bottom.width)}, rgbOf(bd.bottom.color), 1);
        if (bd.left.width > 0 && bd.left.style > litehtml::border_style_hidden) fill({x, y, double(bd.left.width), h}, rgbOf(bd.left.color), 1);
        if (bd.right.width > 0 && bd.right.style > litehtml::border_style_hidden)
            fill({x + w - bd.right.width, y, double(bd.right.width), h}, rgbOf(bd.right.color), 1);
    }
    void set_caption(const litehtml::tchar_t*) override {}
    // Later relative addresses, both pictures and links, resolve against the new base.
    void set_base_url(const litehtml::tchar_t* url) override {
        if (url && *url) base = resolveUrl(base, url);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
        clicked = url ? resolveUrl(base, url) : "";
    }
    void set_cursor(const litehtml::tchar_t*) override {}
    // Works byte by byte. The cast matters because toupper and tolower take no negative values,
    // which bytes from 0x80 up would be as a signed char. Other transforms leave the text as it
    // is.
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (tt == litehtml::text_transform_uppercase)
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (tt == litehtml::text_transform_lowercase)
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // No style sheets are fetched: a page shows with its own <style> only.
    void import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) override { text.clear(); }
    // Clip boxes from the page are ignored; fill() and picture() cut to the viewport on their own.
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override {
        client.x = client.y = 0;
        client.width = width;
        client.height = height;
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null leaves the making of the element to litehtml.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& m) const override {
        m.type = litehtml::media_type_screen;
        m.width = m.device_width = width;
        m.height = m.device_height = height;
        m.color = 8;
        m.monochrome = 0;
        m.color_index = 256;
        m.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture = "";
    }

private:
    // Page-local rectangle, clipped to the viewport.
    void fill(Rect local, std::uint32_t rgb, double alpha) {
        if (!renderer) return;
        Rect r{viewport.x + local.x, viewport.y + local.y, local.width, local.height};
        r = r.intersected(viewport);
        if (!r.empty()) renderer->fillRect(r, rgb, alpha);
    }
    void picture(const BitmapData& bmp, Rect local) {
        Rect dst{viewport.x + local.x, viewport.y + local.y, local.width, local.height};
        Rect vis = dst.intersected(viewport);
        // Returning on an empty target also keeps the divisions below from dividing by zero.
        if (vis.empty() || dst.width <= 0 || dst.height <= 0) return;
        double sx = bmp.width() / dst.width, sy = bmp.height() / dst.height;
        // Takes from the bitmap just the part that stays visible. A 200 px wide bitmap shown 100
        // wide has sx 2; with its left 25 px outside the viewport, the source starts at 50 and is
        // 150 wide.
        Rect src{(vis.x - dst.x) * sx, (vis.y - dst.y) * sy, vis.width * sx, vis.height * sy};
        renderer->drawBitmap(bmp, src, vis, true);
    }
};

// Made once (thread-safe static) and only read after that.
struct EngineContext {
    litehtml::context ctx;
    EngineContext() { ctx.load_master_stylesheet(kMasterCss); }
};

litehtml::context& engineContext() {
    static EngineContext c;
    return c.ctx;
}

// Draw versions of every page, so that no two pages or states share one.
std::uint64_t nextDrawVersion() {
    // Atomic, since pages may be laid out on a worker thread while others change on the main
    // thread. The first number given is 1.
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

}  // namespace

// Walks the text once, keeping a stack of open elements, and stops with false as soon as a limit
// is passed. It runs before the parser sees the markup, so input that nests too deeply never
// reaches it. An unfinished tag or comment ends the scan, and what was seen up to there decides.
bool HtmlPage::nestingAllowed(const std::string& html) {
    // Elements without content, and those a start tag of their own kind closes again, do not
    // make the tree deeper.
    static const char* const kFlat[] = {"area", "base", "br",  "col",   "embed", "hr",     "img",   "input",
                                        "link", "meta", "param", "source", "track", "wbr", "p",     "li",
                                        "td",   "th",   "tr",  "dt",    "dd",    "option", "!doctype"};
    // Their content is text up to their end tag.
    static const char* const kRawText[] = {"script", "style", "title", "textarea", "xmp"};
    auto lower = [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); };
    auto isOne = [](const std::string& name, const auto& list) {
        return std::find(std::begin(list), std::end(list), name) != std::end(list);
    };
    // The open elements, as the parser keeps them: an end tag closes its element and those
    // inside it; one that matches no open element is ignored.
    std::vector<std::string> open;
    // The number of "table" entries in open; each push and each cut must keep the two in step.
    int tables = 0;
    const std::size_t n = html.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (html[i] != '<') continue;
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i + 4);
            if (end == std::string::npos) break;
            // Rests on the final '>' so that the loop's own step moves past it.
            i = end + 2;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == '/';
        std::size_t at = i + (closing ? 2 : 1);
        std::string name;
        while (at < n && (std::isalnum(static_cast<unsigned char>(html[at])) || html[at] == '!')) name += lower(html[at++]);
        // A '<' that begins no tag name, as in "a < b" or "<3", is plain text.
        if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '!')) continue;
        std::size_t close = html.find('>', at);
        if (close == std::string::npos) break;
        const bool selfClosing = close > at && html[close - 1] == '/';
        i = close;
        // Comes before the closing test, so end tags of these elements are passed over too and
        // never touch the stack.
        if (isOne(name, kFlat)) continue;
        if (closing) {
            // Searches from the innermost element outwards. With div, table, b open, "</table>"
            // lies one from the end, so its index is 3 - 1 - 1 = 1: one table is taken off the
            // count and the stack is cut to div alone.
            auto it = std::find(open.rbegin(), open.rend(), name);
            if (it == open.rend()) continue;
            for (std::size_t k = open.size() - static_cast<std::size_t>(it - open.rbegin()) - 1; k < open.size(); ++k)
                tables -= open[k] == "table";
            open.resize(open.size() - static_cast<std::size_t>(it - open.rbegin()) - 1);
            continue;
        }
        if (selfClosing) continue;
        // Skips the content so that a "<div" inside a script string is not taken for an element.
        if (isOne(name, kRawText)) {
            // Past "</name ...>", in any letter case.
            std::size_t end = i + 1;
            // The bound leaves room for "</" and the whole name, which keeps the reads below
            // inside the string.
            for (; end + name.size() + 2 <= n; ++end) {
                if (html[end] != '<' || html[end + 1] != '/') continue;
                std::size_t k = 0;
                while (k < name.size() && lower(html[end + 2 + k]) == name[k]) ++k;
                if (k == name.size()) break;
            }
            std::size_t past = html.find('>', end);
            if (past == std::string::npos) break;
            i = past;
            continue;
        }
        open.push_back(name);
        // Tested after the push, so exactly kMaxNesting open elements are allowed and one more is
        // refused.
        if (static_cast<int>(open.size()) > kMaxNesting) return false;
        if (name == "table" && ++tables > kMaxTableNesting) return false;
    }
    return true;
}

namespace {

// The tree the parser built, measured the same way (its repairs of misnested markup may
// nest deeper than the scan saw).
bool treeWithinLimits(const litehtml::element::ptr& root) {
    // One element still to visit, with its depth and the tables on its path, itself not yet
    // counted.
    struct At {
        litehtml::element::ptr el;
        int depth;
        int tables;
    };
    // An explicit list instead of recursion, so a deep tree uses heap and not call stack.
    std::vector<At> todo{{root, 0, 0}};
    while (!todo.empty()) {
        At a = std::move(todo.back());
        todo.pop_back();
        const char* tag = a.el->get_tagName();
        const int tables = a.tables + (tag && std::string_view(tag) == "table");
        // Depth here includes elements such as tr and td that the scan does not count, so it may
        // reach twice kMaxNesting. Tables are counted per path: many side by side are fine, only
        // those inside one another add up.
        if (a.depth > 2 * HtmlPage::kMaxNesting || tables > HtmlPage::kMaxTableNesting) return false;
        for (std::size_t i = 0; i < a.el->get_children_count(); ++i)
            todo.push_back({a.el->get_child(static_cast<int>(i)), a.depth + 1, tables});
    }
    return true;
}

}  // namespace

// container is declared before doc and so outlives it, which the document needs because it calls
// back into its container while being destroyed.
struct HtmlPage::Impl {
    Container container;
    std::string source;
    litehtml::document::ptr doc;
};

// Does all parsing and layout at once, with no renderer. A page that fails either nesting check
// gets tooDeep_ set and keeps no document.
HtmlPage::HtmlPage(const std::string& html, const std::string& baseUrl, int width, int height)
    : impl_(std::make_unique<Impl>()), drawVersion_(nextDrawVersion()) {
    Container& c = impl_->container;
    c.base = baseUrl;
    c.width = std::max(1, width);
    c.height = std::max(1, height);
    // These point into this very object, so they are good only while the page stays where it is.
    c.images = &images_;
    c.bitmaps = &bitmaps_;
    if (!nestingAllowed(html)) {
        tooDeep_ = true;
        return;
    }
    // Kept because setImages parses the same text again.
    impl_->source = html;
    impl_->doc = litehtml::document::createFromUTF8(html.c_str(), &c, &engineContext());
    // The second check comes before render, so a tree the parser's repairs made too deep is never
    // laid out.
    if (impl_->doc && !treeWithinLimits(impl_->doc->root())) {
        tooDeep_ = true;
        impl_->doc.reset();
    }
    if (impl_->doc) impl_->doc->render(c.width);
}

HtmlPage::~HtmlPage() {
    // Frees the document while the container and the maps it points to are all still there; the
    // engine hands its fonts back through delete_font at this point.
    impl_->doc.reset();
}

// Replaces the whole set, so pictures from an earlier call that are missing here disappear. The
// new document may have another height, so contentHeight must be asked again. The source has
// already passed both nesting checks and is not checked again.
void HtmlPage::setImages(std::map<std::string, BitmapDataPtr> images) {
    bitmaps_ = std::move(images);
    if (!impl_->doc) return;
    // Pictures without a size in the markup take theirs now: the document is made again so
    // that every image element asks for its size once more.
    impl_->doc = litehtml::document::createFromUTF8(impl_->source.c_str(), &impl_->container, &engineContext());
    if (impl_->doc) impl_->doc->render(impl_->container.width);
    drawVersion_ = nextDrawVersion();
}

int HtmlPage::contentHeight() const { return impl_->doc ? impl_->doc->height() : 0; }

// The page's top left corner lands on the viewport's corner. The renderer is lent for this call
// alone, and clearing it afterwards makes the drawing callbacks do nothing during later layout.
void HtmlPage::draw(Renderer& r, const Rect& viewport) const {
    if (!impl_->doc) return;
    Container& c = impl_->container;
    c.renderer = &r;
    c.viewport = viewport;
    // In page coordinates, not screen ones.
    litehtml::position clip(0, 0, c.width, c.height);
    impl_->doc->draw(0, 0, 0, &clip);
    c.renderer = nullptr;
}

// Plays a whole click at a page-local point: move, press, release. If a link is hit, the engine
// calls on_anchor_click, which leaves the resolved address in clicked; otherwise the result is
// empty. Nothing is opened here.
std::string HtmlPage::linkAt(int x, int y) {
    if (!impl_->doc) return "";
    Container& c = impl_->container;
    c.clicked.clear();
    litehtml::position::vector boxes;
    impl_->doc->on_mouse_over(x, y, x, y, boxes);
    impl_->doc->on_lbutton_down(x, y, x, y, boxes);
    impl_->doc->on_lbutton_up(x, y, x, y, boxes);
    // Takes the pointer off again so that no element stays in its hover state.
    impl_->doc->on_mouse_leave(boxes);
    // Hover and press states come and go; what shows is drawn afresh to be sure.
    drawVersion_ = nextDrawVersion();
    return c.clicked;
}

BitmapDataPtr HtmlPage::decodeImage(const std::string& bytes) {
    // The size a header claims is checked before decoding: a few kilobytes can claim
    // gigabytes. Formats whose header is not read here are not decoded at all.
    const std::optional<ImageSize> claimed = readImageSize(bytes);
    if (!claimed || claimed->width < 1 || claimed->height < 1 || claimed->width > kMaxImageSide ||
        claimed->height > kMaxImageSide)
        return nullptr;
    const ImageApi* img = imageApi();
    if (!img) return nullptr;
    SDL_RWops* rw = img->RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = img->Load_RW(rw, 1);
    if (!s) return nullptr;
    BitmapDataPtr out;
    if (s->w > 0 && s->h > 0 && s->w <= kMaxImageSide && s->h <= kMaxImageSide) {
        SDL_Surface* argb = img->ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            out = std::make_shared<BitmapData>(argb->w, argb->h);
            img->LockSurface(argb);
            for (int y = 0; y < argb->h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
                std::copy(row, row + argb->w, out->pixels().begin() + static_cast<std::ptrdiff_t>(y) * argb->w);
            }
            img->UnlockSurface(argb);
            img->FreeSurface(argb);
        }
    }
    img->FreeSurface(s);
    return out;
}

}  // namespace pf

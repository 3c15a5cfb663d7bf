#pragma once
// What a person sees of a frame. One walk of the display tree through a recording renderer
// notes every fill, picture, text run and caption in drawing order with its place on the
// stage, its clip, colour and alpha (web views over the stage included), and a pixel of the
// frame at any stage point is worked out from that list as the software renderer blends it.
// On top of that: whether an object's text or drawing shows (not hidden, faded, off the
// display or under something opaque), whether a press reaches an object where it shows, and
// the reader's checks of a frame: print too small to read, contrast of each shown text
// against the pixels behind it, text boxes of two fields crossing, and text cut off by its
// field, a mask, the display edge or something opaque drawn over part of it.
// Header-only; only the platform layer is needed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/renderer.hpp"
#include "platform/display/stage.hpp"
#include "platform/net/webview.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/font_engine.hpp"
#include "platform/text/text_field.hpp"

namespace vt::sight {

// One drawing of a frame, in stage (design) coordinates.
struct Drawn {
    enum class Kind { Fill, Picture, Text, Caption } kind = Kind::Fill;
    const pf::DisplayObject* owner = nullptr;  // the object that drew it
    pf::Rect box;                               // where it lands (bounds of the transformed rectangle)
    pf::Rect clip;                              // what masks and the display leave of the stage
    bool scrollClip = false;                    // the innermost mask holds a list taller or wider than itself
    double alpha = 1;                           // alphas and alpha transforms multiplied, with a fill's own
    std::uint32_t rgb = 0;                      // after the colour transforms (fills and text)
    // Pictures: the pixels, the part of them and the local rectangle, stage to local, tint.
    const pf::BitmapData* bitmap = nullptr;
    pf::Rect src, dst;
    pf::Matrix toLocal;
    pf::ColorTransform ct;
    // Text: the run, its size in design pixels, and a caption's picture rectangle.
    std::string text;
    double size = 0;
    pf::Rect frame;
    bool webView = false;  // drawn by a web view (an advert page over the stage)
    bool fading = false;   // faded in a clip that is playing: it has not come to rest yet

    pf::Rect seenBox() const { return box.intersected(clip); }
};

inline std::uint32_t tint(std::uint32_t rgb, const pf::ColorTransform& ct) {
    auto ch = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
    return ch(((rgb >> 16) & 0xFF) * ct.redMultiplier + ct.redOffset) << 16 |
           ch(((rgb >> 8) & 0xFF) * ct.greenMultiplier + ct.greenOffset) << 8 | ch((rgb & 0xFF) * ct.blueMultiplier + ct.blueOffset);
}

// Records instead of drawing; keeps the same state stack as the software renderer (matrix,
// colour transform, alpha, mask clip) in stage coordinates.
class Recorder final : public pf::Renderer {
public:
    explicit Recorder(pf::Rect display) { stack_.push_back({pf::Matrix{}, pf::ColorTransform{}, 1, display, false, false, nullptr}); }

    std::vector<Drawn> items;
    std::unordered_set<const pf::DisplayObject*> hidden;  // masks, never drawn
    bool inWebViews = false;

    bool pushObject(const pf::DisplayObject& o) override {
        if (!o.visible || hidden.count(&o)) return false;
        const State& top = stack_.back();
        auto* clip = dynamic_cast<const pf::MovieClip*>(&o);
        State s{top.m * o.localMatrix(), top.ct.concat(o.colorTransform), top.alpha * std::clamp(o.alpha, 0.0, 1.0), top.clip,
                top.scrollClip, top.moving || (clip && clip->isPlaying()), &o};
        if (!(s.alpha > 0) || (s.ct.alphaMultiplier <= 0 && s.ct.alphaOffset <= 0)) return false;
        if (o.mask) {
            const pf::DisplayObject& mk = *o.mask;
            pf::Rect r;
            if (pf::DisplayObjectContainer* mp = mk.parent()) r = mp->concatenatedMatrix().applyBounds(mk.getBounds(mp));
            else r = mk.localMatrix().applyBounds(mk.getBounds(nullptr));
            s.clip = s.clip.intersected(r);
            // A scrolled list shows part of what it holds; what its mask cuts is scrolled away.
            const pf::Rect content = s.m.applyBounds(o.getBounds(&o));
            s.scrollClip = content.height > r.height + 1 || content.width > r.width + 1;
        }
        if (s.clip.empty()) return false;
        stack_.push_back(s);
        return true;
    }
    void popObject() override {
        if (stack_.size() > 1) stack_.pop_back();
    }
    void fillRect(const pf::Rect& local, std::uint32_t rgb, double alpha) override {
        Drawn d = base(Drawn::Kind::Fill, local);
        d.alpha *= std::clamp(alpha, 0.0, 1.0);
        d.rgb = tint(rgb, stack_.back().ct);
        if (d.alpha > 0.004) items.push_back(d);
    }
    void drawBitmap(const pf::BitmapData& bmp, const pf::Rect& src, const pf::Rect& dst, bool) override {
        Drawn d = base(Drawn::Kind::Picture, dst);
        d.bitmap = &bmp;
        d.src = src;
        d.dst = dst;
        d.toLocal = stack_.back().m.inverted();
        d.ct = stack_.back().ct;
        items.push_back(d);
    }
    void drawText(const std::string& utf8, double x, double y, double sizePx, std::uint32_t rgb, bool bold) override {
        if (inWebViews || utf8.find_first_not_of(" \t") == std::string::npos) return;
        // A wrapped line's run keeps the blank it broke at; it draws nothing there.
        const std::string ink = utf8.substr(0, utf8.find_last_not_of(" \t") + 1);
        pf::FontEngine& fe = pf::FontEngine::instance();
        const int px = pf::FontEngine::pixelSize(sizePx);
        const double f = sizePx / px;
        Drawn d = base(Drawn::Kind::Text, {x, y, fe.measure(ink, px, bold) * f, fe.metrics(px, bold).height * f});
        d.rgb = tint(rgb, stack_.back().ct);
        d.text = utf8;
        d.size = sizePx * scale();
        items.push_back(d);
    }
    void drawCaption(const std::string& utf8, const pf::Rect& local, std::uint32_t rgb, double sizePx = 0) override {
        if (inWebViews || utf8.empty() || local.empty()) return;
        // As the software renderer lays a caption out: centred, wrapped to the picture.
        const double size = sizePx > 0 ? sizePx : pf::captionSize(utf8, local);
        const int px = pf::FontEngine::pixelSize(size);
        pf::TextMask m;
        if (!pf::FontEngine::instance().renderWrapped(utf8, px, false, std::max(1, static_cast<int>(local.width)), m)) return;
        const double f = size / px, w = m.w * f, h = m.h * f;
        Drawn d = base(Drawn::Kind::Caption, {local.x + (local.width - w) / 2, local.y + (local.height - h) / 2, w, h});
        d.rgb = tint(rgb, stack_.back().ct);
        d.text = utf8;
        d.size = size * scale();
        d.frame = stack_.back().m.applyBounds(local);
        // The renderer keeps a caption inside its picture.
        d.clip = d.clip.intersected(d.frame);
        items.push_back(d);
    }
    // A web view's page: an opaque rectangle of its background (its own drawing is the page's).
    void drawLayer(pf::Layer&, const pf::Rect& local, std::uint32_t background, const std::function<void(pf::Renderer&)>&) override {
        fillRect(local, background, 1);
    }

private:
    struct State {
        pf::Matrix m;
        pf::ColorTransform ct;
        double alpha;
        pf::Rect clip;
        bool scrollClip;
        bool moving;  // inside a clip that is playing
        const pf::DisplayObject* object;
    };
    double scale() const {
        const pf::Matrix& m = stack_.back().m;
        return std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    }
    Drawn base(Drawn::Kind kind, const pf::Rect& local) const {
        const State& s = stack_.back();
        Drawn d;
        d.kind = kind;
        d.owner = s.object;
        d.box = s.m.applyBounds(local);
        d.clip = s.clip;
        d.scrollClip = s.scrollClip;
        d.alpha = s.alpha * std::clamp(s.ct.alphaMultiplier + s.ct.alphaOffset / 255.0, 0.0, 1.0);
        d.webView = inWebViews;
        d.fading = s.moving && d.alpha < 0.99;
        return d;
    }
    std::vector<State> stack_;
};

// An RGB colour with its channels as doubles 0..255.
struct Colour {
    double r = 0, g = 0, b = 0;
    static Colour of(std::uint32_t rgb) { return {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF)}; }
    Colour over(Colour below, double a) const { return {r * a + below.r * (1 - a), g * a + below.g * (1 - a), b * a + below.b * (1 - a)}; }
};

// Relative luminance of an sRGB colour, and the contrast ratio of two.
inline double luminance(Colour c) {
    auto lin = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
inline double contrast(Colour a, Colour b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// The stage's instance path of an object ("main.RoomScene.talkAriaAnime").
inline std::string pathOf(const pf::DisplayObject* o) {
    std::string path;
    for (const pf::DisplayObject* at = o; at && at->parent(); at = at->parent()) {
        std::string part = at->name.empty() ? std::string("<") + at->kind() + ">" : at->name;
        path = path.empty() ? part : part + "." + path;
    }
    return path;
}

// The alphas on the way up to the stage, multiplied: how faded the object shows.
inline double alphaUp(const pf::DisplayObject* o) {
    double alpha = 1;
    for (; o; o = o->parent()) alpha *= std::clamp(o->alpha, 0.0, 1.0);
    return alpha;
}

inline bool inside(const pf::DisplayObject* o, const pf::DisplayObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// One frame as drawn.
class Frame {
public:
    explicit Frame(pf::Stage& stage)
        : display_{-stage.designOffsetX(), -stage.designOffsetY(), stage.displayWidth(), stage.displayHeight()} {
        Recorder r(display_);
        collectMasks(stage, r.hidden);
        if (r.pushObject(stage)) {
            stage.draw(r);
            r.popObject();
        }
        r.inWebViews = true;
        for (const pf::WebView* v : pf::WebView::liveViews()) v->draw(r);
        items_ = std::move(r.items);
    }

    const std::vector<Drawn>& items() const { return items_; }
    const pf::Rect& display() const { return display_; }

    // How a drawing shows at a point: the share of it left by what lies over it, and its
    // colour and the backdrop's as they reach the eye.
    struct Look {
        double shows = 0;
        Colour ink, behind;
    };
    Look lookAt(int index, pf::Point p, const std::vector<int>& near) const {
        const Drawn& d = items_[index];
        Colour below;
        auto it = near.begin();
        for (; it != near.end() && *it < index; ++it) blend(*it, p, below);
        Look l{d.alpha, Colour::of(d.rgb).over(below, std::min(1.0, d.alpha)), below};
        for (; it != near.end(); ++it) {
            if (*it == index || isText(items_[*it])) continue;
            const double a = coverage(*it, p);
            if (a <= 0) continue;
            Colour c = colourAt(*it, p);
            l.ink = c.over(l.ink, a);
            l.behind = c.over(l.behind, a);
            l.shows *= 1 - a;
        }
        return l;
    }
    // The drawings (not text) whose visible part meets a rectangle, in drawing order, with `self`.
    std::vector<int> near(const pf::Rect& r, int self) const {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
            if (i != self && isText(items_[i])) continue;
            if (i == self || !items_[i].seenBox().intersected(r).empty()) out.push_back(i);
        }
        return out;
    }
    // Points spread over the glyph band of a text box (its middle, away from its edges).
    static std::vector<pf::Point> samples(const pf::Rect& b) {
        std::vector<pf::Point> pts;
        const int cols = std::clamp(static_cast<int>(b.width / 12), 2, 8);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < cols; ++i)
                pts.push_back({b.x + b.width * (0.1 + 0.8 * (i + 0.5) / cols), b.y + b.height * (0.4 + 0.25 * j)});
        return pts;
    }
    // How much of a drawing shows, over its sample points (0: none of it).
    double shows(int index) const {
        const Drawn& d = items_[index];
        const pf::Rect b = d.seenBox();
        if (b.empty()) return 0;
        const std::vector<int> list = near(b, index);
        const auto pts = samples(b);
        double sum = 0;
        for (const pf::Point& p : pts) sum += lookAt(index, p, list).shows;
        return sum / pts.size();
    }
    // The drawing laid over the middle of a drawing that hides it most, or -1.
    int coverOf(int index) const {
        const pf::Rect b = items_[index].seenBox();
        const pf::Point mid{b.x + b.width / 2, b.y + b.height / 2};
        int best = -1;
        double most = 0;
        for (int i = index + 1; i < static_cast<int>(items_.size()); ++i) {
            if (isText(items_[i])) continue;
            const double a = coverage(i, mid);
            if (a > most) most = a, best = i;
        }
        return best;
    }

    static bool isText(const Drawn& d) { return d.kind == Drawn::Kind::Text || d.kind == Drawn::Kind::Caption; }

    // The alpha a drawing lays on a point (0 outside it).
    double coverage(int i, pf::Point p) const {
        const Drawn& d = items_[i];
        if (!d.seenBox().contains(p.x, p.y)) return 0;
        if (d.kind != Drawn::Kind::Picture) return d.alpha;
        std::uint32_t px;
        if (!texel(d, p, px)) return 0;
        return (px >> 24) / 255.0 * d.alpha;
    }

private:
    static void collectMasks(const pf::DisplayObject& o, std::unordered_set<const pf::DisplayObject*>& out) {
        if (o.mask) out.insert(o.mask.get());
        if (auto* c = dynamic_cast<const pf::DisplayObjectContainer*>(&o))
            for (auto& child : c->children()) collectMasks(*child, out);
    }
    Colour colourAt(int i, pf::Point p) const {
        const Drawn& d = items_[i];
        if (d.kind != Drawn::Kind::Picture) return Colour::of(d.rgb);
        std::uint32_t px = 0;
        texel(d, p, px);
        return Colour::of(tint(px & 0xFFFFFF, d.ct));
    }
    void blend(int i, pf::Point p, Colour& c) const {
        if (isText(items_[i])) return;
        const double a = coverage(i, p);
        if (a > 0) c = colourAt(i, p).over(c, a);
    }
    static bool texel(const Drawn& d, pf::Point p, std::uint32_t& out) {
        const pf::Point l = d.toLocal.apply(p);
        if (!d.dst.contains(l.x, l.y) || !d.bitmap || d.bitmap->width() <= 0) return false;
        const int u = static_cast<int>(d.src.x + (l.x - d.dst.x) * d.src.width / d.dst.width);
        const int v = static_cast<int>(d.src.y + (l.y - d.dst.y) * d.src.height / d.dst.height);
        out = d.bitmap->getPixel32(std::clamp(u, 0, d.bitmap->width() - 1), std::clamp(v, 0, d.bitmap->height() - 1));
        return true;
    }

    pf::Rect display_;
    std::vector<Drawn> items_;
};

// Why an object (and what it holds) does not show in the frame, or "" when it does: hidden
// or faded on the way up to the stage, off the display, or under a web view or something
// opaque. `point`: where it is looked at (a press), else all that it draws.
inline std::string unseen(const Frame& f, const pf::DisplayObject* o, const pf::Point* point = nullptr) {
    for (const pf::DisplayObject* at = o; at; at = at->parent())
        if (!at->visible) return "\"" + pathOf(at) + "\" is hidden";
    if (const double alpha = alphaUp(o); alpha < 0.5) {
        std::string faded;
        for (const pf::DisplayObject* at = o; at; at = at->parent())
            if (at->alpha < 1) {
                char a[32];
                std::snprintf(a, sizeof a, "%g", at->alpha);
                faded += (faded.empty() ? "" : ", ") + ("\"" + pathOf(at) + "\" alpha " + a);
            }
        return "its alphas multiply to " + std::to_string(alpha).substr(0, 4) + " (" + faded + ")";
    }
    // What it draws (a point: what it draws there, topmost first).
    int best = -1;
    double bestShows = 0;
    bool offDisplay = false, any = false;
    const auto& items = f.items();
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
        const Drawn& d = items[i];
        if (!inside(d.owner, o)) continue;
        if (point && !d.seenBox().contains(point->x, point->y)) continue;
        any = true;
        if (d.box.intersected(f.display()).empty()) {
            offDisplay = true;
            continue;
        }
        double s;
        if (point) s = f.lookAt(i, *point, f.near({point->x, point->y, 1, 1}, i)).shows;
        else s = f.shows(i);
        if (best < 0 || s > bestShows) bestShows = s, best = i;  // even none of it: what covers it is named
        if (point) break;  // the topmost of it at the press is what the finger sees
    }
    if (!any) return point ? "nothing of it is drawn where it is pressed (a transparent hit area)" : "nothing of it is drawn";
    if (best < 0 && offDisplay) return "it lies off the display";
    if (bestShows >= 0.5) return "";
    int cover = -1;
    if (best >= 0) cover = f.coverOf(best);
    if (cover >= 0) {
        const Drawn& c = items[cover];
        return c.webView ? std::string("it is under a shown web view") : "it is under \"" + pathOf(c.owner) + "\"";
    }
    return "it shows at " + std::to_string(static_cast<int>(bestShows * 100)) + "%";
}

// Hit areas that the layouts mean to be invisible, with the reason: a press there is a
// reader's though nothing of them is drawn. Keyed by instance name.
inline const std::map<std::string, std::string>& transparentTargets() {
    static const std::map<std::string, std::string> list = {
        {"tapAria", "the ending's story: a press anywhere on the screen goes on"},
    };
    return list;
}

inline bool meantTransparent(const pf::DisplayObject& target) {
    for (const pf::DisplayObject* o = &target; o; o = o->parent())
        if (transparentTargets().count(o->name)) return true;
    return false;
}

// True when a press at this stage point goes to a shown web view instead of the stage.
inline bool underWebView(pf::Point p) {
    for (const pf::WebView* v : pf::WebView::liveViews())
        if (v->visible() && v->viewPort.contains(p.x, p.y)) return true;
    return false;
}

// Whether a press at a stage point goes to the object (or to something inside it); `got`, when
// given, learns what the press goes to (null: a web view).
inline bool reaches(pf::Stage& stage, const pf::DisplayObject& target, pf::Point p, pf::DisplayObject** got = nullptr) {
    pf::DisplayObject* hit = underWebView(p) ? nullptr : stage.hitTestPoint(p.x, p.y);
    if (got) *got = hit;
    auto* c = dynamic_cast<const pf::DisplayObjectContainer*>(&target);
    return hit && (hit == &target || (c && c->contains(hit)));
}

// A point of the target that a press reaches and where it shows, if any.
inline std::optional<pf::Point> seenPoint(pf::Stage& stage, const Frame& frame, const pf::DisplayObject& target) {
    const pf::Rect a = target.getBounds(&stage).intersected(frame.display());
    for (int n : {4, 8, 16}) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                pf::Point q{a.x + a.width * (i + 0.5) / n, a.y + a.height * (j + 0.5) / n};
                if (reaches(stage, target, q) && unseen(frame, &target, &q).empty()) return q;
            }
        }
    }
    return std::nullopt;
}

// Why a press on the target at `at` is not one a person makes, or "" when it shows there; with
// `mayMove`, the finger goes for another point of it that shows instead (`at` moves there).
inline std::string pressUnseen(pf::Stage& stage, const Frame& frame, const pf::DisplayObject& target, pf::Point& at,
                               bool mayMove) {
    if (meantTransparent(target)) return "";
    std::string why = unseen(frame, &target, &at);
    if (why.empty()) return "";
    if (std::optional<pf::Point> other = mayMove ? seenPoint(stage, frame, target) : std::nullopt) {
        at = *other;
        return "";
    }
    return "tap: \"" + pathOf(&target) + "\" is not seen: " + why;
}

// What a reader trips over in a frame: one line each, naming the field's path and the figure.
struct Fault {
    std::string kind;  // "contrast", "overlap", "cut off"
    std::string path;  // the field (overlap: both)
    std::string text;
};

inline std::string fieldText(const pf::DisplayObject* o, const std::string& run) {
    if (auto* tf = dynamic_cast<const pf::TextField*>(o)) {
        std::string t = tf->text();
        std::replace(t.begin(), t.end(), '\r', ' ');
        return t.size() > 60 ? t.substr(0, 57) + "..." : t;
    }
    return run;
}

// The least size a shown text reads at: words, and a mark or badge of a few letters.
constexpr double kWordsPx = 18, kBadgePx = 14;
constexpr std::size_t kBadgeLetters = 4;

// `greyed`: whether an object is a control greyed out on purpose (its text need not stand out).
inline std::vector<Fault> readerFaults(const Frame& f, const std::function<bool(const pf::DisplayObject*)>& greyed = nullptr) {
    std::vector<Fault> out;
    const auto& items = f.items();
    struct Shown {
        int index;
        pf::Rect box;
    };
    std::map<const pf::DisplayObject*, std::vector<Shown>> fields;
    std::set<std::string> said;
    auto add = [&](Fault x) {
        if (said.insert(x.kind + x.path).second) out.push_back(std::move(x));
    };
    char fig[160];
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Drawn& d = items[i];
        if (!Frame::isText(d) || d.webView || d.fading) continue;
        const pf::Rect seen = d.seenBox();
        if (seen.empty()) continue;
        const std::vector<int> list = f.near(seen, i);
        const auto pts = Frame::samples(seen);
        double shows = 0, worst = 1e9;
        std::vector<Frame::Look> looks;
        for (const pf::Point& p : pts) looks.push_back(f.lookAt(i, p, list)), shows += looks.back().shows;
        shows /= pts.size();
        const std::string path = pathOf(d.owner);
        // Part of it under something opaque drawn later (a panel, a bar) while the rest is in
        // plain sight: a reader sees a torn-off piece of it. A scrolled list runs on under what
        // stands over its edges, as under its mask.
        double clearest = 0, covered = 1;
        int coveredAt = -1;
        for (std::size_t k = 0; k < looks.size(); ++k) {
            clearest = std::max(clearest, looks[k].shows);
            if (looks[k].shows < covered) covered = looks[k].shows, coveredAt = static_cast<int>(k);
        }
        if (!d.scrollClip && clearest >= 0.55 && covered < 0.1) {
            const pf::Point at = pts[static_cast<std::size_t>(coveredAt)];
            int by = -1;
            double most = 0;
            for (int j : list)
                if (j > i && !Frame::isText(items[j]) && f.coverage(j, at) > most) most = f.coverage(j, at), by = j;
            const std::string cover = by < 0 ? "something" : items[by].webView ? "a web view" : "\"" + pathOf(items[by].owner) + "\"";
            add({"cut off", path, "\"" + fieldText(d.owner, d.text) + "\" by " + cover + " drawn over part of it"});
        }
        // Faded, or under something (half dimmed behind a popup's backdrop): not read.
        if (shows < 0.55) continue;
        // Words a player reads want 18 px; a mark or badge of a few letters reads at 14.
        std::size_t letters = 0;
        for (unsigned char c : d.text) letters += (c & 0xC0) != 0x80 && c != ' ';
        const double least = letters <= kBadgeLetters ? kBadgePx : kWordsPx;
        if (letters > 0 && d.size + 0.05 < least) {
            std::snprintf(fig, sizeof fig, "at %.1f px (needs %.0f)", d.size, least);
            add({"small print", path, "\"" + fieldText(d.owner, d.text) + "\" " + fig});
        }
        for (const auto& l : looks) worst = std::min(worst, contrast(l.ink, l.behind));
        const double need = d.size >= 24 ? 3.0 : 4.5;
        if (worst < need && !(greyed && greyed(d.owner))) {
            std::snprintf(fig, sizeof fig, "%.2f:1 (needs %.1f:1 at %.0f px)", worst, need, d.size);
            add({"contrast", path, "\"" + fieldText(d.owner, d.text) + "\" " + fig});
        }
        // Cut off by the display edge or a mask that does not scroll.
        const double cutW = d.box.width - seen.width, cutH = d.box.height - seen.height;
        if (cutW > 1 || cutH > 1) {
            const bool byDisplay = d.box.intersected(f.display()).width + 1 < d.box.width ||
                                   d.box.intersected(f.display()).height + 1 < d.box.height;
            if (byDisplay || !d.scrollClip) {
                std::snprintf(fig, sizeof fig, "%.0f x %.0f px of %.0f x %.0f cut", cutW, cutH, d.box.width, d.box.height);
                add({"cut off", path, "\"" + fieldText(d.owner, d.text) + "\" " + (byDisplay ? "by the display edge: " : "by its mask: ") + fig});
            }
        }
        // Cut off by the field's own box, or by the picture a caption stands on.
        pf::Rect own;
        if (auto* tf = dynamic_cast<const pf::TextField*>(d.owner)) own = tf->concatenatedMatrix().applyBounds(tf->ownBounds());
        else if (d.kind == Drawn::Kind::Caption) own = d.frame;
        if (!own.empty()) {
            const pf::Rect in = d.box.intersected(own);
            // A line's box holds the font's whole ascent and descent: a little of it past the
            // field's bottom cuts no glyph.
            if (in.width + 2 < d.box.width || in.height + std::max(2.0, d.box.height / 4) < d.box.height) {
                std::snprintf(fig, sizeof fig, "text %.0f x %.0f px, box %.0f x %.0f", d.box.width, d.box.height, own.width, own.height);
                add({"cut off", path, "\"" + fieldText(d.owner, d.text) + "\" by its field: " + fig});
            }
        }
        fields[d.owner].push_back({i, seen});
    }
    // Lines the field holds below (or above) what it shows.
    for (auto& [o, runs] : fields) {
        if (auto* tf = dynamic_cast<const pf::TextField*>(o)) {
            if (tf->scrollV() > 1 || tf->bottomScrollV() < tf->numLines()) {
                std::snprintf(fig, sizeof fig, "lines %d-%d of %d shown", tf->scrollV(), tf->bottomScrollV(), tf->numLines());
                add({"cut off", pathOf(o), "\"" + fieldText(o, "") + "\" by its field: " + fig});
            }
        }
    }
    // Two fields whose drawn text boxes cross (one report a pair).
    auto cross = [&](const std::vector<Shown>& a, const std::vector<Shown>& b, pf::Rect& c, int& ia, int& ib) {
        for (const Shown& x : a)
            for (const Shown& y : b) {
                c = x.box.intersected(y.box);
                if (c.width > 1 && c.height > 1) {
                    ia = x.index, ib = y.index;
                    return true;
                }
            }
        return false;
    };
    for (auto a = fields.begin(); a != fields.end(); ++a)
        for (auto b = std::next(a); b != fields.end(); ++b) {
            pf::Rect c;
            int ia = 0, ib = 0;
            if (!cross(a->second, b->second, c, ia, ib)) continue;
            std::snprintf(fig, sizeof fig, "%.0f x %.0f px", c.width, c.height);
            add({"overlap", pathOf(a->first) + " / " + pathOf(b->first),
                 "\"" + fieldText(a->first, items[ia].text) + "\" and \"" + fieldText(b->first, items[ib].text) + "\" cross by " + fig});
        }
    return out;
}

}  // namespace vt::sight

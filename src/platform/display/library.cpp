#include "platform/display/library.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/renderer.hpp"

namespace pf {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 32;          // nesting of classes; deeper means a cycle
constexpr double kMaxBitmapSide = 4096;  // keeps a hostile size from allocating gigabytes
constexpr int kMaxFrames = 100000;

}  // namespace

struct Library::Entry {
    enum class Kind { Clip, Sprite, Shape, Bitmap, Text };
    struct Child {
        std::string name;
        std::string className;         // a library class, or
        std::shared_ptr<Entry> inline_;  // an inline definition
        int from = 1, to = 0;
        bool visible = true;
        std::string mask;  // a sibling whose bounds clip this child (sprites' children)
        std::vector<Keyframe> keys;
    };
    std::string name;
    Kind kind = Kind::Sprite;
    double width = 0, height = 0;
    bool look = false;  // draw the placeholder rectangle
    std::uint32_t color = 0xCCCCCC;
    double fillAlpha = 1;
    std::string caption;
    double captionPx = 0;
    int frames = 1;
    std::vector<FrameLabel> labels;
    std::vector<std::pair<int, FrameAction>> actions;
    std::vector<Child> children;
    TextFieldDef text;
    // Made on first use and shared while anyone holds it; a picture no one shows any more
    // is dropped and made again (the same pixels) when asked for next.
    mutable std::weak_ptr<BitmapData> bitmap;
};

namespace {
// Black or white, whichever reads better on the fill (by relative luminance: the two meet
// at a contrast of about 4.6:1, so either choice is at least that); a caption without a
// drawn fill is written in the colour itself.
std::uint32_t captionColorOn(std::uint32_t rgb, double fillAlpha = 1) {
    if (fillAlpha <= 0) return rgb & 0xFFFFFF;
    auto lin = [](std::uint32_t c) {
        const double v = (c & 0xFF) / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * lin(rgb >> 16) + 0.7152 * lin(rgb >> 8) + 0.0722 * lin(rgb);
    return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? 0x000000 : 0xFFFFFF;
}

BitmapDataPtr pixelsOf(const Library::Entry& e) {
    if (BitmapDataPtr held = e.bitmap.lock()) return held;
    auto made = std::make_shared<BitmapData>(static_cast<int>(e.width), static_cast<int>(e.height), 0xFF000000u | e.color);
    made->caption = e.caption;
    made->captionColor = captionColorOn(e.color);
    e.bitmap = made;
    return made;
}
}  // namespace

void Placeholder::draw(Renderer& r) const {
    Shape::draw(r);
    if (!caption.empty()) r.drawCaption(caption, ownBounds(), captionColor, captionPx);
}

namespace {

struct Parser {
    std::string origin;
    // Kept, not traced: a file may be read on another thread, and its lines must come in
    // the order of the files.
    mutable std::vector<std::string> notes;

    void warn(const std::string& where, const std::string& what) const {
        notes.push_back("library: " + origin + ": " + where + ": " + what);
    }

    // Writes out only on success, so a caller's initial value serves as the default for a missing
    // or non-numeric key.
    static bool number(const json& j, const char* key, double& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return false;
        double v = it->get<double>();
        if (!std::isfinite(v)) return false;
        out = v;
        return true;
    }

    // Accepts an integer or six hex digits with an optional # or 0x: "#FF8000" gives 0xFF8000,
    // while "#F80" is noted as bad. A missing key returns false without a note, and out keeps its
    // value on failure.
    bool color(const json& j, const char* key, std::uint32_t& out, const std::string& where) const {
        auto it = j.find(key);
        if (it == j.end()) return false;
        if (it->is_number_unsigned() || it->is_number_integer()) {
            out = static_cast<std::uint32_t>(it->get<std::int64_t>()) & 0xFFFFFF;
            return true;
        }
        if (it->is_string()) {
            std::string s = it->get<std::string>();
            if (!s.empty() && s[0] == '#') s = s.substr(1);
            else if (s.rfind("0x", 0) == 0) s = s.substr(2);
            if (s.size() == 6 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                out = static_cast<std::uint32_t>(std::stoul(s, nullptr, 16));
                return true;
            }
        }
        warn(where, std::string("bad colour in \"") + key + "\"");
        return false;
    }

    static std::string str(const json& j, const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

    // A bare string is enough for actions without arguments; move, alpha and the goto pair need an
    // object, and as bare strings they end in the unknown-action note.
    std::optional<FrameAction> action(const json& a, const std::string& where) const {
        using K = FrameAction::Kind;
        FrameAction fa;
        std::string verb = a.is_string() ? a.get<std::string>() : a.is_object() ? str(a, "do") : "";
        if (a.is_object()) fa.target = str(a, "target");
        if (verb == "stop") fa.kind = K::Stop;
        else if (verb == "play") fa.kind = K::Play;
        else if (verb == "hide") fa.kind = K::Hide;
        else if (verb == "show") fa.kind = K::Show;
        else if (verb == "remove") fa.kind = K::Remove;
        else if (verb == "move" && a.is_object()) {
            fa.kind = K::Move;
            if (!number(a, "x", fa.x) || !number(a, "y", fa.y)) {
                warn(where, "\"move\" needs numbers x and y");
                return std::nullopt;
            }
        } else if (verb == "alpha" && a.is_object()) {
            fa.kind = K::SetAlpha;
            if (!number(a, "value", fa.alpha)) {
                warn(where, "\"alpha\" needs a number value");
                return std::nullopt;
            }
        } else if ((verb == "gotoAndPlay" || verb == "gotoAndStop") && a.is_object()) {
            fa.kind = verb == "gotoAndPlay" ? K::GotoAndPlay : K::GotoAndStop;
            double f = 0;
            fa.label = str(a, "label");
            // A label wins: when one is given the frame key is not read and frame stays 0.
            if (fa.label.empty() && !number(a, "frame", f)) {
                warn(where, "\"" + verb + "\" needs a frame or a label");
                return std::nullopt;
            }
            // Clamped before the cast, since converting a double outside the range of int is
            // undefined.
            fa.frame = static_cast<int>(std::clamp(f, 0.0, double(kMaxFrames)));
        } else {
            warn(where, "unknown frame action " + a.dump());
            return std::nullopt;
        }
        return fa;
    }

    // Properties that the JSON leaves out stay unset, which tells "not given" apart from 0. The
    // frame is clamped to at least 1 and cut to a whole number, so 2.9 becomes 2.
    std::optional<Keyframe> keyframe(const json& k, const std::string& where) const {
        if (!k.is_object()) {
            warn(where, "a keyframe is not an object");
            return std::nullopt;
        }
        Keyframe kf;
        double f = 1, v = 0;
        number(k, "frame", f);
        kf.frame = static_cast<int>(std::clamp(f, 1.0, double(kMaxFrames)));
        if (number(k, "x", v)) kf.x = v;
        if (number(k, "y", v)) kf.y = v;
        if (number(k, "scaleX", v)) kf.scaleX = v;
        if (number(k, "scaleY", v)) kf.scaleY = v;
        if (number(k, "alpha", v)) kf.alpha = v;
        auto t = k.find("tween");
        kf.tween = t != k.end() && t->is_boolean() && t->get<bool>();
        return kf;
    }

    std::shared_ptr<Library::Entry> entry(const std::string& name, const json& j) const {
        using E = Library::Entry;
        if (!j.is_object()) {
            warn(name, "not an object");
            return nullptr;
        }
        auto e = std::make_shared<E>();
        e->name = name;
        std::string kind = str(j, "kind");
        if (kind == "clip") e->kind = E::Kind::Clip;
        else if (kind == "sprite") e->kind = E::Kind::Sprite;
        else if (kind == "shape") e->kind = E::Kind::Shape;
        else if (kind == "bitmap") e->kind = E::Kind::Bitmap;
        else if (kind == "text") e->kind = E::Kind::Text;
        else {
            warn(name, "unknown kind \"" + kind + "\"");
            return nullptr;
        }
        double w = 0, h = 0;
        bool hasW = number(j, "width", w), hasH = number(j, "height", h);
        e->width = std::max(0.0, w);
        e->height = std::max(0.0, h);
        if (e->kind == E::Kind::Bitmap &&
            (!hasW || !hasH || e->width > kMaxBitmapSide || e->height > kMaxBitmapSide || e->width < 1 || e->height < 1)) {
            warn(name, "a bitmap needs a width and height from 1 to 4096");
            return nullptr;
        }
        e->look = color(j, "color", e->color, name);
        e->caption = str(j, "caption");
        if (!e->caption.empty() && e->width > 0 && e->height > 0) e->look = true;
        number(j, "captionSize", e->captionPx);
        e->captionPx = std::clamp(e->captionPx, 0.0, 96.0);
        number(j, "fillAlpha", e->fillAlpha);
        e->fillAlpha = std::clamp(e->fillAlpha, 0.0, 1.0);

        if (e->kind == E::Kind::Text) {
            TextFieldDef& t = e->text;
            t.width = hasW ? e->width : t.width;
            t.height = hasH ? e->height : t.height;
            number(j, "size", t.fontSize);
            std::uint32_t c = t.color;
            if (color(j, "color", c, name)) t.color = c;
            e->look = false;
            t.text = str(j, "text");
            t.html = str(j, "html");
            for (auto [key, field] : {std::pair{"bold", &t.bold}, {"multiline", &t.multiline}, {"wordWrap", &t.wordWrap}}) {
                auto it = j.find(key);
                if (it != j.end() && it->is_boolean()) *field = it->get<bool>();
            }
            if (auto a = str(j, "align"); a == "left" || a == "center" || a == "right") t.align = a;
        }

        if (e->kind == E::Kind::Clip) {
            double f = 1;
            number(j, "frames", f);
            if (f < 1 || f > kMaxFrames) warn(name, "frames out of range, clamped");
            e->frames = static_cast<int>(std::clamp(f, 1.0, double(kMaxFrames)));
            if (auto it = j.find("labels"); it != j.end() && it->is_object()) {
                for (auto& [label, frame] : it->items()) {
                    if (!frame.is_number_integer() || frame.get<std::int64_t>() < 1 || frame.get<std::int64_t>() > e->frames) {
                        warn(name, "label \"" + label + "\" has no frame in 1.." + std::to_string(e->frames));
                        continue;
                    }
                    e->labels.push_back({label, static_cast<int>(frame.get<std::int64_t>())});
                }
            }
            if (auto it = j.find("actions"); it != j.end() && it->is_object()) {
                for (auto& [key, list] : it->items()) {
                    int frame = 0;
                    try {
                        std::size_t used = 0;
                        frame = std::stoi(key, &used);
                        if (used != key.size()) frame = 0;
                    } catch (const std::exception&) {
                        frame = 0;
                    }
                    if (frame < 1 || frame > e->frames) {
                        warn(name, "actions for frame \"" + key + "\", which the clip does not have");
                        continue;
                    }
                    json items = list.is_array() ? list : json::array({list});
                    for (auto& a : items)
                        if (auto fa = action(a, name + " frame " + key)) e->actions.emplace_back(frame, *fa);
                }
            }
        }
        if (e->kind == E::Kind::Clip || e->kind == E::Kind::Sprite) {
            if (auto it = j.find("children"); it != j.end() && it->is_array()) {
                for (auto& c : *it) {
                    if (!c.is_object()) {
                        warn(name, "a child is not an object");
                        continue;
                    }
                    E::Child ch;
                    ch.name = str(c, "name");
                    std::string where = name + "." + (ch.name.empty() ? "?" : ch.name);
                    ch.className = str(c, "class");
                    if (ch.className.empty()) {
                        ch.inline_ = entry(where, c);
                        if (!ch.inline_) continue;
                    }
                    double from = 1, to = 0;
                    number(c, "from", from);
                    number(c, "to", to);
                    ch.from = static_cast<int>(std::clamp(from, 1.0, double(kMaxFrames)));
                    ch.to = static_cast<int>(std::clamp(to, 0.0, double(kMaxFrames)));
                    if (ch.to != 0 && ch.to < ch.from) {
                        warn(where, "frame span ends before it starts");
                        continue;
                    }
                    if (auto v = c.find("visible"); v != c.end() && v->is_boolean()) ch.visible = v->get<bool>();
                    ch.mask = str(c, "mask");
                    // The placement given on the child itself is its keyframe at `from`.
                    json base = c;
                    base["frame"] = ch.from;
                    base.erase("alpha");
                    if (auto a = c.find("alpha"); a != c.end()) base["alpha"] = *a;
                    if (auto kf = keyframe(base, where)) {
                        if (kf->x || kf->y || kf->scaleX || kf->scaleY || kf->alpha) ch.keys.push_back(*kf);
                    }
                    if (auto ks = c.find("keys"); ks != c.end() && ks->is_array())
                        for (auto& k : *ks)
                            if (auto kf = keyframe(k, where)) ch.keys.push_back(*kf);
                    e->children.push_back(std::move(ch));
                }
            }
        }
        return e;
    }
};

}  // namespace

Library::Library() = default;
Library::~Library() = default;

// One file's classes, read on any thread; its trace lines are kept with each class.
struct Library::ParsedFile {
    struct Item {
        std::string name;
        std::shared_ptr<Entry> entry;
        std::vector<std::string> notes;
    };
    std::string origin;
    bool object = false;
    std::vector<std::string> notes;  // before any class (the file itself)
    std::vector<Item> items;
};

Library::Loading::Loading() = default;
Library::Loading::~Loading() = default;
Library::Loading::Loading(Loading&&) noexcept = default;
Library::Loading& Library::Loading::operator=(Loading&&) noexcept = default;

// Touches no Library state and does not trace, so it can run on a worker thread.
Library::ParsedFile Library::parse(const std::string& text, const std::string& origin) {
    ParsedFile f;
    f.origin = origin;
    // With exceptions off, bad JSON comes back as a discarded value, tested on the next line.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        f.notes.push_back("library: " + origin + ": not a JSON object of classes; skipped");
        return f;
    }
    f.object = true;
    Parser p{origin, {}};
    for (auto& [name, def] : doc.items()) {
        if (name.empty()) continue;
        auto e = p.entry(name, def);
        f.items.push_back({name, std::move(e), std::move(p.notes)});
        // The notes gathered for this class went with it; clear puts the moved-from vector back in
        // a known state for the next.
        p.notes.clear();
    }
    return f;
}

bool Library::add(ParsedFile&& f) {
    for (const auto& n : f.notes) trace(n);
    for (auto& item : f.items) {
        for (const auto& n : item.notes) trace(n);
        if (!item.entry) continue;
        if (entries_.count(item.name)) {
            trace("library: " + f.origin + ": class \"" + item.name + "\" defined again; the later one wins");
            definedAgain_.push_back(f.origin + ": class \"" + item.name + "\"");
        }
        entries_[item.name] = std::move(item.entry);
    }
    return f.object;
}

bool Library::loadText(const std::string& text, const std::string& origin) { return add(parse(text, origin)); }

Library::Loading Library::startLoading(const std::filesystem::path& folder) {
    Loading loading;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) loading.folderError = "library: cannot read folder " + folder.string() + ": " + ec.message();
    std::sort(files.begin(), files.end());
    // Read and parsed beside the start-up on a few threads, the largest files first, each
    // to the least loaded: a thread for each file made the window's own start (loading SDL,
    // opening the display) take twice as long beside them.
    std::vector<std::uintmax_t> sizes;
    for (const auto& f : files) sizes.push_back(std::filesystem::file_size(f, ec));
    std::vector<std::size_t> bySize(files.size());
    for (std::size_t i = 0; i < bySize.size(); ++i) bySize[i] = i;
    std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    constexpr std::size_t kThreads = 3;
    std::vector<std::vector<std::size_t>> shares(std::min(kThreads, files.size()));
    std::vector<std::uintmax_t> load(shares.size(), 0);
    for (std::size_t i : bySize) {
        std::size_t t = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        shares[t].push_back(i);
        load[t] += sizes[i] == static_cast<std::uintmax_t>(-1) ? 0 : sizes[i];
    }
    loading.count = files.size();
    for (auto& share : shares) {
        loading.parts.push_back(std::async(std::launch::async, [share, files] {
            std::vector<std::pair<std::size_t, ParsedFile>> parsed;
            for (std::size_t i : share) {
                const auto& f = files[i];
                std::ifstream in(f, std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                if (!in.good() && !in.eof()) {
                    ParsedFile unread;
                    unread.origin = f.filename().string();
                    unread.notes.push_back("library: cannot read " + f.string());
                    parsed.emplace_back(i, std::move(unread));
                    continue;
                }
                parsed.emplace_back(i, parse(ss.str(), f.filename().string()));
            }
            return parsed;
        }));
    }
    return loading;
}

std::size_t Library::finishLoading(Loading&& loading) {
    if (!loading.folderError.empty()) trace(loading.folderError);
    // Added in file order, as one thread reading them in turn would: a class defined again
    // is the later file's.
    std::vector<std::optional<ParsedFile>> inOrder(loading.count);
    for (auto& part : loading.parts)
        for (auto& [i, f] : part.get()) inOrder[i] = std::move(f);
    loading.parts.clear();
    for (auto& f : inOrder)
        if (f) add(std::move(*f));
    return entries_.size();
}

std::size_t Library::load(const std::filesystem::path& folder) { return finishLoading(startLoading(folder)); }

bool Library::has(const std::string& className) const {
    return entries_.count(className) || bound_.count(className);
}

void Library::bindClass(const std::string& className, Factory factory) {
    if (factory) bound_[className] = std::move(factory);
    else bound_.erase(className);
}

void Library::setTextFieldFactory(TextFieldFactory factory) { textFactory_ = std::move(factory); }

BitmapDataPtr Library::bitmapData(const std::string& className) const {
    auto it = entries_.find(className);
    if (it == entries_.end() || it->second->kind != Entry::Kind::Bitmap)
        throw std::runtime_error("no bitmap class \"" + className + "\" in the library");
    return pixelsOf(*it->second);
}

DisplayObjectPtr Library::create(const std::string& className) const {
    if (!has(className)) throw std::runtime_error("no class \"" + className + "\" in the library");
    DisplayObjectPtr o = build(className, 0);
    // Frame 1 of every clip made here is entered now, so the caller's placement wins.
    std::vector<MovieClip*> clips;
    std::vector<DisplayObject*> stack{o.get()};
    while (!stack.empty()) {
        DisplayObject* d = stack.back();
        stack.pop_back();
        if (auto* mc = dynamic_cast<MovieClip*>(d)) clips.push_back(mc);
        if (auto* c = d->asContainer())
            for (auto it = c->children().rbegin(); it != c->children().rend(); ++it) stack.push_back(it->get());
    }
    std::vector<std::weak_ptr<DisplayObject>> alive;
    for (auto* c : clips) alive.push_back(c->weak_from_this());
    for (auto& w : alive)
        if (auto c = w.lock()) static_cast<MovieClip*>(c.get())->runPendingActions();
    return o;
}

// Combines the two sources of a class: a bound factory makes the object, a library entry fills it.
// Either may be missing; with both missing the result is an empty sprite.
DisplayObjectPtr Library::build(const std::string& className, int depth) const {
    // Levels 0 to 32 are built; a class that contains itself ends here instead of exhausting the
    // stack.
    if (depth > kMaxDepth) {
        trace("library: class \"" + className + "\" nests too deep (a class containing itself?); left empty");
        return std::make_shared<Sprite>();
    }
    DisplayObjectPtr into;
    if (auto b = bound_.find(className); b != bound_.end()) {
        into = b->second();
        if (!into) {
            trace("library: the factory of \"" + className + "\" made nothing; an empty sprite stands in");
            into = std::make_shared<Sprite>();
        }
    }
    auto it = entries_.find(className);
    if (it == entries_.end()) {
        if (into) {
            into->className = className;
            return into;
        }
        trace("library: no class \"" + className + "\"; an empty sprite stands in");
        return std::make_shared<Sprite>();
    }
    DisplayObjectPtr o = buildEntry(*it->second, into, depth);
    o->className = className;
    return o;
}

DisplayObjectPtr Library::buildEntry(const Entry& e, DisplayObjectPtr into, int depth) const {
    using K = Entry::Kind;
    switch (e.kind) {
        case K::Bitmap: {
            auto data = pixelsOf(e);
            if (auto* b = dynamic_cast<Bitmap*>(into.get())) {
                b->bitmapData = data;
                return into;
            }
            return std::make_shared<Bitmap>(data);
        }
        case K::Text: {
            if (textFactory_)
                if (auto t = textFactory_(e.text)) return t;
            trace("library: no text field for \"" + e.name + "\"; an empty sprite stands in");
            return std::make_shared<Sprite>();
        }
        case K::Shape: {
            auto s = std::dynamic_pointer_cast<Shape>(into);
            if (!s) {
                auto ph = std::make_shared<Placeholder>();
                ph->caption = e.caption;
                ph->captionColor = captionColorOn(e.color, e.fillAlpha);
                ph->captionPx = e.captionPx;
                s = ph;
            }
            if (e.width > 0 && e.height > 0) s->fillRect({0, 0, e.width, e.height}, e.color, e.fillAlpha);
            return s;
        }
        case K::Clip:
        case K::Sprite: break;
    }
    std::shared_ptr<DisplayObjectContainer> c = std::dynamic_pointer_cast<DisplayObjectContainer>(into);
    MovieClip* clip = nullptr;
    if (e.kind == K::Clip) {
        auto mc = std::dynamic_pointer_cast<MovieClip>(into);
        if (!mc) {
            if (into) trace("library: \"" + e.name + "\" is a clip but its bound class is not; no timeline");
            else mc = std::make_shared<MovieClip>();
        }
        if (mc) {
            clip = mc.get();
            c = mc;
        }
    }
    if (!c) {
        if (into) trace("library: \"" + e.name + "\" has children but its bound class holds none");
        c = std::make_shared<Sprite>();
    }
    if (e.look && e.width > 0 && e.height > 0) {
        auto ph = std::make_shared<Placeholder>();
        ph->fillRect({0, 0, e.width, e.height}, e.color, e.fillAlpha);
        ph->caption = e.caption;
        ph->captionColor = captionColorOn(e.color, e.fillAlpha);
        ph->captionPx = e.captionPx;
        c->addChildAt(ph, 0);
    }
    // Clips make timeline children later, on entering their span; the token tells whether
    // the library is still there by then.
    auto makeChild = [this, depth](const Entry::Child& ch) -> std::function<DisplayObjectPtr()> {
        return [this, depth, ch, token = std::weak_ptr<int>(token_)]() -> DisplayObjectPtr {
            if (token.expired()) {
                trace("library: gone before child \"" + ch.name + "\" could be made; an empty sprite stands in");
                return std::make_shared<Sprite>();
            }
            DisplayObjectPtr o = ch.inline_ ? buildEntry(*ch.inline_, nullptr, depth + 1) : build(ch.className, depth + 1);
            if (!ch.visible) o->visible = false;
            return o;
        };
    };
    if (clip) {
        clip->setTotalFrames(e.frames);
        for (auto& l : e.labels) clip->addLabel(l.name, l.frame);
        for (auto& [f, a] : e.actions) clip->addFrameAction(f, a);
        for (auto& ch : e.children) {
            if (!ch.mask.empty()) trace("library: \"" + e.name + "\": a mask is for a sprite's children; \"" + ch.name + "\" is shown whole");
            clip->addTimelineChild({ch.name, ch.from, ch.to, makeChild(ch), ch.keys});
        }
    } else {
        for (auto& ch : e.children) {
            DisplayObjectPtr o = makeChild(ch)();
            if (!ch.name.empty()) o->name = ch.name;
            for (auto& k : ch.keys) {
                if (k.frame != ch.from) continue;
                if (k.x) o->x = *k.x;
                if (k.y) o->y = *k.y;
                if (k.scaleX) o->scaleX = *k.scaleX;
                if (k.scaleY) o->scaleY = *k.scaleY;
                if (k.alpha) o->alpha = *k.alpha;
            }
            c->addChild(o);
        }
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            const Entry::Child& ch = e.children[i];
            if (ch.mask.empty()) continue;
            DisplayObject* m = c->getChildByName(ch.mask);
            DisplayObject* o = c->getChildAt(c->numChildren() - static_cast<int>(e.children.size() - i));
            if (m && o && m != o) o->mask = m->shared_from_this();
            else trace("library: \"" + e.name + "\" has no child \"" + ch.mask + "\" to mask \"" + ch.name + "\"");
        }
    }
    return c;
}

}  // namespace pf

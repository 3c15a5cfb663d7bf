#pragma once
// Boots the platform headless for a test: a temporary storage folder, the repository's
// package (or a test-given one), a virtual clock stepped frame by frame, taps by instance
// path through real hit testing, trace capture, a dump of the display tree and fault knobs.
// Header-only, so platform tests that link only the back end library can use it too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "platform/net/net.hpp"
#include "platform/net/webview.hpp"
#include "support/player/sight.hpp"

namespace vt {

struct HarnessOptions {
    pf::DeviceProfile device;
#ifdef VELMORA_PACKAGE_DIR
    std::filesystem::path packageFolder = VELMORA_PACKAGE_DIR;
#else
    std::filesystem::path packageFolder;
#endif
    // Empty: a fresh temporary folder, removed when the harness goes.
    std::filesystem::path storageFolder;
    std::uint64_t randomSeed = 1;
    // Puts another back end around the headless one, which keeps the clock and the input
    // (a benchmark presents through a real window this way); null: the headless one alone.
    std::function<std::unique_ptr<pf::Backend>(std::unique_ptr<pf::HeadlessBackend>)> wrapBackend;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {}) : options_(std::move(options)) {
        if (options_.storageFolder.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) throw std::runtime_error("harness: cannot make a temporary folder");
            options_.storageFolder = tmpl;
            ownsFolder_ = true;
        }
        boot();
    }

    ~Harness() {
        runtime_.reset();
        if (ownsFolder_) {
            std::error_code ec;
            std::filesystem::remove_all(options_.storageFolder, ec);
        }
    }

    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The app ends (waiting for its writes) and launches again on the same storage folder.
    void restart() {
        runtime_.reset();
        boot();
    }

    pf::Runtime& runtime() { return *runtime_; }
    pf::HeadlessBackend& backend() { return *backend_; }
    pf::Stage& stage() { return runtime_->stage(); }
    pf::VirtualClock& clock() { return backend_->virtualClock(); }
    const pf::TraceCapture& traces() const { return traces_; }
    pf::TraceCapture& traces() { return traces_; }

    // One tick, then the wait for the next frame (the virtual clock moves on). The headless
    // runtime lets background work finish before each tick, so its completion always arrives
    // in the tick after it was started: runs do not depend on machine load.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            runtime_->tick();
            backend_->waitNextFrame(stage().frameRate());
            if (afterTick) afterTick();
        }
    }
    // Run after every tick (a test may wait there for its transfers to come back).
    std::function<void()> afterTick;

    // Steps until the predicate holds (checked before each step), at most maxFrames steps.
    bool stepUntil(const std::function<bool()>& holds, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (holds()) return true;
            step();
        }
        return holds();
    }

    // Taps the object at a dotted instance path below the stage: finds a point of it that
    // real hit testing gives to it (or to something inside it), then presses and releases
    // there through the back end's input path, one tick each. Fails the test when the
    // object is missing or nothing of it can be hit.
    bool tap(const std::string& path) {
        std::optional<pf::Point> p = pressPoint(path);
        if (!p) return false;
        tapAt(p->x, p->y);
        return true;
    }
    // Drags the object at a path by `by`: pressed where a tap would press it, moved in
    // `steps` even moves, held still `hold` ticks at the end, released.
    bool dragBy(const std::string& path, pf::Point by, int steps = 10, int hold = 0) {
        std::optional<pf::Point> p = pressPoint(path);
        if (!p) return false;
        drag(*p, {p->x + by.x, p->y + by.y}, steps, hold);
        return true;
    }
    // Asked before a press by path goes in, with the target and the point, which it may move
    // to another point of the target; false keeps the finger back (the hook reports why).
    std::function<bool(pf::DisplayObject& target, pf::Point& at)> beforeTap;

    // The text of the field at a dotted instance path below the stage as a reader reads it:
    // the field must show on the display (support/player/sight.hpp), else the test fails with
    // the path and why and "" comes back. `afterLook` sees the frame it was read in.
    std::string seenText(const std::string& path) {
        pf::DisplayObject* o = stage().find(path);
        auto* field = dynamic_cast<pf::TextField*>(o);
        std::string why = field ? "" : o ? "it is no text field" : "there is no such object";
        if (field) {
            const sight::Frame frame(stage());
            if ((why = sight::unseen(frame, field)).empty()) {
                if (afterLook) afterLook(frame);
                return field->text();
            }
        }
        ADD_FAILURE() << "read: \"" << path << "\" is not seen: " << why << "\n" << dumpTree();
        return "";
    }
    std::function<void(const sight::Frame&)> afterLook;

    // Where a press by path goes in: a point that hit testing gives to the object, passed by
    // `beforeTap`; nullopt (the test failed) when there is none.
    std::optional<pf::Point> pressPoint(const std::string& path) {
        std::optional<pf::Point> p = tapPoint(path);
        if (p && beforeTap && !beforeTap(*stage().find(path), *p)) return std::nullopt;
        return p;
    }

    // A point of the object that a press would reach, or a test failure and nullopt.
    std::optional<pf::Point> tapPoint(const std::string& path) {
        pf::DisplayObject* target = stage().find(path);
        if (!target) {
            ADD_FAILURE() << "tap: no object at \"" << path << "\"\n" << dumpTree();
            return std::nullopt;
        }
        pf::Rect area = target->getBounds(&stage());
        if (target->hitArea) area = area.united(target->hitArea->getBounds(&stage()));
        pf::Rect display{-stage().designOffsetX(), -stage().designOffsetY(), stage().displayWidth(),
                         stage().displayHeight()};
        area = area.intersected(display);
        pf::DisplayObject* blocker = nullptr;
        if (!area.empty()) {
            // The centre first, then ever finer grids over the visible bounds.
            pf::Point centre{area.x + area.width / 2, area.y + area.height / 2};
            if (hits(target, centre, blocker)) return centre;
            for (int n : {4, 8, 16, 32}) {
                for (int j = 0; j < n; ++j) {
                    for (int i = 0; i < n; ++i) {
                        pf::Point q{area.x + area.width * (i + 0.5) / n, area.y + area.height * (j + 0.5) / n};
                        pf::DisplayObject* other = nullptr;
                        if (hits(target, q, other)) return q;
                    }
                }
            }
        }
        ADD_FAILURE() << "tap: \"" << path << "\" cannot be hit"
                      << (blocker ? ": its centre goes to " + describe(blocker)
                                  : std::string(": nothing of it shows outside the web views"))
                      << "\n"
                      << dumpTree();
        return std::nullopt;
    }

    void tapAt(double x, double y) {
        press(x, y);
        release(x, y);
    }
    void press(double x, double y) {
        backend_->queuePointerDown(x, y);
        step();
    }
    void move(double x, double y) {
        backend_->queuePointerMove(x, y);
        step();
    }
    void release(double x, double y) {
        backend_->queuePointerUp(x, y);
        step();
    }
    // Press at one point, move in `steps` even moves (one tick each), hold still `hold`
    // ticks, release at the end.
    void drag(pf::Point from, pf::Point to, int steps = 10, int hold = 0) {
        press(from.x, from.y);
        for (int i = 1; i <= steps; ++i) {
            double t = static_cast<double>(i) / steps;
            move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        }
        for (int i = 0; i < hold; ++i) move(to.x, to.y);
        release(to.x, to.y);
    }

    // Life-cycle as the phone reports it, delivered by the next tick.
    void deactivate() { backend_->queueDeactivate(); step(); }
    void activate() { backend_->queueActivate(); step(); }

    // One line per object: class, name, frame, visible, x, y; children indented below.
    std::string dumpTree() { 
        std::ostringstream out;
        dump(stage(), 0, out);
        return out.str();
    }

    // Addresses the game asked the system browser to open (a test may install its own hook).
    const std::vector<std::string>& browserOpened() const { return browserOpened_; }

    // Storage folder helpers (the files as the game sees them).
    const std::filesystem::path& storageFolder() const { return options_.storageFolder; }
    bool storageFileExists(const std::string& name) const {
        return std::filesystem::exists(options_.storageFolder / name);
    }
    std::optional<pf::Bytes> readStorageFile(const std::string& name) const {
        std::ifstream in(options_.storageFolder / name, std::ios::binary);
        if (!in) return std::nullopt;
        return pf::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void writeStorageFile(const std::string& name, const pf::Bytes& bytes) {
        std::ofstream out(options_.storageFolder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) ADD_FAILURE() << "harness: cannot write " << name;
    }
    void writeStorageText(const std::string& name, const std::string& text) {
        writeStorageFile(name, pf::Bytes(text.begin(), text.end()));
    }
    void removeStorageFile(const std::string& name) {
        std::error_code ec;
        std::filesystem::remove(options_.storageFolder / name, ec);
    }

    // Fault knobs. The folder storage's hooks; null when a test replaced the storage.
    pf::FolderStorage* folderStorage() { return dynamic_cast<pf::FolderStorage*>(&runtime_->storage()); }
    void failWrites(bool fail) { requireFolderStorage().setFailWrites(fail); }
    void failReads(bool fail) { requireFolderStorage().setFailReads(fail); }
    // The next write dies after keepBytes, as if the process was killed during it.
    void killNextWriteAfter(std::size_t keepBytes) { requireFolderStorage().crashNextWriteAfter(keepBytes); }
    // A slow device: every frame takes this many ms more.
    void setSlowFrames(double extraMs) { backend_->setExtraFrameMs(extraMs); }
    // The wall clock jumps (a phone that slept, a user changing the date); launch time stays.
    void jumpWallClock(std::int64_t ms) { clock().advanceWall(ms); }

private:
    void boot() {
        pf::RuntimeOptions ro;
        ro.device = options_.device;
        ro.storageFolder = options_.storageFolder;
        ro.packageFolder = options_.packageFolder;
        ro.randomSeed = options_.randomSeed;
        ro.headless = true;
        ro.backend = pf::windowForDevice(options_.device);
        std::filesystem::path sounds = options_.packageFolder / "assets" / "sounds.json";
        auto backend = std::make_unique<pf::HeadlessBackend>(
            ro.backend, std::filesystem::exists(sounds) ? sounds : std::filesystem::path{});
        backend_ = backend.get();
        std::unique_ptr<pf::Backend> outer;
        if (options_.wrapBackend) outer = options_.wrapBackend(std::move(backend));
        else outer = std::move(backend);
        runtime_ = std::make_unique<pf::Runtime>(std::move(ro), std::move(outer));
        // Nothing opens a browser on the test machine: addresses are only recorded.
        runtime_->net().setBrowserHook([this](const std::string& url) { browserOpened_.push_back(url); });
    }

    std::vector<std::string> browserOpened_;

    pf::FolderStorage& requireFolderStorage() {
        pf::FolderStorage* s = folderStorage();
        if (!s) throw std::logic_error("harness: the storage is no folder storage");
        return *s;
    }

    // A shown web view (an advert) lies over the stage and takes the press.
    bool hits(pf::DisplayObject* target, pf::Point p, pf::DisplayObject*& got) { return sight::reaches(stage(), *target, p, &got); }

    std::string describe(pf::DisplayObject* o) {
        if (o == &stage()) return "the stage (nothing that takes presses)";
        std::string path;
        for (pf::DisplayObject* at = o; at && at != &stage(); at = at->parent()) {
            std::string part = at->name.empty() ? std::string("<") + at->kind() + ">" : at->name;
            path = path.empty() ? part : part + "." + path;
        }
        return "\"" + path + "\"";
    }

    static void dump(const pf::DisplayObject& o, int depth, std::ostringstream& out) {
        char pos[64];
        std::snprintf(pos, sizeof pos, "x=%g y=%g", o.x, o.y);
        out << std::string(depth * 2, ' ') << (o.className.empty() ? o.kind() : o.className.c_str()) << " \""
            << o.name << "\" frame=";
        if (auto* clip = dynamic_cast<const pf::MovieClip*>(&o))
            out << clip->currentFrame();
        else
            out << '-';
        out << " visible=" << (o.visible ? 1 : 0) << ' ' << pos << '\n';
        if (auto* c = dynamic_cast<const pf::DisplayObjectContainer*>(&o))
            for (const auto& ch : c->children()) dump(*ch, depth + 1, out);
    }

    HarnessOptions options_;
    bool ownsFolder_ = false;
    pf::TraceCapture traces_;  // before the runtime, so its start-up lines are caught too
    pf::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<pf::Runtime> runtime_;
};

}  // namespace vt

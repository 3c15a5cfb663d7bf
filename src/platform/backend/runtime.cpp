#include "platform/backend/runtime.hpp"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/net/webview.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "platform/net/net.hpp"
#include "platform/text/font_engine.hpp"
#include "platform/sound/sound.hpp"
#include "platform/text/text_field.hpp"

namespace pf {

namespace {
// Live runtimes, oldest first; they may end in any order.
std::vector<Runtime*>& liveRuntimes() {
    static std::vector<Runtime*> live;
    return live;
}

// Blocks of pixels and samples (256 kB and more) are mapped and given back when freed; left
// to itself, malloc raises that bound to the largest block freed so far and keeps the next
// ones in its heaps. Set once, before the first thread.
void mapLargeBlocks() {
    static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1; }();
    (void)once;
}

// Every thread that allocates has a malloc arena of its own (up to eight per core), and what
// it frees stays resident there: the transfer, layout, decoding and server threads kept some
// 30 MB over a heap that never passed 20 MB. Two arenas would hold it, but the library's
// loading threads would then wait for each other (7 ms more to the first frame), so the free
// pages of every arena are given back every five seconds instead (0.1 to 0.6 ms each).
constexpr std::uint64_t kTrimEveryTicks = 120;

// The display in design pixels for a screen, as the show-all scaling of the design box leaves
// it: only the side with extra room grows.
void setDisplayFromScreen(Stage& stage, const DeviceProfile& d) {
    double w = Stage::kDesignWidth, h = Stage::kDesignHeight;
    if (d.screenWidth > 0 && d.screenHeight > 0) {
        double ratio = static_cast<double>(d.screenHeight) / d.screenWidth;
        double design = Stage::kDesignHeight / Stage::kDesignWidth;
        if (ratio < design)
            w = std::trunc(static_cast<double>(d.screenWidth) / d.screenHeight * Stage::kDesignHeight);
        else if (ratio > design)
            h = std::trunc(ratio * Stage::kDesignWidth);
    }
    stage.setDisplaySize(std::max(w, Stage::kDesignWidth), std::max(h, Stage::kDesignHeight));
}
}  // namespace

BackendOptions windowForDevice(const DeviceProfile& device, int maxHeight) {
    BackendOptions o;
    o.windowHeight = maxHeight;
    o.windowWidth = maxHeight * 2 / 3;
    if (device.screenWidth > 0 && device.screenHeight > 0)
        o.windowWidth = std::max(1, static_cast<int>(std::lround(static_cast<double>(maxHeight) *
                                                                 device.screenWidth / device.screenHeight)));
    return o;
}

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
    mapLargeBlocks();
    // A window first: SDL's libraries load before any other thread starts (beside the
    // library's loading they took twice as long), then its video system starts on a thread of
    // its own. The asset library and the font configuration are read meanwhile (every run
    // draws text in its first frame; read later, the main thread read it a second time).
    if (!options_.headless) {
        try {
            backend_ = makeSdlBackend(options_.backend);
        } catch (const std::exception& e) {
            trace(std::string("runtime: no window (") + e.what() + "); running headless");
        }
    }
    startLoadingLibrary();
    preloads_.emplace_back([] { FontEngine::preload(); });
    if (!backend_) backend_ = makeHeadlessBackend(options_.backend);
    build();
}

Runtime::Runtime(RuntimeOptions options, std::unique_ptr<Backend> backend)
    : options_(std::move(options)), backend_(std::move(backend)) {
    mapLargeBlocks();
    if (!backend_) backend_ = makeHeadlessBackend(options_.backend);
    build();
}

void Runtime::startLoadingLibrary() {
    std::error_code ec;
    std::filesystem::path folder = options_.packageFolder / "assets" / "library";
    if (std::filesystem::is_directory(folder, ec))
        libraryLoading_ = std::make_unique<Library::Loading>(Library::startLoading(folder));
    else
        trace("runtime: no asset library at " + folder.string());
    libraryStarted_ = true;
}

void Runtime::build() {
    liveRuntimes().push_back(this);

    timers_ = std::make_unique<TimerService>(backend_->clock());
    std::uint64_t seed = options_.randomSeed;
    if (seed == 0) seed = static_cast<std::uint64_t>(backend_->clock().wallMs());
    random_ = std::make_unique<SeededRandom>(seed);

    stage_ = std::make_shared<Stage>();
    setDisplayFromScreen(*stage_, options_.device);

    if (options_.storageFolder.empty()) options_.storageFolder = defaultStorageFolder();
    std::error_code ec;
    std::filesystem::create_directories(options_.storageFolder, ec);
    if (ec) trace("runtime: cannot create the storage folder " + options_.storageFolder.string() + ": " + ec.message());
    storage_ = makeFolderStorage(options_.storageFolder, queue_);
    kv_ = makeFolderKeyValueStores(options_.storageFolder / "keyvalue");
    package_ = makeFolderPackageFiles(options_.packageFolder, queue_);

    library_ = std::make_unique<Library>();
    installTextFieldFactory(*library_);
    if (!libraryStarted_) startLoadingLibrary();
    if (libraryLoading_) library_->finishLoading(std::move(*libraryLoading_));
    libraryLoading_.reset();

    net_ = std::make_unique<Net>(queue_, backend_->clock());
    if (options_.firstFrameBeforeNetwork) {
        net_->countTicks();
        net_->holdTransfers();
    }

    // A web view lies over the stage like a native view: a press inside a shown one is its
    // tap, and neither the press nor its release reach the stage.
    input_.pointerDown = [this](double x, double y) {
        webViewPress_ = WebView::routeTap(x, y);
        if (!webViewPress_) stage_->pointerDown(x, y);
    };
    input_.pointerUp = [this](double x, double y) {
        if (webViewPress_) {
            webViewPress_ = false;
            return;
        }
        stage_->pointerUp(x, y);
    };
    input_.pointerMove = [this](double x, double y) { stage_->pointerMove(x, y); };
    input_.pointerLeave = [this] { stage_->pointerLeave(); };
    input_.activate = [this] { activate(); };
    input_.deactivate = [this] { deactivate(); };
    input_.exiting = [this] { exiting(); };
}

Runtime::~Runtime() {
    preloads_.clear();  // joins them
    // A save under way must reach the disk before the storage goes.
    if (storage_) storage_->waitForWrites();
    // The scene leaves while every service still stands; completions still queued are dropped.
    stage_->removeChildren();
    while (!attached_.empty()) attached_.pop_back();
    net_.reset();
    package_.reset();
    stage_.reset();
    library_.reset();
    storage_.reset();
    kv_.reset();
    timers_.reset();
    auto& live = liveRuntimes();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Runtime* Runtime::current() { return liveRuntimes().empty() ? nullptr : liveRuntimes().back(); }

void Runtime::setStorage(std::unique_ptr<Storage> s) {
    if (storage_) storage_->waitForWrites();
    storage_ = std::move(s);
}

void Runtime::setKeyValueStores(std::unique_ptr<KeyValueStores> s) { kv_ = std::move(s); }

void Runtime::setPackageFiles(std::unique_ptr<PackageFiles> p) { package_ = std::move(p); }

void Runtime::settle() {
    package_->waitIdle();
    storage_->waitForWrites();
    net_->waitForTransfers(kHttpSettleMs);
}

void Runtime::tick() {
    net_->beginTick(++ticks_);
    // Headless, the work started in one tick always completes in the next (a transfer started
    // before the first tick, in the second): the same frames give the same pictures and save
    // on every run, however loaded the machine is.
    if (backend_->virtualTime()) settle();
    // (1) completions posted before this tick, (2) timers, (3) outside events.
    queue_.drain();
    timers_->advance();
    backend_->pollEvents(input_);
    // (4-6) playheads, the frame event, frame actions; none of it while the rate is 0.
    if (stage_->frameRate() > 0) {
        ++frames_;  // handlers of frame N read N
        stage_->tickFrame();
    }
    backend_->mixer().update();
    // (7) draw.
    backend_->present(*stage_);
    if (ticks_ == 1) afterFirstFrame();
    if (ticks_ % kTrimEveryTicks == 0) malloc_trim(0);
}

void Runtime::afterFirstFrame() {
    // What the first picture does not need is loaded once it is shown: the transfers held
    // since the start (libcurl and the app server's module load with the first), and a
    // window's SDL_mixer, beside the main thread without a trace line (its device opens at
    // the second frame or the first play; either waits for the load if it comes first).
    net_->releaseTransfers();
    if (!options_.headless && !backend_->virtualTime()) preloads_.emplace_back([] { preloadSdlMixer(); });
}

int Runtime::run() {
    while (!exitRequested_) {
        tick();
        if (exitRequested_) break;
        if (backend_->quitRequested()) {
            exiting();
            break;
        }
        backend_->waitNextFrame(stage_->frameRate());
    }
    // The last flush is asynchronous; finish it and run its completion before returning.
    storage_->waitForWrites();
    queue_.drain();
    return exitCode_;
}

void Runtime::exit(int code) {
    exitRequested_ = true;
    exitCode_ = code;
}

void Runtime::activate() { stage_->dispatchEvent(ev::ACTIVATE, false); }

void Runtime::deactivate() { stage_->dispatchEvent(ev::DEACTIVATE, false); }

void Runtime::exiting() {
    // The window close and the back end's exit event may both report it; the app hears it once.
    if (exitingSent_) return;
    exitingSent_ = true;
    stage_->dispatchEvent(ev::EXITING, false);
}

}  // namespace pf

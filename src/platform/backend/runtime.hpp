#pragma once
// The running platform: owns the back end and every platform service, and runs the frame
// loop in one fixed tick order (see docs/platform.md). The composition root is given it and
// hands its services on; pf::rt() is the newest live instance, for code not yet handed its own.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/backend.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/device.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/core/timer.hpp"
#include "platform/display/library.hpp"

namespace pf {

class Stage;
class Library;
class Mixer;
class Storage;
class KeyValueStores;
class PackageFiles;
class Net;

struct RuntimeOptions {
    DeviceProfile device;
    std::filesystem::path storageFolder;  // empty: defaultStorageFolder()
    std::filesystem::path packageFolder;  // holds textfile/ and assets/
    std::uint64_t randomSeed = 0;         // 0: seeded from the clock
    bool headless = false;
    // Transfers started before the first tick are delivered in the second, and the first
    // tick does not wait for them: the first picture is not held up by the network (the
    // program sets it; code that drains the queue between ticks leaves it off).
    bool firstFrameBeforeNetwork = false;
    BackendOptions backend;
};

// The window of a device profile: the screen's aspect ratio, scaled to maxHeight pixels high.
BackendOptions windowForDevice(const DeviceProfile& device, int maxHeight = 960);

class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    // Builds around a given back end (tests pass a headless one they keep a handle to).
    Runtime(RuntimeOptions options, std::unique_ptr<Backend> backend);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The newest live instance (pf::rt()).
    static Runtime* current();

    Backend& backend() { return *backend_; }
    Clock& clock() { return backend_->clock(); }
    MainQueue& queue() { return queue_; }
    TimerService& timers() { return *timers_; }
    Random& random() { return *random_; }
    void setRandom(std::unique_ptr<Random> r) { random_ = std::move(r); }
    const DeviceProfile& device() const { return options_.device; }
    const RuntimeOptions& options() const { return options_; }

    Stage& stage() { return *stage_; }
    Library& library() { return *library_; }
    Mixer& mixer() { return backend_->mixer(); }
    Storage& storage() { return *storage_; }
    KeyValueStores& keyValueStores() { return *kv_; }
    PackageFiles& packageFiles() { return *package_; }
    Net& net() { return *net_; }

    // Replace a service (tests inject faults this way).
    void setStorage(std::unique_ptr<Storage> s);
    void setKeyValueStores(std::unique_ptr<KeyValueStores> s);
    void setPackageFiles(std::unique_ptr<PackageFiles> p);

    // One tick: async completions, timers, input, clip playheads, frame event, frame actions,
    // draw. Nothing advances while the frame rate is 0, but life-cycle events still arrive.
    // On a virtual clock it first waits for the background work under way (settle()).
    void tick();
    // Waits until the package loads and storage writes under way have posted their
    // completions, and HTTP transfers too, each for at most kHttpSettleMs of real time.
    void settle();
    static constexpr double kHttpSettleMs = 5000;
    // Real loop until exit() or the window closes; returns the exit code.
    int run();
    void exit(int code);
    bool exitRequested() const { return exitRequested_; }

    // Application life-cycle, as the back end reports it (tests call these directly too).
    void activate();
    void deactivate();
    void exiting();

    std::uint64_t frameCount() const { return frames_; }

    // One object of type T kept with this runtime, made from it on first use (T(Runtime&)).
    // For the registries of the layers above that hold pointers into this runtime's services:
    // they are destroyed with the runtime, after the scene, before any service.
    template <class T>
    T& attached() {
        static const char key = 0;
        for (auto& [k, object] : attached_)
            if (k == &key) return *static_cast<T*>(object.get());
        auto object = std::make_shared<T>(*this);
        attached_.emplace_back(&key, object);
        return *object;
    }

private:
    void build();
    void afterFirstFrame();

    RuntimeOptions options_;
    std::unique_ptr<Backend> backend_;
    // Libraries read on other threads while the first frame is made; joined at the end.
    std::vector<std::jthread> preloads_;
    MainQueue queue_;
    std::unique_ptr<TimerService> timers_;
    std::unique_ptr<Random> random_;
    std::shared_ptr<Stage> stage_;  // shared: display objects hand out weak references to it
    std::unique_ptr<Library> library_;
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<KeyValueStores> kv_;
    std::unique_ptr<PackageFiles> package_;
    std::unique_ptr<Net> net_;
    InputSink input_;
    bool webViewPress_ = false;
    std::uint64_t frames_ = 0;
    std::uint64_t ticks_ = 0;  // every tick, whatever the frame rate
    void startLoadingLibrary();
    std::unique_ptr<Library::Loading> libraryLoading_;
    bool libraryStarted_ = false;
    bool exitRequested_ = false;
    bool exitingSent_ = false;
    int exitCode_ = 0;
    std::vector<std::pair<const void*, std::shared_ptr<void>>> attached_;
};

inline Runtime& rt() { return *Runtime::current(); }

}  // namespace pf

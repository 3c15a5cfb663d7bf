#pragma once
// Network and other outside-world services of the platform: HTTP, web views, the system
// browser, native extension contexts, remote notifications and the app descriptor.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/extension.hpp"
#include "platform/net/http.hpp"
#include "platform/net/notifications.hpp"

namespace pf {

class MainQueue;
class Clock;
class Worker;

class Net {
public:
    Net(MainQueue& queue, Clock& clock);
    // Cancels every transfer and waits for their threads.
    ~Net();
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    MainQueue& queue() { return queue_; }
    Clock& clock() { return clock_; }

    // Runs the request on its own thread; done runs on the main thread in a later tick unless
    // the token was cancelled first.
    std::shared_ptr<TransferToken> startTransfer(HttpRequest request, std::function<void(const HttpOutcome&)> done);
    // Transfers whose threads are still running, and work given to runOffMain that has not
    // yet posted its result (tests wait for zero, then drain the queue).
    std::size_t activeTransfers();
    // Blocks until every page layout under way and every transfer under way has posted its
    // result, a transfer at most for limitMs of real time since it started (a server that
    // hangs holds the caller only that long).
    void waitForTransfers(double limitMs);
    // The runtime may count its ticks here from its start (tick 1 is the first frame). Then a
    // transfer started before the first tick is delivered in the second, however soon it
    // ends, and the first tick does not wait for it: the first picture does not wait for the
    // network, and headless runs stay the same on every run.
    void countTicks() { ticks_ = std::make_shared<std::atomic<std::uint64_t>>(0); }
    void beginTick(std::uint64_t tick) {
        if (ticks_) *ticks_ = tick;
    }
    // Transfers asked for while held wait on their threads until released: the runtime holds
    // them until its first frame is shown, so loading libcurl and the app server's module
    // (some thirty libraries, under the loader's lock) does not hold up the first picture.
    void holdTransfers();
    void releaseTransfers();
    // Runs work on the layout thread; the function it returns runs on the main thread in a
    // later tick.
    void runOffMain(std::function<std::function<void()>()> work);

    // System browser: http:// and https:// only; runs xdg-open without a shell. False when
    // refused or when it could not be started.
    bool openUrl(const std::string& url);
    // Tests: capture the address instead of starting a browser. An empty hook restores it.
    void setBrowserHook(std::function<void(const std::string&)> hook) { browserHook_ = std::move(hook); }

    // Native extensions: code registers an implementation per identifier.
    void registerExtension(const std::string& id, ExtensionFactory factory);
    // nullptr, with a trace line, for an identifier nobody registered.
    std::unique_ptr<ExtensionContext> createExtensionContext(const std::string& id);

    // Remote notifications: the desktop supports no style, so nothing can subscribe.
    std::vector<std::string> notificationStyles;

    // The app's descriptor as text (the package's app.xml on a phone).
    std::string applicationDescriptor;

private:
    struct Running {
        std::shared_ptr<std::atomic<bool>> finished;
        std::shared_ptr<TransferToken> token;
        std::chrono::steady_clock::time_point started;
        std::uint64_t due = 0;  // the first tick that may deliver it (0: any)
    };
    void reapFinished();
    void addTransferThread();  // with mutex_ held
    static constexpr int kTransferThreads = 6;

    MainQueue& queue_;
    Clock& clock_;
    std::mutex mutex_;
    std::condition_variable transferDone_;
    std::vector<Running> running_;
    // The threads that run transfers, their queue, and how many wait for one.
    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    bool held_ = false;
    std::condition_variable jobReady_;
    std::function<void(const std::string&)> browserHook_;
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<std::atomic<std::size_t>> offMain_ = std::make_shared<std::atomic<std::size_t>>(0);
    std::map<std::string, ExtensionFactory> extensions_;
    std::shared_ptr<std::atomic<std::uint64_t>> ticks_;
};

}  // namespace pf

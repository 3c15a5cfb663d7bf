#pragma once
// One background thread running jobs in the order they were given. Used for file writes,
// package reads and HTTP transfers so that the main thread never blocks on them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pf {

class Worker {
public:
    using Job = std::function<void()>;
    // How a job reaches a waiting thread.
    enum class Handoff {
        // Every job given to an idle thread wakes it at once.
        Wake,
        // After a job the thread looks for the next one every kPollPeriod for kLingerTime
        // before it sleeps: a job given meanwhile costs its giver no wake-up call, and is
        // started within one period. For work that comes in runs (a save every few frames).
        Poll,
    };
    static constexpr std::chrono::milliseconds kPollPeriod{4};
    static constexpr std::chrono::milliseconds kLingerTime{1000};

    explicit Worker(Handoff handoff = Handoff::Wake);
    // Finishes every job already given, then joins.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void submit(Job job);
    // Blocks until every job given so far has finished.
    void waitIdle();

private:
    void loop();
    // Waits, with the lock held, until there is a job or the worker stops.
    void waitForJob(std::unique_lock<std::mutex>& lock);

    const Handoff handoff_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    // Asleep until woken (not polling): a new job must wake it.
    bool asleep_ = true;
    std::thread thread_;
};

}  // namespace pf

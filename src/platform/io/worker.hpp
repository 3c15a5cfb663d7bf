#pragma once
// One background thread running jobs in the order they were given. Used for file writes,
// package reads and HTTP transfers so that the main thread never blocks on them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pf {

class Worker {
public:
    using Job = std::function<void()>;
    Worker();
    // Finishes every job already given, then joins.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void submit(Job job);
    // Blocks until every job given so far has finished.
    void waitIdle();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pf

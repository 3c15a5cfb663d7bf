#pragma once
// Work finished on other threads (file writes, HTTP, sound completions) comes back here
// and runs on the main thread at the start of the next tick, in the order it was posted.
#include <functional>
#include <mutex>
#include <vector>

namespace pf {

class MainQueue {
public:
    using Task = std::function<void()>;
    // Safe from any thread.
    void post(Task task);
    // Main thread only: runs what was posted before this call; tasks posted meanwhile wait.
    std::size_t drain();
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
};

}  // namespace pf

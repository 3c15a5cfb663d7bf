/*
 * Passes tasks between threads through a list guarded by a mutex.
 */
#include "platform/core/main_queue.hpp"

namespace pf {

void MainQueue::post(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

std::size_t MainQueue::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    // Run outside the lock, so a task may post another without deadlock.
    for (auto& t : batch) t();
    return batch.size();
}

std::size_t MainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace pf

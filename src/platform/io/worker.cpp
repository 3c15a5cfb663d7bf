#include "platform/io/worker.hpp"

#include <pthread.h>
#include <sched.h>

namespace pf {

Worker::Worker(Handoff handoff) : handoff_(handoff), thread_([this] { loop(); }) {}

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Worker::submit(Job job) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        wake = asleep_ || handoff_ == Handoff::Wake;
    }
    if (wake) wake_.notify_one();
}

void Worker::waitIdle() {
    std::unique_lock lock(mutex_);
    // Whoever waits for the jobs should not also wait for the next poll.
    if (!jobs_.empty()) wake_.notify_one();
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void Worker::waitForJob(std::unique_lock<std::mutex>& lock) {
    auto ready = [this] { return stopping_ || !jobs_.empty(); };
    if (ready()) return;
    if (handoff_ == Handoff::Poll) {
        const auto until = std::chrono::steady_clock::now() + kLingerTime;
        asleep_ = false;
        while (!ready() && std::chrono::steady_clock::now() < until) wake_.wait_for(lock, kPollPeriod);
        if (ready()) return;
    }
    asleep_ = true;
    wake_.wait(lock, ready);
    asleep_ = false;
}

void Worker::loop() {
    // File output may wait; it must never take the CPU from the frame loop that handed it over
    // (a woken worker would otherwise run first on the frame's core).
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    std::unique_lock lock(mutex_);
    for (;;) {
        waitForJob(lock);
        if (jobs_.empty()) return;  // stopping, and nothing left to finish
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace pf

/*
 * Timers enter their service's list when built and leave it when destroyed, so the service holds
 * plain pointers and must outlive them. On each advance() a running timer fires once for every
 * period that has come due. Nothing here locks, so it all belongs on one thread.
 */
#include "platform/core/timer.hpp"

#include <algorithm>

#include "platform/core/clock.hpp"

namespace pf {

Timer::Timer(TimerService& service, double delayMs, int repeatCount)
    : service_(&service), delayMs_(delayMs), repeatCount_(repeatCount) {
    service_->timers_.push_back(this);
}

Timer::~Timer() {
    auto& v = service_->timers_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Timer::start() {
    if (running_) return;
    running_ = true;
    due_ = service_->clock_.nowMs() + delayMs_;
}

void Timer::stop() { running_ = false; }

void Timer::reset() {
    running_ = false;
    count_ = 0;
}

void TimerService::advance() {
    const double now = clock_.nowMs();
    // Handlers may create or destroy timers: walk a snapshot and re-check membership.
    std::vector<Timer*> snapshot = timers_;
    for (Timer* t : snapshot) {
        auto alive = [&] { return std::find(timers_.begin(), timers_.end(), t) != timers_.end(); };
        while (alive() && t->running_ && t->due_ <= now) {
            ++t->count_;
            // The 1 ms minimum ends the loop for a zero delay. With delay 100 started at 0, a call
            // at 250 fires for 100 and 200 and leaves 300.
            t->due_ += std::max(t->delayMs_, 1.0);
            const bool last = t->repeatCount_ > 0 && t->count_ >= t->repeatCount_;
            if (last) t->running_ = false;
            if (t->onTimer) {
                // Copied because the handler may destroy the timer, and with it the function being
                // run.
                auto cb = t->onTimer;
                cb();
            }
            if (last && alive() && t->onComplete) {
                auto cb = t->onComplete;
                cb();
            }
        }
    }
}

}  // namespace pf

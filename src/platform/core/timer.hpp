#pragma once
// Timers in milliseconds, advanced by the frame loop against its clock, so they fire on
// the main thread and follow the virtual clock in headless runs.
#include <functional>
#include <memory>
#include <vector>

namespace pf {

class Clock;
class TimerService;

class Timer {
public:
    // repeatCount 0 repeats forever.
    Timer(TimerService& service, double delayMs, int repeatCount = 0);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();  // starting a running timer does nothing
    void stop();   // keeps currentCount
    void reset();  // stops and sets currentCount to 0
    bool running() const { return running_; }
    int currentCount() const { return count_; }
    double delay() const { return delayMs_; }
    void setDelay(double ms) { delayMs_ = ms; }
    int repeatCount() const { return repeatCount_; }

    std::function<void()> onTimer;     // each period
    std::function<void()> onComplete;  // after the last of repeatCount periods

private:
    friend class TimerService;
    TimerService* service_;
    double delayMs_;
    int repeatCount_;
    int count_ = 0;
    bool running_ = false;
    double due_ = 0;
};

class TimerService {
public:
    explicit TimerService(const Clock& clock) : clock_(clock) {}
    // Fires every due period up to now; a timer stopped or destroyed by a handler stops firing.
    void advance();
    const Clock& clock() const { return clock_; }

private:
    friend class Timer;
    const Clock& clock_;
    std::vector<Timer*> timers_;
};

}  // namespace pf

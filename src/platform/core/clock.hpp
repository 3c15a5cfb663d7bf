#pragma once
// Time sources. The game counts frames; the gate, backups and adverts need clocks.
#include <cstdint>
#include <memory>
#include <random>

namespace pf {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since launch.
    virtual double nowMs() const = 0;
    // Wall clock, milliseconds since 1970.
    virtual std::int64_t wallMs() const = 0;
};

// The real clocks of the machine.
class SystemClock final : public Clock {
public:
    SystemClock();
    double nowMs() const override;
    std::int64_t wallMs() const override;

private:
    std::int64_t startNs_;
};

// A clock that moves only when told: the headless back end steps it by one frame per tick.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::int64_t wallStartMs = 1'800'000'000'000) : wallStart_(wallStartMs) {}
    double nowMs() const override { return now_; }
    std::int64_t wallMs() const override { return wallStart_ + static_cast<std::int64_t>(now_) + wallOffset_; }
    void advance(double ms) { now_ += ms; }
    // Moves only the wall clock (a phone that slept, a user changing the date).
    void advanceWall(std::int64_t ms) { wallOffset_ += ms; }

private:
    double now_ = 0;
    std::int64_t wallStart_;
    std::int64_t wallOffset_ = 0;
};

// Uniform numbers in [0, 1); tests inject a fixed sequence or seed.
class Random {
public:
    virtual ~Random() = default;
    virtual double next() = 0;
};

class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937_64 engine_;
};

}  // namespace pf

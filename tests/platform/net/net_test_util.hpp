#pragma once
// Shared by the net tests: drain the queue until something happened.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/main_queue.hpp"
#include "platform/display/events.hpp"

namespace pf::nettest {

// Drains until done() holds or a generous limit passes; returns done().
inline bool pumpUntil(MainQueue& queue, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        queue.drain();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Records "type:data" for each of the listed event types.
struct EventLog {
    std::vector<std::string> entries;
    void watch(EventDispatcher& d, std::initializer_list<const char*> types) {
        for (const char* t : types) {
            std::string type = t;
            d.addEventListener(type, [this, type](Event& e) { entries.push_back(type + ":" + e.data); });
        }
    }
};

}  // namespace pf::nettest

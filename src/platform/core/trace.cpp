/*
 * Sends each trace line to a replaceable sink, or to stderr when none is set; a capture installs
 * itself as the sink and later puts the previous one back, so nested captures must end in reverse
 * order.
 */
#include "platform/core/trace.hpp"

#include <cstdio>
#include <mutex>

namespace pf {
namespace {
std::mutex g_mutex;
TraceSink g_sink;
}  // namespace

void trace(std::string_view line) {
    TraceSink sink;
    {
        std::lock_guard lock(g_mutex);
        // Copied so that the sink runs without the lock and may itself call setTraceSink.
        sink = g_sink;
    }
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

TraceSink setTraceSink(TraceSink sink) {
    std::lock_guard lock(g_mutex);
    TraceSink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}

TraceCapture::TraceCapture() {
    previous_ = setTraceSink([this](std::string_view l) { lines_.emplace_back(l); });
}

TraceCapture::~TraceCapture() { setTraceSink(std::move(previous_)); }

bool TraceCapture::contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace pf

#pragma once
// Diagnostics are trace lines only. Tests swap the sink to read them back.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

using TraceSink = std::function<void(std::string_view)>;

// Writes one line to the current sink (stderr by default).
void trace(std::string_view line);

// Replaces the sink; returns the previous one. An empty sink restores stderr.
TraceSink setTraceSink(TraceSink sink);

// Collects trace lines while alive, restoring the previous sink afterwards.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    TraceSink previous_;
};

}  // namespace pf

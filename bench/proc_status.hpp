#pragma once
// The memory figures of this process as the kernel keeps them.
#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in kB ("VmHWM": the peak resident size, "VmRSS": now).
inline double statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
    return 0;
}

}  // namespace bench

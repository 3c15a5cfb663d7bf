#pragma once
// Script records written as JSON text, for tests that play small talks.
#include <initializer_list>
#include <string>

namespace vt {

// A command record; next false makes it a stop.
inline std::string cmd(const std::string& n, const std::string& body = "", bool next = true) {
    return R"({"ID": "5", "Name": ")" + n + R"(", "Body": ")" + body + R"(", "Next": ")" + (next ? "True" : "") +
           "\"}";
}
inline std::string line(const std::string& b) { return R"({"ID": "1", "Name": "", "Body": ")" + b + "\"}"; }
inline std::string listOf(std::initializer_list<std::string> recs) {
    std::string s = "[";
    for (auto& r : recs) s += (s.size() > 1 ? "," : "") + r;
    return s + "]";
}

}  // namespace vt

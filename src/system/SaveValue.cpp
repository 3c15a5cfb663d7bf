/*
 * Turns JSON values of unknown type into plain C++ values without throwing on a wrong type. The
 * read functions look a key up through member() and hand what they find to the matching as
 * function. asNumber() does the parsing of texts and fractions, and the integer and boolean
 * readings fall back on it. A number out of range becomes 0, not the nearest limit.
 */
#include "system/SaveValue.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The range is tested before the cast because casting a double that int cannot hold is undefined.
// Truncating first lets 2147483647.9 through as 2147483647, while 2147483648.0 gives 0.
int clampToInt(double d) {
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    if (d < static_cast<double>(std::numeric_limits<int>::min()) ||
        d > static_cast<double>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(d);
}

}  // namespace

int asInt(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) {
        // is_number_integer() is also true for unsigned values, so these are split off here and
        // compared as unsigned.
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(u);
        }
        auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return 0;
        return static_cast<int>(i);
    }
    // Fractions and numeric texts go through the number reading, then toward zero.
    return clampToInt(asNumber(v));
}

std::int64_t asInt64(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0
                                                                                       : static_cast<std::int64_t>(u);
    }
    // Whole numbers are returned directly, not by way of double, so they stay exact beyond 2^53.
    if (v.is_number_integer()) return v.get<std::int64_t>();
    // Doubles hold every whole second up to 2^53, far beyond any date.
    double d = std::trunc(asNumber(v));
    // The bound lies a little inside the 64-bit range (about 9.22e18), which keeps the cast below
    // defined.
    if (d < -9.0e18 || d > 9.0e18) return 0;
    return static_cast<std::int64_t>(d);
}

double asNumber(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) {
        double d = v.get<double>();
        return std::isfinite(d) ? d : 0.0;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        double out = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // The whole text must be a number: "12" gives 12, "12a" and " 12" give 0. from_chars also
        // accepts "inf" and "nan", hence the finite test.
        if (ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out)) return out;
        return 0.0;
    }
    return 0.0;
}

std::string asString(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Goes through the truncated integer, so 0.5 reads as false, and so does the text "true", which is
// no number.
bool asBool(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>();
    return asInt(v) != 0;
}

namespace {

// The result points into obj, so it holds only while obj lives and is not changed.
const nlohmann::json* member(const nlohmann::json& obj, const char* key) {
    if (!obj.is_object() || key == nullptr) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

}  // namespace

int readInt(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    return v ? asInt(*v) : 0;
}

std::int64_t readInt64(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    return v ? asInt64(*v) : 0;
}

double readNumber(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    return v ? asNumber(*v) : 0.0;
}

std::string readString(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    return v ? asString(*v) : std::string();
}

bool readBool(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    return v ? asBool(*v) : false;
}

const nlohmann::json* readArray(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    return v && v->is_array() ? v : nullptr;
}

const nlohmann::json* readObject(const nlohmann::json& obj, const char* key) {
    const auto* v = member(obj, key);
    return v && v->is_object() ? v : nullptr;
}

int readIntAt(const nlohmann::json& arr, std::size_t i) {
    // The index is checked here because operator[] on a const array does no range check.
    if (!arr.is_array() || i >= arr.size()) return 0;
    return asInt(arr[i]);
}

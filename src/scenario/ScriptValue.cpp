#include "scenario/ScriptValue.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "scenario/TextIDs.hpp"

namespace ScriptValue {
namespace {

// 5.0 gives "5", -0.0 gives "0" and 2.5 gives "2.5". The limit of 1e15 keeps the cast well inside
// the 64-bit range, and the finite test keeps infinities and NaN away from it.
std::string realText(double d) {
    // Scripts and the save write 5 and 5.0 alike; both must read "5".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<std::int64_t>(d));
    }
    // to_chars writes the shortest text that reads back as the same double, whatever the locale;
    // 64 characters are enough for that, so the error code is not looked at.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

template <class J>
std::optional<std::string> textOf(const J& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::string: return v.template get_ref<const std::string&>();
        case nlohmann::json::value_t::number_integer: return std::to_string(v.template get<std::int64_t>());
        // Kept apart from the signed case so that values above the signed 64-bit maximum do not
        // turn negative.
        case nlohmann::json::value_t::number_unsigned: return std::to_string(v.template get<std::uint64_t>());
        case nlohmann::json::value_t::number_float: return realText(v.template get<double>());
        case nlohmann::json::value_t::boolean: return v.template get<bool>() ? "true" : "false";
        default: return std::nullopt;
    }
}

// Null means that the key is absent or the record is no object. A key holding JSON null still
// gives a pointer, and the readers then find no value in it.
template <class J>
const J* member(const J& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

template <class J>
std::optional<std::string> textKey(const J& record, std::string_view key) {
    const J* v = member(record, key);
    return v ? textOf(*v) : std::nullopt;
}

// The JSON parser stores non-negative integers as unsigned, so this direct clamp mostly serves
// negative ones. The rest goes through text: 2.9 becomes "2.9" and reads as 2, 3000000000
// saturates in leadingInt, and true has no digits and gives nothing.
template <class J>
std::optional<int> integerOf(const J& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        auto n = v.template get<std::int64_t>();
        return static_cast<int>(n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n);
    }
    auto t = textOf(v);
    return t ? leadingInt(*t) : std::nullopt;
}

// Not built on the integer reading, because 0.5 is true here although it reads as the integer 0.
// Null, arrays and objects are false.
template <class J>
bool truthOf(const J& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::string: return !v.template get_ref<const std::string&>().empty();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return v.template get<double>() != 0.0;
        case nlohmann::json::value_t::boolean: return v.template get<bool>();
        default: return false;
    }
}

}  // namespace

// For " -12abc" the blank is skipped, the sign noted, 12 collected and the rest ignored, which
// gives -12.
std::optional<int> leadingInt(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                            s[i] == '\f' || s[i] == '\v')) {
        ++i;
    }
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    std::size_t start = i;
    // Digits stop being added once n passes 2147483648, the magnitude of INT_MIN, so n stays below
    // 2.2e10 and cannot overflow. The range tests after the loop then do the clamping.
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Saturate instead of overflowing on absurdly long digit runs.
        if (n <= static_cast<long long>(INT_MAX) + 1) n = n * 10 + (s[i] - '0');
    }
    // An empty text, a lone sign or "- 5" gives nothing, which callers can tell from a real 0.
    if (i == start) return std::nullopt;
    if (neg) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

std::optional<std::string> text(const Json& v) { return textOf(v); }
std::optional<std::string> text(const nlohmann::json& v) { return textOf(v); }
std::optional<std::string> text(const Json& r, std::string_view k) { return textKey(r, k); }
std::optional<std::string> text(const nlohmann::json& r, std::string_view k) { return textKey(r, k); }

std::optional<int> integer(const Json& v) { return integerOf(v); }
std::optional<int> integer(const nlohmann::json& v) { return integerOf(v); }
std::optional<int> integer(const Json& r, std::string_view k) {
    const Json* v = member(r, k);
    return v ? integerOf(*v) : std::nullopt;
}
std::optional<int> integer(const nlohmann::json& r, std::string_view k) {
    const nlohmann::json* v = member(r, k);
    return v ? integerOf(*v) : std::nullopt;
}

bool truth(const Json& v) { return truthOf(v); }
bool truth(const nlohmann::json& v) { return truthOf(v); }
bool truth(const Json& r, std::string_view k) {
    const Json* v = member(r, k);
    return v && truthOf(*v);
}
bool truth(const nlohmann::json& r, std::string_view k) {
    const nlohmann::json* v = member(r, k);
    return v && truthOf(*v);
}

// There is at least one piece, even for an empty body, and two separators in a row leave an empty
// piece between them. The pieces are views into body, so its text must outlive them.
std::vector<std::string_view> splitArgs(std::string_view body) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = body.find(KUGIRI, from);
        if (at == std::string_view::npos) {
            out.push_back(body.substr(from));
            return out;
        }
        out.push_back(body.substr(from, at - from));
        from = at + KUGIRI.size();
    }
}

// With thresholds 3, 6 and 9, counter 4 gives index 1 and counter 10 gives nothing. The first
// match wins, so a threshold placed after a larger one is never chosen. Pieces without a number
// still count in the index, which keeps it in step with the alternatives.
std::optional<std::size_t> chooseByThresholds(std::string_view body, int counter) {
    auto pieces = splitArgs(body);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto t = leadingInt(pieces[i]);
        if (t && *t >= counter) return i;
    }
    return std::nullopt;
}

// The array is static because TalkList keeps its address.
const Json& emptyList() {
    static const Json empty = Json::array();
    return empty;
}

const Json* member(const Json* object, std::string_view key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

const Json* element(const Json* array, int i) {
    if (!array || !array->is_array() || i < 0 || i >= static_cast<int>(array->size())) return nullptr;
    return &(*array)[static_cast<std::size_t>(i)];
}

}  // namespace ScriptValue

// --- TalkRecord ------------------------------------------------------------

std::optional<std::string> TalkRecord::id() const { return ScriptValue::text(*r_, TextIDs::ID); }

// IDs written as 5, 5.0 or "5" all match the kind "5"; a record without an ID matches no kind, not
// even an empty one.
bool TalkRecord::isKind(std::string_view kind) const {
    auto t = id();
    return t && *t == kind;
}

std::string TalkRecord::name() const { return ScriptValue::text(*r_, TextIDs::NAME).value_or(""); }

std::optional<std::string> TalkRecord::body() const { return ScriptValue::text(*r_, TextIDs::BODY); }

std::optional<int> TalkRecord::bodyInt() const { return ScriptValue::integer(*r_, TextIDs::BODY); }

bool TalkRecord::next() const { return ScriptValue::truth(*r_, TextIDs::NEXT); }

// Null alternatives are counted too, so the positions stay as written.
std::size_t TalkRecord::otherCount() const {
    if (!r_->is_object()) return 0;
    auto it = r_->find(ScriptValue::OTHER);
    return it != r_->end() && it->is_array() ? it->size() : 0;
}

const TalkRecord::Json* TalkRecord::other(std::size_t i) const {
    // Passing this test also proves that the record is an object with an Other array, so the find
    // below needs no check.
    if (i >= otherCount()) return nullptr;
    const Json& alt = (*r_->find(ScriptValue::OTHER))[i];
    return alt.is_array() ? &alt : nullptr;
}

// All three conditions count: the same command with a false Next is an ordinary record and does
// not branch.
bool TalkRecord::isSelector() const {
    if (!isKind(TextIDs::RUN_FUNCTION) || !next()) return false;
    std::string n = name();
    return n == "assignTalkObject" || n == "assignTalkObjectForLINE";
}

// --- TalkList --------------------------------------------------------------

TalkList::TalkList(const Json* list)
    : list_(list && list->is_array() ? list : &ScriptValue::emptyList()) {}

TalkRecord TalkList::at(std::size_t i) const {
    // The record view stores an address, so the null value used past the end has to be static. It
    // reads as a record without ID, name or body.
    static const Json none;
    return TalkRecord(i < list_->size() ? (*list_)[i] : none);
}

// For a selector at index 4 with thresholds 3 and 6, counter 5 picks position 1 of the array at
// index 5.
TalkList::Branch TalkList::select(std::size_t i, int counter) const {
    Branch b;
    // A selector in last place has no alternatives after it; this also covers an empty list and an
    // index past the end.
    if (i + 1 >= list_->size()) return b;
    TalkRecord rec = at(i);
    const Json& alts = (*list_)[i + 1];
    if (!rec.isSelector() || !alts.is_array()) return b;
    auto body = rec.body();
    // A missing body becomes one empty piece, which has no number and so matches nothing.
    auto k = ScriptValue::chooseByThresholds(body.value_or(""), counter);
    // There may be more thresholds than alternatives.
    if (!k || *k >= alts.size()) return b;
    // Set before the alternative's type is checked: a null alternative is a choice made with no
    // talk, which differs from no match.
    b.matched = true;
    const Json& chosen = alts[*k];
    b.list = chosen.is_array() ? &chosen : nullptr;
    return b;
}

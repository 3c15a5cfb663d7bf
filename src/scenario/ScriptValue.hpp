#pragma once
// The one set of readers for script values. Every scalar of a record may be written as a
// JSON string or a JSON number, so nothing reads a record's value except through these.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/OrderedMap.hpp"

namespace ScriptValue {

// Parsed scripts keep their members in file order.
using Json = nlohmann::basic_json<OrderedMap>;

// The argument separator: the two characters backslash and 't', not a tab.
inline constexpr std::string_view KUGIRI = "\\t";
inline constexpr std::string_view OTHER = "Other";

// Leading decimal integer: blanks skipped, optional sign, digits up to the first other
// character. Nothing (not-a-number) when there are no digits; saturates at the int range.
std::optional<int> leadingInt(std::string_view text);

// Text reading: a string as is, a number as its decimal text (an integral real without
// ".0"), a boolean as "true"/"false". Absent, null, arrays and objects give no text.
// Overloads for parsed scripts and for save data (chat lines kept in the save).
std::optional<std::string> text(const Json& v);
std::optional<std::string> text(const nlohmann::json& v);
std::optional<std::string> text(const Json& record, std::string_view key);
std::optional<std::string> text(const nlohmann::json& record, std::string_view key);

// Integer reading: the leading integer of the text reading.
std::optional<int> integer(const Json& v);
std::optional<int> integer(const nlohmann::json& v);
std::optional<int> integer(const Json& record, std::string_view key);
std::optional<int> integer(const nlohmann::json& record, std::string_view key);
// Not-a-number becomes 0 where a value is stored as an integer.
inline int toInt(std::optional<int> v) { return v.value_or(0); }

// Truth of Next: any non-empty string (even "0" or "False"), a number other than 0, true.
bool truth(const Json& v);
bool truth(const nlohmann::json& v);
bool truth(const Json& record, std::string_view key);
bool truth(const nlohmann::json& record, std::string_view key);

// Splits a Body at KUGIRI; a text without it is one argument (a real tab included).
std::vector<std::string_view> splitArgs(std::string_view body);
// Index of the first threshold whose integer reading is >= counter; pieces without a
// number never match. Nothing when no threshold matches.
std::optional<std::size_t> chooseByThresholds(std::string_view body, int counter);

// A shared empty array for "no talk".
const Json& emptyList();

// Quiet readers for a part a script may leave out: the member of an object, the element of
// an array; null when the value is absent, of another type or out of range.
const Json* member(const Json* object, std::string_view key);
const Json* element(const Json* array, int i);

}  // namespace ScriptValue

// Read-only view of one record of a talk list. The view never outlives Pro's parsed data.
class TalkRecord {
public:
    using Json = ScriptValue::Json;
    explicit TalkRecord(const Json& record) : r_(&record) {}

    const Json& raw() const { return *r_; }
    bool isRecord() const { return r_->is_object(); }
    std::optional<std::string> id() const;
    // True when the record's kind (ID in its text reading) is `kind`.
    bool isKind(std::string_view kind) const;
    std::string name() const;                 // "" when absent
    std::optional<std::string> body() const;  // no text when absent
    std::optional<int> bodyInt() const;
    bool next() const;
    // The Other form: alternative i of the record's own array; nullptr for a null or missing
    // alternative (no talk).
    std::size_t otherCount() const;
    const Json* other(std::size_t i) const;
    // A command that branches to the alternatives array placed right after it.
    bool isSelector() const;

private:
    const Json* r_;
};

// Read-only view of a talk list: an array of records, possibly with a selector's
// alternatives array after a selector record.
class TalkList {
public:
    using Json = ScriptValue::Json;
    // A null pointer or a value that is not an array is an empty list.
    explicit TalkList(const Json* list);

    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    const Json& raw() const { return *list_; }
    TalkRecord at(std::size_t i) const;

    // The outcome of a selector at index i for a counter.
    struct Branch {
        bool matched = false;       // false: not a selector, no alternatives, or no threshold
        const Json* list = nullptr; // the chosen list; nullptr for a null alternative
    };
    Branch select(std::size_t i, int counter) const;

private:
    const Json* list_;
};

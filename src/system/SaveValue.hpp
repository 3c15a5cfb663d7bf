#pragma once
// Readers for save keys. Save files come from disk and may be old, hand-edited or damaged,
// so every key is read through these: absent, null or ill-typed reads as the zero value.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Integer of a value: numbers truncate toward zero, booleans give 0/1, a text holding a
// number is parsed and truncated; anything else (and numbers outside int) gives 0.
int asInt(const nlohmann::json& v);
// The same reading in 64 bits, for times in seconds since 1970 (past 2038 they leave int).
std::int64_t asInt64(const nlohmann::json& v);
// Real of a value, by the same rule; non-finite results give 0.
double asNumber(const nlohmann::json& v);
// Text of a value; only texts give anything but "".
std::string asString(const nlohmann::json& v);
bool asBool(const nlohmann::json& v);  // asInt(v) != 0, or a boolean true

// Readers of a key of an object; obj itself may be of any type.
int readInt(const nlohmann::json& obj, const char* key);
std::int64_t readInt64(const nlohmann::json& obj, const char* key);
double readNumber(const nlohmann::json& obj, const char* key);
std::string readString(const nlohmann::json& obj, const char* key);
bool readBool(const nlohmann::json& obj, const char* key);
// The array under key, or nullptr when absent or not an array.
const nlohmann::json* readArray(const nlohmann::json& obj, const char* key);
// The object under key, or nullptr when absent or not an object.
const nlohmann::json* readObject(const nlohmann::json& obj, const char* key);
// Element i of an array as an integer; 0 when obj is no array or i is out of range.
int readIntAt(const nlohmann::json& arr, std::size_t i);

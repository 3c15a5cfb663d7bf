/*
 * Tests the binary encoding of saved values: encodeValue and decodeValue must round-trip, and
 * checkValue must reach the same verdict while also telling whether the value is an object. Bad
 * input is sorted into three outcomes: cut short, corrupt or too large. The last test compares the
 * bytes with those of the nlohmann CBOR writer, so the format cannot drift unnoticed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/io/storage.hpp"

namespace pf {
namespace {

using json = nlohmann::json;

json sampleSave() {
    json flags = json::array();
    flags[0] = 1;
    // Assigning past the end makes nlohmann fill the gap with nulls, so the array has five
    // entries.
    flags[4] = 2;  // indices 1..3 are holes
    return {{"ini", 1},
            {"op", 2},
            {"lastAppData", 1'800'000'000},
            {"ratio", 0.25},
            {"soundNg", false},
            {"name", "アリア"},
            {"flags", flags},
            {"nested", {{"grid", json::array({json::array({1, nullptr, 3}), json::array()})}, {"empty", json::object()}}},
            {"negative", -42},
            {"nothing", nullptr}};
}

TEST(ValueCodec, NestedDataWithHolesReadsBackEqual) {
    json in = sampleSave();
    json out;
    ASSERT_EQ(decodeValue(encodeValue(in), out), DecodeStatus::Ok);
    EXPECT_EQ(out, in);
    EXPECT_TRUE(out["flags"][2].is_null());
    EXPECT_EQ(out["flags"].size(), 5u);
    // The equality above treats an integer and a float of the same value as equal, so the number
    // kinds need checks of their own.
    EXPECT_TRUE(out["lastAppData"].is_number_integer());
    EXPECT_TRUE(out["ratio"].is_number_float());
}

TEST(ValueCodec, EveryCutIsEndOfFile) {
    Bytes full = encodeValue(sampleSave());
    // Runs from zero bytes to one short of the whole. No such prefix is a complete value, so each
    // must count as cut short and not as corrupt.
    for (std::size_t len = 0; len < full.size(); ++len) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
        // Starts as text so that the null check below proves a failed decode clears the output.
        json out = "untouched";
        ASSERT_EQ(decodeValue(cut, out), DecodeStatus::EndOfFile) << "length " << len;
        EXPECT_TRUE(out.is_null());
    }
}

TEST(ValueCodec, DamagedBytesAreCorrupt) {
    Bytes trailing = encodeValue(sampleSave());
    // The value before this byte is complete and valid; leftover input alone makes it corrupt.
    trailing.push_back(0x00);
    Bytes nonTextKey = {0xA1, 0x01, 0x02};        // map with an integer key
    Bytes badByte = {0xFF};                        // a break with nothing to end
    Bytes reserved = {0x1C};                       // reserved additional information
    // Each byte opens an array of one element and the final zero fills the innermost, so this is
    // well formed and fails for its depth alone. A decoder that recursed without a limit could
    // exhaust the stack here.
    Bytes deep(100000, 0x81);                      // arrays nested far past any save
    deep.push_back(0x00);
    for (const Bytes* b : {&trailing, &nonTextKey, &badByte, &reserved, &deep}) {
        json out;
        EXPECT_EQ(decodeValue(*b, out), DecodeStatus::Corrupt);
        // Starts true so that the check has to clear it on failure.
        bool isObject = true;
        EXPECT_EQ(checkValue(*b, isObject), DecodeStatus::Corrupt);
        EXPECT_FALSE(isObject);
    }
}

// A few megabytes of one-byte values must not decode into a gigabyte.
Bytes arrayOf(std::size_t n, std::uint8_t item) {
    // The count follows as four bytes, highest first: 8,000,000 is 0x7A1200 and gives 00 7A 12 00.
    // The item must be a complete value in one byte, or the result would not be n values.
    Bytes b = {0x9A, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};  // array of n
    b.insert(b.end(), n, item);
    return b;
}

TEST(ValueCodec, MoreValuesThanTheLimitAreTooLarge) {
    for (std::uint8_t item : {std::uint8_t{0x80}, std::uint8_t{0xA0}, std::uint8_t{0x60}, std::uint8_t{0x00}}) {
        SCOPED_TRACE(static_cast<int>(item));  // empty arrays, objects, texts; zeros
        json out = "untouched";
        EXPECT_EQ(decodeValue(arrayOf(8'000'000, item), out), DecodeStatus::TooLarge);
        EXPECT_TRUE(out.is_null());
        bool isObject = true;
        EXPECT_EQ(checkValue(arrayOf(8'000'000, item), isObject), DecodeStatus::TooLarge);
        // The array itself is one value too.
        EXPECT_EQ(decodeValue(arrayOf(kMaxDecodedValues - 1, item), out), DecodeStatus::Ok);
        EXPECT_EQ(out.size(), kMaxDecodedValues - 1);
        // One item more makes kMaxDecodedValues + 1 values with the array counted, the first size
        // to be refused.
        EXPECT_EQ(decodeValue(arrayOf(kMaxDecodedValues, item), out), DecodeStatus::TooLarge);
    }
}

TEST(ValueCodec, CheckTellsAnObjectFromOtherValues) {
    bool isObject = false;
    EXPECT_EQ(checkValue(encodeValue(sampleSave()), isObject), DecodeStatus::Ok);
    EXPECT_TRUE(isObject);
    // The answer concerns the outermost value: an array that holds an object is not an object.
    EXPECT_EQ(checkValue(encodeValue(json::array({json::object()})), isObject), DecodeStatus::Ok);
    EXPECT_FALSE(isObject);
    Bytes cut = encodeValue(sampleSave());
    cut.pop_back();
    EXPECT_EQ(checkValue(cut, isObject), DecodeStatus::EndOfFile);
    EXPECT_FALSE(isObject);
}

// Files written before keep reading back, and files written now read in an older build: the
// bytes are those of the library's own CBOR writer, at every width boundary.
TEST(ValueCodec, BytesMatchTheStockCborWriter) {
    json edges = json::array();
    // The values sit in pairs on both sides of a width change: 23 fits in the first byte and 24
    // needs another, then 255 and 256, and so on. CBOR stores a negative n as -1 - n, so the same
    // steps fall at -24 and -25.
    const std::int64_t ints[] = {0, 23, 24, 255, 256, 65535, 65536, 4294967295, 4294967296,
                                 -1, -24, -25, -256, -257, -65536, -65537, -4294967296, -4294967297,
                                 std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t n : ints) edges.push_back(n);
    edges.push_back(std::numeric_limits<std::uint64_t>::max());
    // The mix holds values that survive as single precision, such as 0.5, and others that need a
    // double, such as 0.1 and 1e39.
    for (double d : {0.5, -0.0, 0.1, 1e300, 3.4028234663852886e38, 1e39, std::nan(""),
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        edges.push_back(d);
    for (std::size_t len : {0, 23, 24, 255, 256, 70000}) edges.push_back(std::string(len, 'x'));
    edges.push_back(json::array_t(24, 1));
    edges.push_back(json::array_t(300, nullptr));
    json big = json::object();
    // With 300 keys the object's count no longer fits in one byte.
    for (int i = 0; i < 300; ++i) big["k" + std::to_string(i)] = i % 2 == 0;
    // Comparing bytes also covers the NaN, which would not compare equal to itself as a decoded
    // value.
    for (const json& v : {sampleSave(), edges, big}) EXPECT_EQ(encodeValue(v), json::to_cbor(v));
}

}  // namespace
}  // namespace pf

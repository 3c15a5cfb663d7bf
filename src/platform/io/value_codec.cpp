/*
 * Turns JSON values into CBOR bytes and back. Encoding goes through a short-lived CborWriter that
 * writes into the caller's block, either from its start or after what it holds, and finish() then
 * cuts the spare room off. Decoding and checking share run(), which feeds the bytes to a bounded
 * SAX reader and turns its outcome into a DecodeStatus. Both use the same limits on depth and
 * count, so they judge the same bytes alike.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/io/bounded_sax.hpp"
#include "platform/io/storage.hpp"

namespace pf {

using json = nlohmann::json;

namespace {

// Strict parsing makes bytes after the first value an error. The reader's own flags are asked
// afterwards, because the parse result alone cannot tell a passed limit or a cut input from
// damage.
template <class Sax>
DecodeStatus run(const Bytes& bytes, Sax& sax) {
    bool ok = false;
    try {
        ok = json::sax_parse(bytes, &sax, json::input_format_t::cbor, /*strict=*/true);
    } catch (const json::exception&) {
        ok = false;
    }
    // Tested before ok, so too many values gives TooLarge whatever the parse returned.
    if (sax.tooMany()) return DecodeStatus::TooLarge;
    if (!ok || sax.tooDeep()) return sax.cutShort() ? DecodeStatus::EndOfFile : DecodeStatus::Corrupt;
    return DecodeStatus::Ok;
}

}  // namespace

namespace {

// CBOR writer over a growing byte block: the same bytes as json::to_cbor, without its
// per-byte virtual output calls. Saves are written every frame something changes, so this
// sits on the frame's path.
class CborWriter {
public:
    // Writes over out from its start, using the room it already has, or after what it holds
    // (append), taking only minRoom more: an append is small next to the block it extends.
    explicit CborWriter(Bytes& out, bool append = false, std::size_t minRoom = 4096)
        : out_(out), base_(append ? out.size() : 0), used_(base_) {
        // resize puts real elements behind the room, so room() can hand out plain pointers. Until
        // finish() runs, out ends in filler: appending to 1000 bytes with minRoom 64 makes it 1064
        // long at once.
        out_.resize(append ? used_ + minRoom : std::max<std::size_t>(out_.capacity(), used_ + minRoom));
    }
    void member(const std::string& key, const json& v) {
        text(key);
        value(v);
    }
    void objectHead(std::size_t members) { head(0xA0, members); }
    void arrayMemberHead(const std::string& key, std::size_t elements) {
        text(key);
        head(0x80, elements);
    }
    // Cuts the block to what was written.
    void finish() { out_.resize(used_); }

    void value(const json& j) {
        switch (j.type()) {
            case json::value_t::null:
                byte(0xF6);
                break;
            case json::value_t::boolean:
                byte(j.get_ref<const json::boolean_t&>() ? 0xF5 : 0xF4);
                break;
            // A signed number can still hold a value of zero or more and then takes the unsigned
            // form. A negative n is stored as -1 - n, which cannot overflow even for the smallest
            // 64-bit value: -500 becomes 499, written 39 01 F3.
            case json::value_t::number_integer: {
                const auto n = j.get_ref<const json::number_integer_t&>();
                if (n >= 0)
                    head(0x00, static_cast<std::uint64_t>(n));
                else
                    head(0x20, static_cast<std::uint64_t>(-1 - n));
                break;
            }
            case json::value_t::number_unsigned:
                head(0x00, j.get_ref<const json::number_unsigned_t&>());
                break;
            case json::value_t::number_float:
                real(j.get_ref<const json::number_float_t&>());
                break;
            case json::value_t::string:
                text(j.get_ref<const json::string_t&>());
                break;
            case json::value_t::array: {
                const auto& a = j.get_ref<const json::array_t&>();
                head(0x80, a.size());
                // Saves are mostly tables of small flags and counts; those are written here
                // without a call per element.
                for (const auto& e : a) {
                    if (!smallScalar(e)) value(e);
                }
                break;
            }
            case json::value_t::object: {
                const auto& o = j.get_ref<const json::object_t&>();
                head(0xA0, o.size());
                // The head already promised o.size() pairs, so each member must be written, in the
                // map's own key order.
                for (const auto& [k, e] : o) {
                    text(k);
                    value(e);
                }
                break;
            }
            case json::value_t::binary:
            case json::value_t::discarded:
            default: {
                // Never in a save; the stock writer knows these.
                Bytes b = json::to_cbor(j);
                put(b.data(), b.size());
                break;
            }
        }
    }

private:
    // Writes e when it is null, a boolean or an integer of one byte; false otherwise.
    bool smallScalar(const json& e) {
        std::uint8_t b;
        switch (e.type()) {
            case json::value_t::null:
                b = 0xF6;
                break;
            case json::value_t::boolean:
                b = e.get_ref<const json::boolean_t&>() ? 0xF5 : 0xF4;
                break;
            case json::value_t::number_integer: {
                const auto n = *e.get_ptr<const json::number_integer_t*>();
                // Only -24 to 23 fit in the lead byte itself: 23 gives 0x17 and -24 gives 0x20 +
                // 23 = 0x37. Anything else goes back to value().
                if (n < -24 || n > 0x17) return false;
                b = static_cast<std::uint8_t>(n >= 0 ? n : 0x20 + (-1 - n));
                break;
            }
            case json::value_t::number_unsigned: {
                const auto n = *e.get_ptr<const json::number_unsigned_t*>();
                if (n > 0x17) return false;
                b = static_cast<std::uint8_t>(n);
                break;
            }
            default:
                return false;
        }
        byte(b);
        return true;
    }
    // Claims n bytes and returns where they start. The pointer holds only until the next call,
    // since growing may move the block.
    std::uint8_t* room(std::size_t n) {
        if (used_ + n > out_.size()) [[unlikely]]
            grow(n);
        std::uint8_t* p = out_.data() + used_;
        used_ += n;
        return p;
    }
    // Doubles what this writer has room for, not the block it appends to.
    [[gnu::noinline]] void grow(std::size_t n) { out_.resize(std::max(out_.size() * 2 - base_, used_ + n)); }
    void byte(std::uint8_t b) { *room(1) = b; }
    void put(const void* p, std::size_t n) {
        // An empty block may come with a null pointer, which memcpy must not get.
        if (n) std::memcpy(room(n), p, n);
    }
    template <typename T>
    void big(std::uint8_t lead, T v) {
        // CBOR numbers are big-endian, so a little-endian machine swaps first. The copy goes
        // through memcpy because p + 1 need not be aligned for T.
        if constexpr (std::endian::native == std::endian::little) {
            if constexpr (sizeof(T) == 2) v = __builtin_bswap16(v);
            else if constexpr (sizeof(T) == 4) v = __builtin_bswap32(v);
            else v = __builtin_bswap64(v);
        }
        std::uint8_t* p = room(1 + sizeof(T));
        p[0] = lead;
        std::memcpy(p + 1, &v, sizeof(T));
    }
    // Major type with its argument in the shortest form.
    void head(std::uint8_t major, std::uint64_t n) {
        // For major 0x00, 23 is the one byte 17, 24 becomes 18 18 and 500 becomes 19 01 F4. Each
        // branch must take over exactly where the one before ends to keep the form shortest.
        if (n <= 0x17) {
            byte(static_cast<std::uint8_t>(major + n));
        } else if (n <= 0xFF) {
            std::uint8_t* p = room(2);
            p[0] = major + 0x18;
            p[1] = static_cast<std::uint8_t>(n);
        } else if (n <= 0xFFFF) {
            big(major + 0x19, static_cast<std::uint16_t>(n));
        } else if (n <= 0xFFFFFFFFu) {
            big(major + 0x1A, static_cast<std::uint32_t>(n));
        } else {
            big(major + 0x1B, n);
        }
    }
    void text(const std::string& s) {
        // The length counts bytes, not characters.
        head(0x60, s.size());
        put(s.data(), s.size());
    }
    void real(double d) {
        // Every NaN becomes the same three bytes, so its sign and payload are not kept.
        if (std::isnan(d)) {
            const std::uint8_t b[] = {0xF9, 0x7E, 0x00};
            put(b, 3);
        } else if (std::isinf(d)) {
            const std::uint8_t b[] = {0xF9, static_cast<std::uint8_t>(d > 0 ? 0x7C : 0xFC), 0x00};
            // The range is tested before the cast because converting a double beyond float's range
            // is undefined. The round trip then picks the size: 0.5 survives and takes five bytes,
            // 0.1 does not and takes nine.
            put(b, 3);
        } else if (d >= static_cast<double>(std::numeric_limits<float>::lowest()) &&
                   d <= static_cast<double>(std::numeric_limits<float>::max()) &&
                   static_cast<double>(static_cast<float>(d)) == d) {
            big(0xFA, std::bit_cast<std::uint32_t>(static_cast<float>(d)));
        } else {
            big(0xFB, std::bit_cast<std::uint64_t>(d));
        }
    }

    Bytes& out_;
    // Must stay declared before used_, which is initialised from it.
    std::size_t base_ = 0;
    std::size_t used_ = 0;
};

}  // namespace

Bytes encodeValue(const nlohmann::json& v) {
    Bytes out;
    encodeValue(v, out);
    return out;
}

void encodeValue(const nlohmann::json& v, Bytes& out) {
    CborWriter w(out);
    w.value(v);
    w.finish();
}

// v must not live inside out, and pointers into out may be stale afterwards, as the block can
// move.
void appendValue(const nlohmann::json& v, Bytes& out) {
    CborWriter w(out, true, 64);
    w.value(v);
    w.finish();
}

// Nine bytes hold the longest head, a lead byte and a 64-bit count. The count must equal the
// members appended later, since a reader takes it as the number of pairs that follow.
void appendObjectHead(std::size_t members, Bytes& out) {
    CborWriter w(out, true, 9);
    w.objectHead(members);
    w.finish();
}

void appendArrayMemberHead(const std::string& key, std::size_t elements, Bytes& out) {
    // Covers the key, its head of up to five bytes for keys below 4 GiB, and an array head of up
    // to nine.
    CborWriter w(out, true, 16 + key.size());
    w.arrayMemberHead(key, elements);
    w.finish();
}

void appendMember(const std::string& key, const nlohmann::json& v, Bytes& out) {
    CborWriter w(out, true, 64);
    w.member(key, v);
    w.finish();
}

// Builds into a local value, so a failed read leaves null in out and not the part read before the
// error. The inner block ends the reader's life before that value is moved.
DecodeStatus decodeValue(const Bytes& bytes, nlohmann::json& out) {
    json value;
    DecodeStatus status;
    {
        detail::BoundedDomSax sax(kMaxValueDepth, kMaxDecodedValues, value, false);
        status = run(bytes, sax);
    }
    if (status != DecodeStatus::Ok) {
        out = nullptr;
        return status;
    }
    out = std::move(value);
    return DecodeStatus::Ok;
}

// isObject is set on every path and is false for any status but Ok.
DecodeStatus checkValue(const Bytes& bytes, bool& isObject) {
    detail::BoundedCheckSax sax(kMaxValueDepth, kMaxDecodedValues);
    DecodeStatus status = run(bytes, sax);
    isObject = status == DecodeStatus::Ok && sax.topIsObject();
    return status;
}

}  // namespace pf

#include <string_view>

#include "platform/io/storage.hpp"

namespace pf {
namespace {

using json = nlohmann::json;

// The stock DOM builder with a nesting limit: the decoder recurses per level, so a damaged
// or hostile file of nested array headers must not be able to exhaust the stack.
class BoundedSax {
public:
    explicit BoundedSax(json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
    bool string(json::string_t& v) { return dom_.string(v); }
    bool binary(json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(json::string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t pos, const std::string& token, const nlohmann::detail::exception& ex) {
        std::string_view what = ex.what();
        cutShort_ = what.find("unexpected end of input") != std::string_view::npos;
        return dom_.parse_error(pos, token, ex);
    }

    bool tooDeep() const { return tooDeep_; }
    bool cutShort() const { return cutShort_; }

private:
    static constexpr int kMaxDepth = 512;
    bool enter() {
        if (++depth_ > kMaxDepth) {
            tooDeep_ = true;
            return false;
        }
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    int depth_ = 0;
    bool tooDeep_ = false;
    bool cutShort_ = false;
};

}  // namespace

Bytes encodeValue(const nlohmann::json& v) { return json::to_cbor(v); }

DecodeStatus decodeValue(const Bytes& bytes, nlohmann::json& out) {
    json value;
    BoundedSax sax(value);
    bool ok = false;
    try {
        ok = json::sax_parse(bytes, &sax, json::input_format_t::cbor, /*strict=*/true);
    } catch (const json::exception&) {
        ok = false;
    }
    if (!ok || sax.tooDeep()) {
        out = nullptr;
        return sax.cutShort() ? DecodeStatus::EndOfFile : DecodeStatus::Corrupt;
    }
    out = std::move(value);
    return DecodeStatus::Ok;
}

}  // namespace pf

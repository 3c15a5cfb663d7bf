#include <string_view>

#include "platform/io/bounded_sax.hpp"
#include "platform/io/storage.hpp"

namespace pf {

using json = nlohmann::json;

namespace {

template <class Sax>
DecodeStatus run(const Bytes& bytes, Sax& sax) {
    bool ok = false;
    try {
        ok = json::sax_parse(bytes, &sax, json::input_format_t::cbor, /*strict=*/true);
    } catch (const json::exception&) {
        ok = false;
    }
    if (sax.tooMany()) return DecodeStatus::TooLarge;
    if (!ok || sax.tooDeep()) return sax.cutShort() ? DecodeStatus::EndOfFile : DecodeStatus::Corrupt;
    return DecodeStatus::Ok;
}

}  // namespace

Bytes encodeValue(const nlohmann::json& v) { return json::to_cbor(v); }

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

DecodeStatus checkValue(const Bytes& bytes, bool& isObject) {
    detail::BoundedCheckSax sax(kMaxValueDepth, kMaxDecodedValues);
    DecodeStatus status = run(bytes, sax);
    isObject = status == DecodeStatus::Ok && sax.topIsObject();
    return status;
}

}  // namespace pf

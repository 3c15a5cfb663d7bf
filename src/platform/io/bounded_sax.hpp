#pragma once
// The stock JSON DOM builder with limits on what one document may build: nesting depth (the
// builder and every later copy recurse per level, so a document of nested arrays must not
// exhaust the stack) and the number of values (a few megabytes of one-byte empty arrays
// would otherwise decode to a gigabyte). Shared by the value codec, the key-value store and
// the script reader.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/io/storage.hpp"

namespace pf::detail {

// Inner is json_sax_dom_parser (build the value) or json_sax_acceptor (only check it), of
// any JSON type.
template <class Inner>
class BoundedSax {
public:
    using number_integer_t = typename Inner::number_integer_t;
    using number_unsigned_t = typename Inner::number_unsigned_t;
    using number_float_t = typename Inner::number_float_t;
    using string_t = typename Inner::string_t;
    using binary_t = typename Inner::binary_t;

    template <class... Args>
    BoundedSax(int maxDepth, std::size_t maxValues, Args&&... args)
        : inner_(std::forward<Args>(args)...), maxDepth_(maxDepth), maxValues_(maxValues) {}

    bool null() { return value() && inner_.null(); }
    bool boolean(bool v) { return value() && inner_.boolean(v); }
    bool number_integer(number_integer_t v) { return value() && inner_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return value() && inner_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return value() && inner_.number_float(v, s); }
    bool string(string_t& v) { return value() && inner_.string(v); }
    bool binary(binary_t& v) { return value() && inner_.binary(v); }
    bool start_object(std::size_t n) {
        if (depth_ == 0 && values_ == 0) topIsObject_ = true;
        return enter() && inner_.start_object(n);
    }
    bool key(string_t& k) { return inner_.key(k); }
    bool end_object() {
        --depth_;
        return inner_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && inner_.start_array(n); }
    bool end_array() {
        --depth_;
        return inner_.end_array();
    }
    bool parse_error(std::size_t pos, const std::string& token, const nlohmann::detail::exception& ex) {
        std::string_view what = ex.what();
        cutShort_ = what.find("unexpected end of input") != std::string_view::npos;
        errorByte_ = pos;
        errorText_ = ex.what();
        return inner_.parse_error(pos, token, ex);
    }

    bool tooDeep() const { return tooDeep_; }
    bool tooMany() const { return tooMany_; }
    bool cutShort() const { return cutShort_; }
    bool topIsObject() const { return topIsObject_; }
    // The reader's own error (bad syntax, a number out of range): where, and its text.
    std::size_t errorByte() const { return errorByte_; }
    const std::string& errorText() const { return errorText_; }

private:
    bool value() {
        if (++values_ > maxValues_) {
            tooMany_ = true;
            return false;
        }
        return true;
    }
    bool enter() {
        if (!value()) return false;
        if (++depth_ > maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        return true;
    }

    Inner inner_;
    int maxDepth_;
    std::size_t maxValues_;
    int depth_ = 0;
    std::size_t values_ = 0;
    bool tooDeep_ = false;
    bool tooMany_ = false;
    bool cutShort_ = false;
    bool topIsObject_ = false;
    std::size_t errorByte_ = 0;
    std::string errorText_;
};

// The limits of stored values (storage.hpp).
using BoundedDomSax = BoundedSax<nlohmann::detail::json_sax_dom_parser<nlohmann::json>>;
using BoundedCheckSax = BoundedSax<nlohmann::detail::json_sax_acceptor<nlohmann::json>>;

}  // namespace pf::detail

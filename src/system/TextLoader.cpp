#include "system/TextLoader.hpp"

#include <utility>

#include "platform/core/trace.hpp"
#include "platform/io/storage.hpp"

TextLoader::TextLoader(std::string fileName, const std::string& path, pf::PackageFiles& files)
    : fileName_(std::move(fileName)), path_(path), self_(std::make_shared<TextLoader*>(this)) {
    // The callback holds the shared cell, not this, so it can outlive the loader; the destructor
    // nulls the cell and a late result is dropped.
    files.loadText(path, [self = self_](bool ok, std::string text, std::string error) {
        if (*self) (*self)->completed(ok, std::move(text), std::move(error));
    });
}

TextLoader::~TextLoader() { *self_ = nullptr; }

std::string TextLoader::normalize(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The pair is taken as one break. For example, " a\r\nb\n" ends up as "a\rb"; a lone
        // carriage return is kept.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.push_back('\r');
            ++i;
        } else if (c == '\n') {
            out.push_back('\r');
        } else {
            out.push_back(c);
        }
    }
    auto cut = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    std::size_t b = 0;
    while (b < out.size() && cut(out[b])) ++b;
    std::size_t e = out.size();
    while (e > b && cut(out[e - 1])) --e;
    return out.substr(b, e - b);
}

void TextLoader::completed(bool ok, std::string text, std::string error) {
    if (ok && text.size() > pf::kMaxPackageTextBytes) {
        ok = false;
        error = "too large: " + std::to_string(text.size()) + " bytes, at most " + std::to_string(pf::kMaxPackageTextBytes);
        std::string().swap(text);
    }
    if (!ok) {
        // A broken package: say which file, and leave the flag at 0 so nothing parses it.
        failed_ = true;
        error_ = "script file " + path_ + " could not be read" + (error.empty() ? "" : ": " + error);
        pf::trace(error_);
        return;
    }
    text_ = normalize(std::move(text));
    loaded_ = 1;
}

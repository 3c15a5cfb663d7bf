/*
 * Writes a filled-in copy of an html template to a text field; the pairs act in order on that one
 * copy, so a later key can match text an earlier value inserted.
 */
#include "system/TextReplace.hpp"

#include "platform/core/trace.hpp"

TextReplace::TextReplace(pf::TextField* field, const std::string& base) : baseText(base) {
    // A field without a shared_ptr owner gives an empty handle, and replace() then just traces.
    if (field) targetTextField = std::static_pointer_cast<pf::TextField>(field->weak_from_this().lock());
    if (baseText.empty() && field) baseText = field->htmlText();
}

void TextReplace::replace(const Pairs& arr) {
    std::string out = baseText;
    for (const auto& [key, value] : arr) {
        // An empty key would match at the very start and insert the value there.
        if (key.empty()) continue;
        std::size_t at = out.find(key);
        if (at != std::string::npos) out.replace(at, key.size(), value);
    }
    auto field = targetTextField.lock();
    if (!field) {
        pf::trace("TextReplace: the text field is gone");
        return;
    }
    field->setHtmlText(out);
}

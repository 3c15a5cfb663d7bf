#pragma once
// Fills an html template into one text field: each key's first occurrence is replaced by
// its value, always starting again from the unchanged template.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/text_field.hpp"

class TextReplace {
public:
    // Keys in the order they are applied, with their values (markup in a value takes effect).
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // The template is baseText, or the field's present html text when baseText is "".
    explicit TextReplace(pf::TextField* targetTextField, const std::string& baseText = "");

    void replace(const Pairs& arr);

    std::string baseText;
    std::weak_ptr<pf::TextField> targetTextField;
};

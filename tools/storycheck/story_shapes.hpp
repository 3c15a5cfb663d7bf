#pragma once
// The first layer of the story check: every value the rules read is of the kind they read
// it as (an array where they index, an object where they look up keys). A value of another
// kind is a fault "<file>: <record path>: is not an array" and is replaced by an empty one,
// so that the rules after it never meet a shape they cannot read.
#include <string>

#include "storycheck/story_check.hpp"

namespace storycheck {

// `file` names the script ("Day3.txt"); `script` is one parsed file, mended in place.
void checkShapes(Checker& c, const std::string& file, json& script);

}  // namespace storycheck

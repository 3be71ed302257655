#pragma once
#include <string>
#include <string_view>

#include "platform/json/number_words.hpp"

namespace korv::plot {

// The pass for readers that hand a payload's data lists on to a chart
// builder (composite pages, the quick generic chart): a word inside a number
// list or matrix under a data key of the top-level object becomes null, which
// the builder reads as a missing number; every other word becomes 0.
std::string sanitize_json_numbers_keeping_missing(std::string_view text);

}  // namespace korv::plot

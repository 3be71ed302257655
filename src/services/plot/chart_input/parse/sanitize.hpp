#pragma once
// Number pre-pass: the bare words NaN, Infinity and -Infinity outside JSON
// strings become 0, so payloads written by careless serialisers still read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

// Never fails; the result is never longer than the input.
std::string sanitize_json_numbers(std::string_view text);

// Same pass; returns false and leaves `out` untouched when nothing would be
// replaced, so callers can read the input in place.
bool sanitize_json_numbers_if_needed(std::string_view text, std::string& out);

// A word the pass replaced: the offset of its "0" in the output and the value
// the word spelled (NaN, or an infinity with its sign).
struct NonFiniteWord {
  std::size_t at;
  double value;
};
// Same pass, also listing the replaced words in text order, so that readers of
// data lists can take them back as the non-finite values they were.
bool sanitize_json_numbers_if_needed(std::string_view text, std::string& out, std::vector<NonFiniteWord>& words);

// The pass for readers that hand a payload's data lists on to a chart
// builder (composite pages, the quick generic chart): a word inside a number
// list or matrix under a data key of the top-level object becomes null, which
// the builder reads as a missing number; every other word becomes 0.
std::string sanitize_json_numbers_keeping_missing(std::string_view text);

// The same words found by the same scan, kept as JSON strings ("NaN",
// "Infinity", "-Infinity") for readers that take them for what they are.
bool quote_non_finite_words_if_needed(std::string_view text, std::string& out);

}  // namespace korv::plot

#pragma once
// Number pre-pass: the bare words NaN, Infinity and -Infinity outside JSON
// strings become 0, so payloads written by careless serialisers still read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korv::json {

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


// The same words found by the same scan, kept as JSON strings ("NaN",
// "Infinity", "-Infinity") for readers that take them for what they are.
bool quote_non_finite_words_if_needed(std::string_view text, std::string& out);

}  // namespace korv::json

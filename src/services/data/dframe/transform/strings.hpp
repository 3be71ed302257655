#pragma once
// String methods over a column's value texts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace re2 {
class RE2;
}

namespace korv::data {

// The row's texts joined by sep; a column shorter than the row gives its
// missing value, the empty text.
std::string join_row_texts(const std::vector<std::vector<std::string>>& cols, std::string_view sep, std::size_t row);

enum class StrRule : std::uint8_t { upper, lower, strip };
FrameData str_rewrite(const FrameData& f, std::string_view col, StrRule rule);
FrameData str_len(const FrameData& f, std::string_view col);
FrameData str_slice(const FrameData& f, std::string_view col, std::int64_t start, std::optional<std::int64_t> end);
// A width that would grow the column far past its own size or past the
// memory left is refused with ValueError, naming `method`, before any text grows.
FrameData str_pad(const FrameData& f, std::string_view col, std::uint64_t width, std::string_view side,
                  std::string_view fillchar, std::string_view method = "str_pad");
FrameData str_cat(const FrameData& f, const std::vector<std::string>& cols, std::string_view sep, std::string_view out);
FrameData str_split_get(const FrameData& f, std::string_view col, std::string_view sep, std::uint64_t index);
FrameData str_replace(const FrameData& f, std::string_view col, std::string_view pattern, std::string_view replacement);

enum class StrTest : std::uint8_t { contains, startswith, endswith };
std::vector<std::uint8_t> str_test(const FrameData& f, std::string_view col, StrTest t, std::string_view arg);

// ValueError with the engine's message for a pattern that does not compile.
// \d, \w and \s are read with their Unicode meanings.
std::unique_ptr<re2::RE2> compile_pattern(std::string_view pattern);
std::vector<std::uint8_t> str_match(const FrameData& f, std::string_view col, const re2::RE2& re);
FrameData str_extract(const FrameData& f, std::string_view col, const re2::RE2& re);
FrameData str_count(const FrameData& f, std::string_view col, const re2::RE2& re);

}  // namespace korv::data

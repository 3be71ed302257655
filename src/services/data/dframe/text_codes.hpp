#pragma once
// Distinct texts of a column in first-appearance order, with their counts and
// optionally each row's code. Blocks of rows are coded on the pool, each in
// its own table, and the tables are joined in block order, so the result is
// the same for any number of workers.
#include <cstdint>
#include <string_view>
#include <vector>

#include "services/data/dframe/series.hpp"

namespace korv::data {

struct TextCodes {
  std::vector<std::string_view> distinct;  // first-appearance order
  std::vector<std::uint64_t> counts;       // per distinct text
  std::vector<std::uint32_t> ids;          // per row, when asked for
};

TextCodes encode_texts(const ColumnTexts& t, bool with_ids);

}  // namespace korv::data

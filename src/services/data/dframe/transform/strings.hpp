#pragma once
// Row-wise text kernels of the string transforms.
#include <string>
#include <string_view>
#include <vector>

namespace korv::data {

// The row's texts joined by sep; a column shorter than the row gives its
// missing value, the empty text.
std::string join_row_texts(const std::vector<std::vector<std::string>>& cols, std::string_view sep, std::size_t row);

}  // namespace korv::data

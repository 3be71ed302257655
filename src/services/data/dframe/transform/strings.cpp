#include "services/data/dframe/transform/strings.hpp"

namespace korv::data {

std::string join_row_texts(const std::vector<std::vector<std::string>>& cols, std::string_view sep, std::size_t row) {
  std::string out;
  for (std::size_t j = 0; j < cols.size(); ++j) {
    if (j) out.append(sep);
    if (row < cols[j].size()) out.append(cols[j][row]);
  }
  return out;
}

}  // namespace korv::data

#include "services/plot/statistical/multiline/named_series.hpp"

namespace korv::plot {

std::vector<NamedSeries> pair_series_names(std::optional<std::vector<std::vector<double>>>& rows,
                                           const std::optional<std::vector<std::string>>& names) {
  std::vector<NamedSeries> out;
  if (!rows) return out;
  const bool named = names && !names->empty();
  out.reserve(rows->size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    NamedSeries s;
    if (named) s.name = i < names->size() ? (*names)[i] : "S" + std::to_string(i + 1);
    s.values = std::move((*rows)[i]);
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace korv::plot

#include "services/plot/statistical/multiline/named_series.hpp"

#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/common/hover_grid.hpp"
#include "services/plot/utils/chart_readers.hpp"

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

SeriesGrid take_series_grid(All& all) {
  const ChartOptions& o = all.options;
  SeriesGrid g;
  if (all.data.x_labels) g.labels = std::move(*all.data.x_labels);
  else if (all.data.labels) g.labels = std::move(*all.data.labels);
  g.hover = parse_hover_slots(o);
  g.series = pair_series_names(all.data.series, o.series_names);

  const DecimationPlan plan = plan_multi_series_decimation(o.max_points, g.series);
  if (plan.indices && g.labels.size() >= plan.source_len)
    g.hover = thin_grid_hover(std::move(g.hover), g.series.size(), g.labels.size(), *plan.indices);
  g.labels = decimate_labels(plan, std::move(g.labels));
  g.series = decimate_series_list(plan, std::move(g.series));
  return g;
}

}  // namespace korv::plot

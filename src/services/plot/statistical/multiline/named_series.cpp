/*
 * Turns a chart payload into named series with labels and tooltips, and cuts a list of series down
 * when there are more than may be drawn. The payload path moves its data out of the parsed input,
 * pairs rows with names, then applies one decimation plan to tooltips, labels and values. The
 * later cut either samples whole series or keeps some and sums the rest into one extra series.
 * Both paths keep what belongs together in step: points with their labels, and series with their
 * colours.
 */
#include "services/plot/statistical/multiline/named_series.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/common/compensated_sum.hpp"
#include "services/plot/default/decimate.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/hover_grid.hpp"
#include "services/plot/utils/chart_readers.hpp"

namespace korv::plot {

// Moves each row's values out, leaving empty vectors behind in rows. Without names each series
// stays nameless; with too few, the rest are numbered from 1, so two names for three rows give the
// third "S3".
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
  // x_labels win over labels when both are given.
  if (all.data.x_labels) g.labels = std::move(*all.data.x_labels);
  else if (all.data.labels) g.labels = std::move(*all.data.labels);
  g.hover = parse_hover_slots(o);
  g.series = pair_series_names(all.data.series, o.series_names);

  // One plan serves labels and all series, so the points that remain still stand under their own
  // labels.
  const DecimationPlan plan = plan_multi_series_decimation(o.max_points, g.series);
  // Must run before the labels are cut below, since the tooltip grid is addressed by the full
  // label count.
  if (plan.indices && g.labels.size() >= plan.source_len)
    g.hover = thin_grid_hover(std::move(g.hover), g.series.size(), g.labels.size(), *plan.indices);
  g.labels = decimate_labels(plan, std::move(g.labels));
  g.series = decimate_series_list(plan, std::move(g.series));
  return g;
}

std::optional<ThinnedSeries> thin_named_series(std::span<const NamedSeries> series,
                                               std::span<const std::uint32_t> palette, SeriesWhole whole,
                                               std::size_t keep) {
  const std::size_t S = series.size();
  const ThinForm form = whole == SeriesWhole::sample ? kSampleForm : kFoldForm;
  if (S <= keep) {
    note_thinned(S, S, "series", form);
    return std::nullopt;
  }
  const bool positive = whole == SeriesWhole::positive_sums;
  // a stack adds only the positive parts where it stacks them
  std::vector<std::vector<double>> parts;
  // These spans point into the caller's series or into parts, so both must stay unchanged until
  // the folded sums are taken.
  std::vector<std::span<const double>> lines;
  lines.reserve(S);
  if (positive) parts.reserve(S);
  for (const NamedSeries& s : series) {
    if (!positive) {
      lines.emplace_back(s.values);
      continue;
    }
    std::vector<double> p(s.values.size());
    // A missing value is passed on as it is, not turned into 0: 3, -2, missing becomes 3, 0,
    // missing.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = is_present(s.values[i]) ? std::max(s.values[i], 0.0) : s.values[i];
    parts.push_back(std::move(p));
    lines.emplace_back(parts.back());
  }
  ThinnedSeries t;
  std::optional<NamedSeries> other;
  if (whole == SeriesWhole::sample) {
    t.rows = plan_line_sample(lines, keep);
  } else {
    std::vector<double> weights(S);
    for (std::size_t i = 0; i < S; ++i) {
      // The weight is the sum of magnitudes, so 5 and -5 weigh 10 and do not cancel out.
      CompensatedSum w;
      for (double v : lines[i])
        if (is_present(v)) w += std::fabs(v);
      // a series of zeros is still a part
      weights[i] = w.value() > 0 ? w.value() : std::numeric_limits<double>::min();
    }
    FoldPlan plan = plan_fold(weights, keep);
    t.rows = std::move(plan.kept);
    std::size_t longest = 0;
    // Folded series may differ in length; the merged one takes the longest, so lengths 5 and 8
    // give 8.
    for (std::size_t i : plan.folded) longest = std::max(longest, series[i].values.size());
    other = NamedSeries{other_label(plan.folded.size()), folded_sums(lines, plan.folded, longest)};
  }
  // Kept series are copied with their original values, negatives included, and coloured by their
  // place in the full list, so thinning does not recolour them.
  for (std::size_t i : t.rows) {
    t.series.push_back(series[i]);
    t.palette.push_back(series_colour(palette, i));
  }
  if (other) {
    t.series.push_back(std::move(*other));
    t.palette.push_back(kMergedMarkColour);
    t.folded = true;
  }
  note_thinned(t.rows.size(), S, "series", form);
  return t;
}

}  // namespace korv::plot

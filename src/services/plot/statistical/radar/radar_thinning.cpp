// Past its page's budget a radar draws fewer polygons and spokes of its
// whole request: series past the allowance a sample holding the least and
// greatest value (a band's pairs together), a stacked radar's smallest
// series folded into one "Other (N items)" of their sums so every stack
// keeps its total, and the axes round the ring decimated to its pixels,
// each column's first, last and the axes of the greatest and least value
// (or stack), so the ring's scale is the whole's.
#include <algorithm>
#include <cmath>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/radar/radar_record.hpp"

namespace korv::plot {
namespace {

double positive(const std::vector<double>& values, std::size_t j) noexcept {
  return j < values.size() && is_present(values[j]) && values[j] > 0.0 ? values[j] : 0.0;
}

// The stacked radar's series past the allowance: the least (by their
// positive parts) fold into one series of their sums.
void fold_stacked(RadarSpec& spec, std::size_t keep, std::size_t q) {
  const std::size_t n = spec.series.size();
  std::vector<double> weights(n, 0.0);
  for (std::size_t s = 0; s < n; ++s)
    for (std::size_t j = 0; j < q; ++j) weights[s] += positive(spec.series[s].values, j);
  const FoldPlan plan = plan_fold(weights, keep);
  if (!plan.folds()) return note_thinned(n, n, "series", kFoldForm);
  RadarSeries other{other_label(plan.folded.size()), std::vector<double>(q, 0.0)};
  for (std::size_t s : plan.folded)
    for (std::size_t j = 0; j < q; ++j) other.values[j] += positive(spec.series[s].values, j);
  std::vector<std::uint32_t> palette = colours_at(spec.palette, plan.kept);
  palette.push_back(0x9ca3afu);
  spec.palette = std::move(palette);
  if (spec.hover.size() >= n) {
    spec.hover = gather_kept(plan.kept, std::move(spec.hover));
    HoverSlot slot;
    slot.title = other.name;
    spec.hover.push_back(std::move(slot));
  }
  spec.series = gather_kept(plan.kept, std::move(spec.series));
  spec.series.push_back(std::move(other));
  note_thinned(plan.kept.size(), n, "series", kFoldForm);
}

// The other variants' series past the allowance: a sample of them (a
// band's low and high lists as one), the least and greatest value among it.
void sample_series(RadarSpec& spec, std::size_t keep, std::size_t per) {
  const std::size_t n = spec.series.size() / per;
  std::vector<std::span<const double>> lines;
  lines.reserve(n * per);
  for (std::size_t s = 0; s < n * per; ++s) lines.push_back(spec.series[s].values);
  const std::vector<std::size_t> kept = plan_line_sample(lines, keep, per);
  if (kept.size() >= n) return note_thinned(n, n, "series", kSampleForm);
  std::vector<std::size_t> lists;
  lists.reserve(kept.size() * per);
  for (std::size_t k : kept)
    for (std::size_t l = 0; l < per; ++l) lists.push_back(k * per + l);
  spec.palette = colours_at(spec.palette, kept);
  if (spec.hover.size() >= n) spec.hover = gather_kept(kept, std::move(spec.hover));
  spec.series = gather_kept(lists, std::move(spec.series));
  spec.whole_series = n;
  note_thinned(kept.size(), n, "series", kSampleForm);
}

}  // namespace

void thin_radar(RadarSpec& spec) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  const std::size_t q = spec.axes.size();
  if (q < 3 || spec.series.empty()) return;
  std::vector<double> all;
  for (const RadarSeries& s : spec.series) all.insert(all.end(), s.values.begin(), s.values.end());
  note_whole_values(all);
  // (a band's low and high lists are one item)
  const std::size_t per = spec.variant == RADAR_BAND ? 2 : 1;
  if (spec.variant == RADAR_STACKED) fold_stacked(spec, keep, q);
  else sample_series(spec, keep, per);
  // each axis keyed by the greatest and least value on it (a stack's total)
  std::vector<double> greatest(q, std::nan("")), least(q, std::nan(""));
  for (const RadarSeries& s : spec.series)
    for (std::size_t j = 0; j < q && j < s.values.size(); ++j) {
      const double v = s.values[j];
      if (!is_present(v)) continue;
      if (spec.variant == RADAR_STACKED) {
        greatest[j] = (std::isnan(greatest[j]) ? 0.0 : greatest[j]) + positive(s.values, j);
        continue;
      }
      if (std::isnan(greatest[j]) || v > greatest[j]) greatest[j] = v;
      if (std::isnan(least[j]) || v < least[j]) least[j] = v;
    }
  const std::span<const double> keys[] = {greatest, least};
  const double ring = 2.0 * 3.141592653589793 * std::max(std::min(spec.width, spec.height) * 0.35, 40.0);
  const std::vector<std::size_t> kept = plan_pixel_columns(q, ring, keep, keys);
  if (kept.size() >= q) return note_thinned(q, q, "axes", kDecimateForm);
  spec.axes = gather_kept(kept, std::move(spec.axes));
  for (RadarSeries& s : spec.series) s.values = values_at(kept, s.values);
  note_thinned(kept.size(), q, "axes", kDecimateForm);
}

}  // namespace korv::plot

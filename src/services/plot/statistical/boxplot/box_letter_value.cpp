// The letter-value box plot: nested boxes per category, one per tail depth.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Level k spans the quantiles 0.5^(k+1) and 1 minus that, so the floor of 2 always includes the
// quartile pair and the cap of 7 ends at 1/128 in each tail.
std::uint64_t letter_value_levels(std::uint64_t depth) noexcept { return std::clamp<std::uint64_t>(depth, 2, 7); }

// Interpolates linearly between the two values around position f * (size - 1). It needs ascending
// input and f in [0, 1], since a negative position can't be cast to an index. For {1, 2, 3, 10}
// and f = 0.25 the position is 0.75, giving 1 + 0.75 * (2 - 1) = 1.75. Empty input gives 0.
double letter_value_at(std::span<const double> sorted, double f) noexcept {
  if (sorted.empty()) return 0.0;
  const std::size_t last = sorted.size() - 1;
  const double pos = f * static_cast<double>(last);
  const auto i0 = static_cast<std::size_t>(std::floor(pos));
  const std::size_t i1 = std::min(static_cast<std::size_t>(std::ceil(pos)), last);
  if (i0 == i1) return sorted[i0];
  return sorted[i0] + (pos - static_cast<double>(i0)) * (sorted[i1] - sorted[i0]);
}

void render_box_letter_value(std::string& out, const BoxPlotSpec& spec) {
  out.clear();
  // Without labels or values the caller gets an empty string, not an empty chart.
  if (spec.labels.empty() || spec.values.empty()) return;
  const OrderedBoxes boxes = ordered_boxes(spec);
  const std::size_t n = boxes.names.size();
  ValueRange range;
  for (const BoxStats& s : boxes.stats) range.take(s);
  range.settle();
  const std::uint64_t levels = letter_value_levels(spec.boxen_depth);

  // The side width is the left edge of 62 plus the right margin below: 62 + 20 or 62 + 130. Change
  // both together; a margin of 20 is also too narrow for the legend rows.
  PlotFrame f = open_box_page(spec, n < 2 ? 82 : 192, n);
  const std::uint32_t right = n < 2 ? 20 : 130;
  const BoxAxis axis = padded_axis(range, f);
  write_value_frame(f, spec.title, spec.gridlines, axis.lo, axis.end());

  const double slot = static_cast<double>(f.plot_width) / static_cast<double>(n);
  const std::size_t name_every = category_label_step(slot, boxes.names);
  const std::int32_t h0 = text::to_px(0.36 * slot);
  std::string& o = f.out;
  std::vector<double> sorted;
  const std::size_t count = std::min({boxes.names.size(), boxes.groups.size(), boxes.stats.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const BoxStats& s = boxes.stats[i];
    const std::uint32_t colour = series_colour(spec.palette, i);
    const std::int32_t cx = add32(f.left, text::to_px(static_cast<double>(i) * slot + 0.5 * slot));
    // One buffer serves all the groups, so it must be emptied for each box.
    sorted.clear();
    for (double v : boxes.groups[i])
      if (std::isfinite(v)) sorted.push_back(v);
    // Only finite values remain, so plain less-than is a strict weak order.
    std::sort(sorted.begin(), sorted.end());

    put_i(o, "<g data-series=\"", static_cast<std::int64_t>(i));
    o.append("\">");
    // p halves per level: 0.5, 0.25, 0.125 and so on. At the first level both ends are the median,
    // so that box is flat and shows only through the minimum height of 2.
    double p = 0.5;
    // A group without a finite value keeps its slot and label but draws no box.
    for (std::uint64_t k = 0; k < (sorted.empty() ? 0 : levels); ++k, p *= 0.5) {
      const double lower = letter_value_at(sorted, p), upper = letter_value_at(sorted, 1.0 - p);
      const std::int32_t y1 = axis.y(lower), y2 = axis.y(upper);
      // Widened to 64 bits because the difference of two extreme 32-bit pixel positions could
      // overflow.
      const std::int64_t gap = std::llabs(static_cast<std::int64_t>(y1) - static_cast<std::int64_t>(y2));
      // Deeper levels get narrower and fainter: with 4 levels the shares are 1, 0.75, 0.5 and
      // 0.25. The half width never drops below 4 pixels.
      const double share = 1.0 - static_cast<double>(k) / static_cast<double>(levels);
      const std::int32_t hw = text::to_px(std::max(share * static_cast<double>(h0), 4.0));
      // The index is the group's place in first-appearance order, not i, so hover data still
      // matches after sorting.
      put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(boxes.order[i]));
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, boxes.names[i]);
      put_f2(o, "\" data-kv-Quantile=\"", p * 100.0);
      text::put_lbl(o, "\" data-kv-LowerVal=\"", lower);
      text::put_lbl(o, "\" data-kv-UpperVal=\"", upper);
      put_i(o, "\" x=\"", sub32(cx, hw));
      put_i(o, "\" y=\"", std::min(y1, y2));
      put_i(o, "\" width=\"", 2 * static_cast<std::int64_t>(hw));
      put_i(o, "\" height=\"", std::max<std::int64_t>(gap, 2));
      put_hex(o, "\" fill=\"", colour);
      put_f2(o, "\" fill-opacity=\"", share * 0.55 + 0.18);
      o.append("\" stroke=\"#fff\" stroke-width=\"0.6\" rx=\"2\"/>");
    }
    const std::int32_t ym = axis.y(s.median);
    // Drawn after the nested boxes so that they don't cover the median line.
    if (!sorted.empty()) {
      put_i(o, "<line x1=\"", sub32(cx, h0));
      put_i(o, "\" y1=\"", ym);
      put_i(o, "\" x2=\"", add32(cx, h0));
      put_i(o, "\" y2=\"", ym);
      put_hex(o, "\" stroke=\"", colour);
      o.append("\" stroke-width=\"2.2\"/>");
    }
    for (double v : drawn_outliers(boxes, i)) {
      put_i(o, "<circle cx=\"", cx);
      put_i(o, "\" cy=\"", axis.y(v));
      o.append("\" r=\"2.5\" fill=\"#6b7280\" fill-opacity=\"0.7\"/>");
    }
    if (i % name_every == 0) write_category_label(f, cx, boxes.names[i]);
    o.append("</g>");
  }
  write_box_legend_and_titles(f, boxes.names, spec.palette, spec.x_label, spec.y_label, right);
  // These must match the data-kv- suffixes written on the rectangles above.
  constexpr std::string_view kKeys[] = {"Quantile", "LowerVal", "UpperVal"};
  out = close_svg_with_tail(std::move(f), html::hover_data_json(box_hover_slots(spec, boxes)), kKeys);
}

}  // namespace korv::plot

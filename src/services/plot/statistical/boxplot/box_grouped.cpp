// The grouped variant: for every category one box per series, side by side.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/card_name.hpp"

namespace korv::plot {

void render_box_grouped(std::string& out, const BoxPlotSpec& spec) {
  out.clear();
  std::vector<std::string> categories = spec.labels;
  if (categories.empty()) {
    categories.reserve(spec.series.size());
    for (std::size_t i = 0; i < spec.series.size(); ++i) categories.push_back("G" + text::int_text(static_cast<std::int64_t>(i + 1)));
  }
  if (categories.empty() || spec.series.empty()) {
    render_box_basic(out, spec, spec.notch, spec.show_points, false);
    return;
  }
  const std::size_t c = categories.size(), S = spec.series.size();

  // Each series is cut into c consecutive chunks of k values. Only the
  // chunks that hold values are kept and drawn: without labels every series
  // is a category of its own, and a slot for each category and series would
  // make many short series cost series² in memory and page.
  std::vector<std::vector<BoxStats>> stats(S);
  for (std::size_t s = 0; s < S; ++s) {
    const std::vector<double>& vals = spec.series[s];
    const std::size_t len = vals.size();
    const std::size_t k = len / c + (len % c != 0);
    const std::size_t m = k == 0 ? 0 : len / k + (len % k != 0);  // at most c
    stats[s].reserve(m);
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t a = j * k, b = std::min(a + k, len);
      stats[s].push_back(box_stats(std::span<const double>(vals).subspan(a, b - a)));
    }
  }
  ValueRange range;
  GroupStatsCursor cursor(stats);
  while (auto st = flatten_group_values(cursor)) range.take(*st, spec.notch);
  range.settle();

  PlotFrame f = open_box_page(spec, 202, c);
  const BoxAxis axis = padded_axis(range, f);
  write_value_frame(f, spec.title, spec.gridlines, axis.lo, axis.end());

  const double slot = static_cast<double>(f.plot_width) / static_cast<double>(c);
  const double g = 0.78 * slot;
  const double e = g / static_cast<double>(S);
  const std::int32_t w = text::to_px(0.36 * e);
  const std::int32_t off = -(text::to_px(g) / 2);
  auto name_of = [&](std::size_t s) -> std::string_view {
    return s < spec.series_names.size() ? std::string_view(spec.series_names[s]) : std::string_view();
  };
  const std::size_t name_every = category_label_step(slot, categories);
  std::string card;
  std::string& o = f.out;
  // The series that still have a chunk at category j, in series order.
  std::vector<std::size_t> live(S);
  for (std::size_t s = 0; s < S; ++s) live[s] = s;
  // each box its own hover slot: a slot shared across groups shows one card
  std::uint32_t slot_idx = 0;
  for (std::size_t j = 0; j < c; ++j) {
    const std::int32_t cc = add32(f.left, text::to_px(static_cast<double>(j) * slot + 0.5 * slot));
    const std::int32_t a = add32(cc, off);
    std::erase_if(live, [&](std::size_t s) { return stats[s].size() <= j; });
    const bool named = j % name_every == 0;
    for (std::size_t s : live) {
      const std::int32_t x = add32(a, text::to_px((static_cast<double>(s) + 0.5) * e));
      // a box's card names its series and its group
      card_name(card, name_of(s), categories[j]);
      const std::uint32_t colour = series_colour(spec.palette, s);
      text::put_i(o, "<g data-series=\"", static_cast<std::int64_t>(s));
      o.append("\">");
      write_box_glyph(f, x, w, stats[s][j], colour, spec.fill_opacity, spec.stroke_width, spec.notch,
                      card, slot_idx++, axis);
      write_outlier_points(f, x, stats[s][j].outliers, colour, 2.5, axis);
      o.append("</g>");
    }
    if (named) write_category_label(f, cc, categories[j]);
  }
  write_key_column(o, KeyColumn{add32(f.width, -128), static_cast<double>(f.top), 22.0, static_cast<double>(f.height), 16},
                   S, name_of, [&](std::size_t s) { return series_colour(spec.palette, s); });
  write_x_axis_label(o, spec.x_label, add32(f.left, f.plot_width / 2), add32(f.height, -4));
  write_y_axis_label(o, spec.y_label, 14, f.top, f.plot_height);
  out = close_svg_with_tail(std::move(f), html::hover_data_json(spec.hover_slots), kBoxGlyphKeys);
}

}  // namespace korv::plot

// The basic pie and the single-pie procedure the other one-pie variants share.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"

namespace korv::plot {

// The title of the pie's white page in the dark title colour, under the
// title class, so that a dark page background turns it light.
void write_chart_title(std::string& out, std::int32_t width, std::string_view title) {
  if (title.empty()) return;
  write_title_text(out, title, width / 2, 22);
}

PieItems sorted_pie_items(const PieRenderSpec& spec) {
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  PieItems items;
  items.order = sort_order(n, spec.values, spec.labels, spec.sort_order);
  bool moved = false;
  for (std::size_t k = 0; k < n && !moved; ++k) moved = items.order[k] != k;
  if (!moved) {
    items.labels = std::span<const std::string>(spec.labels).first(n);
    items.values = std::span<const double>(spec.values).first(n);
    return items;
  }
  items.label_copies.reserve(n);
  items.value_copies.reserve(n);
  for (std::size_t i : items.order) {
    items.label_copies.push_back(spec.labels[i]);
    items.value_copies.push_back(spec.values[i]);
  }
  items.labels = items.label_copies;
  items.values = items.value_copies;
  return items;
}

SinglePie basic_single_pie(const PieRenderSpec& spec) {
  SinglePie p;
  p.inner_ratio = spec.inner_ratio;
  p.pattern = spec.pattern;
  p.center_text = spec.center_text;
  p.center_subtext = spec.center_subtext;
  return p;
}

void render_single_pie(std::string& out, const PieRenderSpec& spec, const SinglePie& pie) {
  const PieItems items = sorted_pie_items(spec);
  const std::size_t n = items.values.size();
  if (n == 0) return;
  if (!slice_total(items.values).positive()) {
    report_left_out_slices(items.labels, items.values);
    return;
  }

  // With no pull list of its own the exploded pie pulls its largest slice.
  std::vector<double> auto_pull;
  std::span<const double> pull = spec.pull;
  if (pie.auto_pull && spec.pull.empty()) {
    auto_pull.assign(n, 0.0);
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i)
      if (is_present(items.values[i]) && !(items.values[i] <= items.values[best])) best = i;
    auto_pull[best] = 0.18;
    pull = auto_pull;
  }

  // The estimate is capped; the buffer grows past it when needed.
  out.reserve(out.size() + std::min<std::size_t>(n, 1u << 16) * 380 + 1024);
  write_svg_open(out, spec.width, spec.height);
  write_chart_title(out, spec.width, spec.title);
  const double top = spec.title.empty() ? 0.0 : 30.0;
  SectorSpec s;
  s.pattern = pie.pattern;
  s.center_text = pie.center_text;
  s.center_subtext = pie.center_subtext;
  s.left = 0.0;
  s.top = top;
  s.width = static_cast<double>(spec.width);
  s.height = static_cast<double>(spec.height) - top;
  s.inner_ratio = pie.inner_ratio;
  s.start_angle = pie.start_angle;
  s.sweep = pie.sweep;
  s.side_legend = 1;
  s.labeled = spec.labeled ? 1 : 0;
  draw_pie_sectors(out, spec, items.labels, items.values, pull, s);
  out.append("</svg>");
}

void render_pie_basic(std::string& out, const PieRenderSpec& spec) {
  render_single_pie(out, spec, basic_single_pie(spec));
}

}  // namespace korv::plot

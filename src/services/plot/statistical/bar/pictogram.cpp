// Icon blocks: one square per units_per_icon of an item's value, in columns
// filled bottom up, items side by side; the canvas grows to fit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/diag.hpp"

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

using namespace bar_markup;
using text::to_px;

namespace {

// One rect per icon, and a person counts a few thousand icons, not millions:
// past kChartIcons the unit grows by 1-2-5 steps until the chart fits, so
// every item keeps its share of icons and the page stays a few hundred KB.
constexpr double kChartIcons = 2000;

// The icons values ask for at unit u (a missing or negative value asks none).
double icons_at(const std::vector<double>& values, std::size_t n, double u) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    if (v > 0 && std::isfinite(v)) sum += std::round(v / u);
  }
  return sum;
}

// The largest value above 0 (0 when there is none).
double largest_value(const std::vector<double>& values, std::size_t n) {
  double top = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (values[i] > 0 && std::isfinite(values[i])) top = std::max(top, values[i]);
  return top;
}

// The smallest unit of the steps 1, 2, 5 times a power of ten of `base`
// at which the values need at most kChartIcons icons.
double fitting_unit(const std::vector<double>& values, std::size_t n, double base) {
  const double top = largest_value(values, n);
  // No unit below top / kChartIcons fits: start at the step under it.
  double decade = std::pow(10.0, std::floor(std::log10(std::max(top / base / kChartIcons, 1.0))));
  for (int guard = 0; guard < 4000; ++guard) {
    for (const double step : {1.0, 2.0, 5.0}) {
      const double u = base * decade * step;
      if (!(u < std::numeric_limits<double>::infinity()) || icons_at(values, n, u) <= kChartIcons) return u;
    }
    decade *= 10;
  }
  return std::numeric_limits<double>::max();
}

std::int32_t sat32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void render_pictogram_bar(std::string& out, const BarRenderInput& in) {
  const std::size_t n = std::min(in.labels.size(), in.values.size());
  if (n == 0) return;

  const std::int64_t per = std::max(in.max_icons_per_column, 1);
  const std::int32_t side = std::max(in.icon_size, 8);
  const std::int32_t gap = to_px(side * 0.18);
  const std::int64_t pitch = std::int64_t(side) + gap;
  const std::int64_t grid = std::max<std::int64_t>(pitch * per + gap, 80);
  // An icon stands for one unit or more; a unit below 1, or one that is not
  // a finite number, is drawn as 1, and named.
  const bool unit_ok = in.units_per_icon >= 1.0 && std::isfinite(in.units_per_icon);
  const double asked_unit = unit_ok ? in.units_per_icon : 1.0;
  if (!unit_ok) {
    std::string line = "korvanth: bar pictogram: units_per_icon ";
    if (std::isfinite(in.units_per_icon)) append_compact_number(line, in.units_per_icon);
    else line += "that is not a finite number";
    line += " is drawn as 1: an icon stands for 1 unit or more\n";
    diag::write_line(line);
  }

  struct Item {
    std::string_view label;
    double value;
    std::uint32_t colour;
  };
  std::vector<Item> items;
  std::string other;
  {
    const FoldPlan plan = n > draw_allowance() ? plan_fold(std::span<const double>(in.values).first(n), draw_allowance())
                                               : FoldPlan{};
    const auto colour_of = [&](std::size_t i) {
      return in.color_hex != 0 ? in.color_hex : series_colour(in.palette, i);
    };
    if (!plan.folds()) {
      note_thinned(n, n, "items", kFoldForm);
      items.reserve(n);
      for (std::size_t i = 0; i < n; ++i) items.push_back({in.labels[i], in.values[i], colour_of(i)});
    } else {
      items.reserve(plan.kept.size() + 1);
      for (std::size_t i : plan.kept) items.push_back({in.labels[i], in.values[i], colour_of(i)});
      other = other_label(n - plan.kept.size());
      items.push_back({other, plan.sum, kMergedMarkColour});
      note_thinned(plan.kept.size(), n, "items", kFoldForm);
    }
  }
  const std::size_t m = items.size();
  std::vector<double> values(m);
  for (std::size_t i = 0; i < m; ++i) values[i] = items[i].value;
  const double wanted = icons_at(values, m, asked_unit);
  const double unit = wanted > kChartIcons ? fitting_unit(values, m, asked_unit) : asked_unit;
  std::vector<std::int64_t> icons(m), cols(m);
  std::int64_t col_sum = 0;
  std::int64_t drawn = 0;
  for (std::size_t i = 0; i < m; ++i) {
    // A missing value draws no icon; its label keeps its place.
    const double v = present_or(items[i].value, 0.0);
    const std::int64_t k = to_px(std::round(v / unit));
    drawn += std::max<std::int64_t>(k, 0);
    icons[i] = k;
    cols[i] = std::max<std::int64_t>((k + per - 1) / per, 1);
    col_sum += cols[i];
  }
  // A unit so large that no value reaches half an icon draws empty columns:
  // said, with the largest value, so the unit can be set to fit.
  const double top = largest_value(values, m);
  if (drawn == 0 && top > 0) {
    std::string line = "korvanth: bar pictogram draws no icon: at units_per_icon ";
    append_compact_number(line, unit);
    line += " no value reaches half an icon (the largest is ";
    append_compact_number(line, top);
    line += ")\n";
    diag::write_line(line);
  }
  if (unit != asked_unit) {
    std::string line = "korvanth: bar pictogram draws " + std::to_string(drawn) + " icons of ";
    append_compact_number(line, unit);
    line += " units each: its values ask for ";
    if (wanted >= 1e300) line += "more than 1e300";
    else append_compact_number(line, wanted);
    line += " icons of ";
    append_compact_number(line, asked_unit);
    line += ", and a chart draws at most 2000 (units_per_icon sets the unit)\n";
    diag::write_line(line);
  }
  const std::int64_t needed = (col_sum + std::int64_t(m - 1) + 1) * pitch + 120;
  const std::int32_t W = std::max(in.width, sat32(needed));
  const std::int32_t H = std::max(in.height, sat32(grid + 120));

  // About 80 bytes an icon, past each item's group, value and label.
  const std::size_t svg = reserve_size(18096 + 8 * text_bytes(in.labels, m), 800, m) +
                          reserve_size(0, 120, static_cast<std::size_t>(drawn));
  const std::uint64_t id = next_chart_id();
  out = open_bar_page(in.title, id, svg, 2);
  write_svg_open_plot_area(out, W, H, 60, 60, add32(W, -120), add32(H, -120));
  write_svg_title(out, in.title, add32(60, add32(W, -120) / 2), 26);

  // A grown unit is named on the chart too, or its icons would read as the asked unit.
  if (!in.unit_description.empty() || unit != asked_unit) {
    constexpr const char* kCaption =
        "<text x=\"50\" y=\"48\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">Each icon = ";
    // Two decimals saturate past 2^64 / 100: a unit grown that far is written short.
    if (unit < 1e15) {
      put_f2(out, kCaption, unit);
    } else {
      out.append(kCaption);
      append_compact_number(out, unit);
    }
    if (!in.unit_description.empty()) {
      out.push_back(' ');
      text::push_xml_escaped(out, in.unit_description);
    }
    out.append("</text>");
  }

  const std::int64_t base_y = 60 + grid - gap - 2 * (side / 2);
  std::int64_t X = 60 + pitch / 2;
  for (std::size_t i = 0; i < m; ++i) {
    const std::uint32_t colour = items[i].colour;
    const std::string_view label = items[i].label;
    // A missing value has no mark at all (a zero still has its group, the
    // hover target of its value); its slot and label stay.
    const bool present = is_present(items[i].value);
    // The item's label and colour are written once, on a group that the
    // page script finds first for the item's data-idx; each icon keeps the
    // data-idx that ties its tooltip to the group.
    if (present) {
      put_i(out, "<g data-idx=\"", static_cast<std::int64_t>(i));
      out.push_back('"');
      append_card_label(out, label, {});
      put_v(out, " data-v=\"", items[i].value);
      out.append("\" data-group=\"");
      text::push_xml_escaped(out, label);
      put_hex(out, "\" fill=\"", colour);
      out.append("\">");
      // An item of no icon (a negative count, a value under half an icon)
      // keeps its one column as what its card is hovered on: an empty
      // group has nothing under the pointer. (No data-idx: it is no icon.)
      if (icons[i] <= 0) {
        put_i(out, "<rect x=\"", sat32(X));
        put_i(out, "\" y=\"", 60);
        put_i(out, "\" width=\"", side);
        put_i(out, "\" height=\"", sat32(grid));
        out.append("\" fill=\"transparent\"/>");
      }
      std::int64_t drawn = 0;
      for (std::int64_t j = 0; j < cols[i] && drawn < icons[i]; ++j) {
        const std::int64_t count = std::min(icons[i] - drawn, per);
        const std::int32_t x = sat32(X + j * pitch);
        for (std::int64_t h = 0; h < count; ++h) {
          put_i(out, "<rect data-idx=\"", static_cast<std::int64_t>(i));
          put_i(out, "\" x=\"", x);
          put_i(out, "\" y=\"", sat32(base_y - h * pitch));
          put_i(out, "\" width=\"", side);
          put_i(out, "\" height=\"", side);
          out.append("\" rx=\"3\"/>");
        }
        drawn += count;
      }
      out.append("</g>");
    }
    const std::int32_t c = sat32(X + (cols[i] * pitch) / 2);
    if (in.show_values && present) {
      put_i(out, "<text x=\"", c);
      out.append("\" y=\"56\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" "
                 "font-weight=\"700\" fill=\"#1f2937\">");
      text::append_label(out, items[i].value);
      out.append("</text>");
    }
    put_i(out, "<text x=\"", c);
    put_i(out, "\" y=\"", sat32(grid + 78));
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    // within its item's columns and the gap beside them, and the page: a
    // name cut keeps whole in its title (and on its icons' card)
    const double slot = static_cast<double>((cols[i] + 1) * pitch) - kNameGap;
    append_row_name(out, label, 10.0, std::min(slot, anchored_room(c, TickAnchor::middle, W, 2.0)));
    out.append("</text>");
    X += (cols[i] + 1) * pitch;
  }

  out.append("</svg>");
  html::write_page_tail(out, id, "[]");
}

}  // namespace korv::plot

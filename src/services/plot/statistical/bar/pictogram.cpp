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
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

using namespace bar_markup;
using text::to_px;

namespace {

// One rect per icon: an item never draws more than kIconCap, and the whole
// chart never more than kChartIconCap (about 24 MB of page), so huge values or
// many items cannot make the page grow without bound. Items take their icons
// in order until the chart's budget is spent; below it nothing changes.
constexpr std::int64_t kIconCap = 100000;
constexpr std::int64_t kChartIconCap = 200000;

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
  const double unit = in.units_per_icon >= 1.0 ? in.units_per_icon : 1.0;

  std::vector<std::int64_t> icons(n), cols(n);
  std::int64_t col_sum = 0;
  std::int64_t budget = kChartIconCap;
  double asked = 0;  // the icons the values ask for, past what a count holds
  std::int64_t drawn = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A missing value draws no icon; its label keeps its place.
    const double v = present_or(in.values[i], 0.0);
    const double want = std::round(v / unit);
    const std::int64_t k = std::min({std::int64_t{to_px(want)}, kIconCap, budget});
    if (k > 0) budget -= k;
    if (want > 0) asked = std::min(asked + want, 1e300);
    drawn += std::max<std::int64_t>(k, 0);
    icons[i] = k;
    cols[i] = std::max<std::int64_t>((k + per - 1) / per, 1);
    col_sum += cols[i];
  }
  if (static_cast<double>(drawn) < asked) {
    std::string line = "korvanth: bar pictogram draws " + std::to_string(drawn) + " of ";
    if (asked >= 1e300) line += "more than 1e300";
    else append_compact_number(line, asked);
    line += " icons (at most " + std::to_string(kIconCap) + " an item and " + std::to_string(kChartIconCap) +
            " a chart; a larger units_per_icon draws every value)\n";
    diag::write_line(line);
  }
  const std::int64_t needed = (col_sum + std::int64_t(n - 1) + 1) * pitch + 120;
  const std::int32_t W = std::max(in.width, sat32(needed));
  const std::int32_t H = std::max(in.height, sat32(grid + 120));

  // About 80 bytes an icon, past each item's group, value and label.
  const std::size_t svg = reserve_size(18096 + 8 * text_bytes(in.labels, n), 800, n) +
                          reserve_size(0, 120, static_cast<std::size_t>(drawn));
  const std::uint64_t id = next_chart_id();
  out = open_bar_page(in.title, id, svg, 2);
  write_svg_open_plot_area(out, W, H, 60, 60, add32(W, -120), add32(H, -120));
  write_svg_title(out, in.title, add32(60, add32(W, -120) / 2), 26);

  if (!in.unit_description.empty()) {
    put_f2(out, "<text x=\"50\" y=\"48\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">Each icon = ",
           unit);
    out.push_back(' ');
    text::push_xml_escaped(out, in.unit_description);
    out.append("</text>");
  }

  const std::int64_t base_y = 60 + grid - gap - 2 * (side / 2);
  std::int64_t X = 60 + pitch / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t colour = in.color_hex != 0 ? in.color_hex : series_colour(in.palette, i);
    // A missing value has no mark at all (a zero still has its group, the
    // hover target of its value); its slot and label stay.
    const bool present = is_present(in.values[i]);
    // The item's label and colour are written once, on a group that the
    // page script finds first for the item's data-idx; each icon keeps the
    // data-idx that ties its tooltip to the group.
    if (present) {
      put_i(out, "<g data-idx=\"", static_cast<std::int64_t>(i));
      out.append("\" data-lbl=\"");
      text::push_xml_escaped(out, in.labels[i]);
      out.append("\" data-group=\"");
      text::push_xml_escaped(out, in.labels[i]);
      put_hex(out, "\" fill=\"", colour);
      out.append("\">");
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
      text::append_two_decimals(out, in.values[i]);
      out.append("</text>");
    }
    put_i(out, "<text x=\"", c);
    put_i(out, "\" y=\"", sat32(grid + 78));
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    text::push_xml_escaped(out, in.labels[i]);
    out.append("</text>");
    X += (cols[i] + 1) * pitch;
  }

  out.append("</svg>");
  html::write_page_tail(out, id, "[]");
}

}  // namespace korv::plot

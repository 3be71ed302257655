// The waffle pie: 10 × 10 squares handed out by the largest-remainder rule.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"

namespace korv::plot {

using text::append_two_decimals;
using text::put_f2;
using text::put_v;

namespace {

std::uint64_t floor_u64(double v) noexcept {
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

double positive_sum(std::span<const double> values) noexcept {
  double p = 0.0;
  for (double v : values)
    if (is_present(v) && v > 0.0) p += v;
  return p;
}

}  // namespace

void render_pie_waffle(std::string& out, const PieRenderSpec& spec) {
  const PieItems items = sorted_pie_items(spec);
  const std::size_t n = items.values.size();
  if (n == 0) return;
  // Shares are taken over the positive values only: with a negative value
  // the signed total would hand out more than 100 squares and the last
  // categories would lose theirs.
  report_left_out_slices(items.labels, items.values);
  const double P = positive_sum(items.values);
  if (!(P > 0.0)) return;

  std::vector<std::uint64_t> count(n);
  std::vector<double> frac(n);
  std::uint64_t C = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A missing value gets no square.
    const double s = is_present(items.values[i]) ? std::max(items.values[i], 0.0) / P * 100.0 : 0.0;
    count[i] = floor_u64(s);
    frac[i] = s - std::floor(s);
    C = (C > std::numeric_limits<std::uint64_t>::max() - count[i]) ? std::numeric_limits<std::uint64_t>::max()
                                                                    : C + count[i];
  }
  if (C <= 99) {
    std::vector<std::size_t> by_frac(n);
    std::iota(by_frac.begin(), by_frac.end(), std::size_t{0});
    std::stable_sort(by_frac.begin(), by_frac.end(), [&](std::size_t a, std::size_t b) { return frac[a] > frac[b]; });
    const std::size_t extra = std::min<std::size_t>(n, static_cast<std::size_t>(100 - C));
    for (std::size_t k = 0, given = 0; k < n && given < extra; ++k)
      if (is_present(items.values[by_frac[k]])) {
        ++count[by_frac[k]];
        ++given;
      }
  }
  std::array<std::size_t, 100> cells{};
  std::size_t filled = 0;
  for (std::size_t i = 0; i < n && filled < 100; ++i)
    for (std::uint64_t c = 0; c < count[i] && filled < 100; ++c) cells[filled++] = i;
  std::size_t last = n - 1;
  while (last > 0 && is_missing(items.values[last])) --last;
  while (filled < 100) cells[filled++] = last;

  out.reserve(out.size() + 19024 + std::min<std::size_t>(n, 1u << 20) * 120);
  write_svg_open(out, spec.width, spec.height);
  write_chart_title(out, spec.width, spec.title);
  const double top = spec.title.empty() ? 8.0 : 40.0;
  const double cell = std::min((static_cast<double>(spec.width) - 190.0 - 24.0) / 10.0,
                               (static_cast<double>(spec.height) - top - 16.0) / 10.0);
  const double gap = std::max(0.12 * cell, 1.0);
  // A chart too small for its squares draws them with no size rather than a
  // negative one, which is no valid SVG.
  const double side = std::max(cell - gap, 0.0);

  // A slice left out (missing or negative) shows no share, as on the pie.
  std::vector<std::string> pct(n);
  for (std::size_t i = 0; i < n; ++i)
    if (is_present(items.values[i]) && items.values[i] >= 0.0) append_two_decimals(pct[i], items.values[i] / P * 100.0);

  std::string side_text;
  append_two_decimals(side_text, side);
  for (std::size_t r = 0; r < 10; ++r) {
    for (std::size_t k = 0; k < 10; ++k) {
      const std::size_t i = cells[10 * r + k];
      text::put_i(out, "<rect data-idx=\"", static_cast<std::int64_t>(i));
      out.append("\" data-lbl=\"");
      text::push_xml_escaped(out, items.labels[i]);
      put_v(out, "\" data-v=\"", items.values[i]);
      out.append("\" data-kv-pct=\"").append(pct[i]);
      put_f2(out, "%\" x=\"", 16.0 + static_cast<double>(k) * cell);
      put_f2(out, "\" y=\"", top + static_cast<double>(r) * cell);
      out.append("\" width=\"").append(side_text).append("\" height=\"").append(side_text);
      text::put_hex(out, "\" rx=\"2\" fill=\"", series_colour(spec.palette, i));
      out.append("\"/>");
    }
  }

  const double lx = 10.0 * cell + 16.0 + 24.0;
  const double tx = lx + 18.0;
  // the key runs down to the page's foot and ends there with "+N more"
  const std::size_t keys = legend_rows_fit(n, top + 4.0, 22.0, static_cast<double>(spec.height) - 4.0);
  std::string share;
  for (std::size_t i = 0; i < keys; ++i) {
    const double ly = top + 4.0 + 22.0 * static_cast<double>(i);
    put_f2(out, "<rect x=\"", lx);
    put_f2(out, "\" y=\"", ly);
    text::put_hex(out, "\" width=\"12\" height=\"12\" rx=\"2\" fill=\"", series_colour(spec.palette, i));
    put_f2(out, "\"/><text x=\"", tx);
    put_f2(out, "\" y=\"", ly + 10.0);
    out.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"").append(ink_on_page("#1f2937")).append("\">");
    // a cut name is whole in its title: a key row is its category's only name
    share.clear();
    if (!pct[i].empty()) share.append(" (").append(pct[i]).append("%)");
    push_titled_name(out, items.labels[i], 16, share);
    out.append("</text>");
  }
  write_legend_more(out, n - keys, text::to_px(lx), text::to_px(top + 14.0 + 22.0 * static_cast<double>(keys)),
                    ink_on_page("#1f2937"), 11.0);
  // A category of no square and no row of the key is named nowhere: said.
  std::vector<char> has_cell(n, 0);
  for (const std::size_t i : cells) has_cell[i] = 1;
  std::size_t unnamed = 0;
  for (std::size_t i = keys; i < n; ++i) unnamed += has_cell[i] ? 0 : 1;
  say_small_marks("pie waffle", unnamed, n, "categories",
                  "hold less than one square of the hundred and are left out, past the key's last row");
  out.append("</svg>");
}

}  // namespace korv::plot

// A grid of small pies, one per series, with one shared legend row.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"

namespace korv::plot {

using text::put_i;

// Builds one shared name list, then makes two passes over the series: the first finds the largest
// total, the second fills a fresh SectorSpec per cell and hands it to draw_pie_sectors. Merged
// thin slices add up in spec.merged across all the pies.
void render_pie_grid(std::string& out, const PieRenderSpec& spec, bool proportional) {
  // Past this return S is at least 1, so the automatic column count below cannot be 0 and the
  // division by it is sound.
  if (spec.series.empty()) {
    render_pie_basic(out, spec);
    return;
  }
  const std::size_t S = spec.series.size();
  std::size_t longest = 0;
  for (const auto& s : spec.series) longest = std::max(longest, s.size());
  std::vector<std::string> generated;
  if (spec.labels.empty()) {
    generated.reserve(longest);
    for (std::size_t j = 0; j < longest; ++j) generated.push_back("S" + std::to_string(j + 1));
  }
  const std::span<const std::string> names = spec.labels.empty() ? std::span<const std::string>(generated)
                                                                  : std::span<const std::string>(spec.labels);
  // Values beyond the m-th have no name and are not drawn.
  const std::size_t m = names.size();
  // Every pie writes every slice's name into its tooltip: long names are cut
  // once here, so that a few names over thousands of pies stay a small page.
  std::vector<std::string> cut_names;
  std::span<const std::string> tip_names = names;
  if (std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.size() > kTipTextCut; })) {
    cut_names.reserve(m);
    for (const std::string& n : names) cut_names.emplace_back(cut_name(n, kTipTextCut));
    // This is a view into cut_names, which must stay alive and unchanged until the last pie is
    // drawn. The legend reads the uncut names.
    tip_names = cut_names;
    std::size_t left_out = 0;
    // A cut name counts once for every series long enough to use it, since each such pie repeats
    // it.
    for (const auto& series : spec.series)
      for (std::size_t j = 0; j < std::min(series.size(), m); ++j)
        left_out = sat_add(left_out, names[j].size() - cut_names[j].size());
    report_tip_cut("pie chart's", left_out);
  }

  std::uint64_t cols = spec.subplot_cols;
  // Four series give 2 columns and 2 rows; five give 3 columns and, rounded up, 2 rows.
  if (cols == 0) cols = S <= 2 ? S : (S <= 4 ? 2 : 3);
  // Rounded up without S + cols - 1, which wraps for a huge column count.
  const std::uint64_t rows = S / cols + (S % cols != 0 ? 1 : 0);

  const std::int32_t W = std::max(spec.width, 420), H = std::max(spec.height, 320);
  // The estimate grows with the input; the buffer grows past it when needed.
  const std::uint64_t estimate = static_cast<std::uint64_t>(S) * std::min<std::uint64_t>(m, 1u << 16) * 380u;
  out.reserve(out.size() + static_cast<std::size_t>(std::min<std::uint64_t>(estimate, 1u << 24)) + 2048);
  write_svg_open(out, W, H);
  write_chart_title(out, W, spec.title);

  const double top = spec.title.empty() ? 8.0 : 30.0;
  const double cell_w = (static_cast<double>(W) - 20.0) / static_cast<double>(cols);
  // The 30 and 10 keep the bottom free for the legend. With H = 320, a title and 2 rows, a cell is
  // (320 - 30 - 30 - 10) / 2 = 125 high, so the grid ends at 280 and the legend squares start at
  // 299.
  const double cell_h = (static_cast<double>(H) - top - 30.0 - 10.0) / static_cast<double>(rows);

  // (sums of values near 1e308 are kept in units that cannot overflow)
  ScaledSum t_max{1e-9, 0};
  std::vector<ScaledSum> totals(S);
  for (std::size_t s = 0; s < S; ++s) {
    totals[s] = scaled_sum(spec.series[s], [](double v) { return std::isfinite(v) && v > 0.0; });
    // The tiny positive start value keeps the ratio's divisor above zero even when no series has a
    // positive value.
    if (totals[s].ratio(t_max) > 1.0) t_max = totals[s];
  }

  for (std::size_t s = 0; s < S; ++s) {
    const std::uint64_t col = s % cols, row = s / cols;
    const std::size_t k = std::min(spec.series[s].size(), m);
    SectorSpec g;
    const std::string_view caption =
        s < spec.subplot_titles.size() ? std::string_view(spec.subplot_titles[s]) : std::string_view();
    g.caption = caption;
    g.show_caption = caption.empty() ? 0 : 1;
    g.left = 10.0 + static_cast<double>(col) * cell_w;
    g.top = top + static_cast<double>(row) * cell_h;
    g.width = cell_w;
    g.height = cell_h;
    g.inner_ratio = spec.inner_ratio;
    // The square root makes area, not radius, follow the total: a quarter of the largest total
    // gives scale 0.5. Ratios under 0.0225 stay at 0.15.
    g.radius_scale = proportional ? std::max(std::sqrt(totals[s].ratio(t_max)), 0.15) : 1.0;
    draw_pie_sectors(out, spec, tip_names.first(k), std::span<const double>(spec.series[s]).first(k), {}, g);
  }

  const std::int32_t y = H - 15;
  std::int64_t x = 12;
  for (std::size_t j = 0; j < m; ++j) {
    const std::string name = marked_name(names[j], 18);
    // Width is reckoned from bytes, 6 per byte plus 36 for the square and gaps. With W = 420 and
    // names S1 to S9, each takes 48, so eight fit and the ninth would end at 444, past 408. The
    // first name that doesn't fit ends the row, even if a later one is shorter.
    const std::int64_t end = x + 6 * static_cast<std::int64_t>(name.size()) + 36;
    if (end > W - 12) break;
    put_i(out, "<g data-legend=\"1\" style=\"display:none\" data-series=\"", static_cast<std::int64_t>(j));
    put_i(out, "\"><rect x=\"", x);
    put_i(out, "\" y=\"", y - 6);
    text::put_hex(out, "\" width=\"12\" height=\"12\" rx=\"3\" fill=\"", series_colour(spec.palette, j));
    put_i(out, "\"/><text x=\"", x + 16);
    put_i(out, "\" y=\"", y + 4);
    out.append("\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#cbd5e1\">");
    text::push_xml_escaped(out, name);
    out.append("</text></g>");
    x = end;
  }
  out.append("</svg>");
}

void render_pie_grid(std::string& out, const PieRenderSpec& spec) { render_pie_grid(out, spec, spec.proportional); }

}  // namespace korv::plot

// The scatter-matrix grid and the writers of its frame, diagonal and labels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/splom/splom_record.hpp"

namespace korv::plot {

using text::put_f2;

// Gathers the chosen axes into columns of equal length m, then derives each column's padded range
// and the panel size. Gives nothing for fewer than two axes or when no row is long enough.
std::optional<SplomLayout> build_splom_layout(std::span<const std::size_t> at,
                                              std::span<const std::vector<double>> rows, std::int32_t width,
                                              std::int32_t height) {
  const std::size_t n = at.size();
  if (n < 2 || rows.empty()) return std::nullopt;
  SplomLayout l;
  l.n = n;
  l.columns.assign(n, {});
  for (const auto& row : rows) {
    // Testing the last index alone is enough only while at is ascending. For axes 0, 2 and 5 a row
    // of five values is dropped whole, which keeps entry r of every column from the same row.
    if (row.size() <= at.back()) continue;
    for (std::size_t k = 0; k < n; ++k) l.columns[k].push_back(row[at[k]]);
    ++l.m;
  }
  if (l.m == 0) return std::nullopt;
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (const auto& col : l.columns) {
    double lo = inf, hi = -inf;
    for (double v : col) {
      // Missing values stay in the column to keep the rows aligned, but do not shape its range.
      if (is_missing(v)) continue;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    // (a share of the column's own span, a constant column's size; the ends
    // kept in the double range)
    const double margin = axis_pad(lo, hi, 0.08);
    l.minimum.push_back(saturated_add(lo, -margin));
    l.maximum.push_back(saturated_add(hi, margin));
  }
  // The floor of 1 keeps panels wider than zero on a tiny chart. A width of 700 with four axes
  // gives (700 - 46 - 12) / 4 = 160.5.
  l.panel_width = std::max((static_cast<double>(width) - 46) - 12, 1.0) / static_cast<double>(n);
  l.panel_height = std::max((static_cast<double>(height) - 46) - 12, 1.0) / static_cast<double>(n);
  return l;
}

// Tries the full axis count and drops one axis at a time until the estimated page fits the budget,
// never going below two.
std::size_t splom_drawn_axes(std::size_t axis_count, std::span<const std::vector<double>> rows,
                             std::size_t request_bytes) {
  // A panel's frame or diagonal, and one point, at their longest.
  constexpr std::size_t kPanelBytes = 400, kPointBytes = 90, kFirstDrawPast = 4;
  if (axis_count <= 2) return axis_count;
  // with_at_least[k]: rows long enough for a grid of k axes.
  std::vector<std::size_t> with_at_least(axis_count + 2, 0);
  for (const auto& row : rows) ++with_at_least[std::min(row.size(), axis_count)];
  // Turns counts by length into running totals from the long end: for three axes and rows of 2, 3
  // and 5 values, two rows serve three axes and three rows serve two.
  for (std::size_t k = axis_count; k-- > 0;) with_at_least[k] += with_at_least[k + 1];
  const std::size_t budget = sat_mul(page_budget(request_bytes), kFirstDrawPast);
  std::size_t k = axis_count;
  for (; k > 2; --k) {
    const std::size_t panels = sat_mul(k, k);
    // Points fall in the panels off the diagonal. Four axes and 1000 rows make 12000 points and 16
    // panels, or 1086400 bytes. The row count is looked up for each k because fewer axes admit
    // shorter rows.
    const std::size_t points = sat_mul(sat_mul(k, k - 1), with_at_least[k]);
    if (sat_add(sat_mul(panels, kPanelBytes), sat_mul(points, kPointBytes)) <= budget) break;
  }
  return k;
}

// Axis j gives the horizontal place and axis i the vertical one.
void splom_point_px(const SplomLayout& l, std::size_t i, std::size_t j, double x, double y, double& px, double& py) {
  // (a padded span is never 0; past the largest double through halves)
  const auto part = [&](double v, std::size_t k) {
    const double lo = l.minimum[k], hi = l.maximum[k], s = hi - lo;
    return std::isfinite(s) ? (v - lo) / s : span_part(v, lo, hi);
  };
  px = (l.left + static_cast<double>(j) * l.panel_width) + part(x, j) * l.panel_width;
  // Measured up from the panel's lower edge, since SVG heights grow downwards and larger values
  // belong higher.
  py = (l.top + static_cast<double>(i) * l.panel_height + l.panel_height) - part(y, i) * l.panel_height;
}

void write_splom_open(std::string& out, std::string_view title, std::int32_t width, std::int32_t height) {
  write_svg_open(out, width, height);
  if (title.empty()) return;
  write_title_text(out, title, width / 2, 22);
}

namespace {
// Characters that fit once 8 px are set aside, at least one: a panel of 160.5 at 6.5 px each holds
// 23. The cap comes before the cast because converting a double too large for the integer type is
// undefined.
std::size_t fit_limit(double panel_width, double per_char) {
  const double v = std::max(1.0, (panel_width - 8) / per_char);
  return v >= 1e9 ? static_cast<std::size_t>(1e9) : static_cast<std::size_t>(v);
}
}  // namespace

void write_splom_diagonal(std::string& out, const SplomLayout& l, std::size_t i, std::string_view name) {
  const double x0 = static_cast<double>(i) * l.panel_width + l.left;
  const double y0 = static_cast<double>(i) * l.panel_height + l.top;
  put_f2(out, "<rect x=\"", x0);
  put_f2(out, "\" y=\"", y0);
  put_f2(out, "\" width=\"", l.panel_width);
  put_f2(out, "\" height=\"", l.panel_height);
  const std::size_t limit = fit_limit(l.panel_width, 6.5);
  // Both branches stop short of the last angle bracket, which the text element's opening below
  // supplies.
  if (name.size() > limit) {
    // the panel's title holds the name its text cuts
    out.append("\" fill=\"#f1f5f9\"><title>");
    text::push_xml_escaped(out, name);
    out.append("</title></rect");
  } else {
    out.append("\" fill=\"#f1f5f9\"/");
  }
  put_f2(out, "><text x=\"", l.panel_width * 0.5 + x0);
  put_f2(out, "\" y=\"", l.panel_height * 0.5 + y0 + 4);
  // The text ignores the pointer so that hovering over it reaches the rect, whose title shows the
  // full name.
  out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"600\" "
             "fill=\"#334155\" pointer-events=\"none\">");
  push_marked_name(out, name, limit);
  out.append("</text>");
}

void write_splom_cell_frame(std::string& out, const SplomLayout& l, std::size_t i, std::size_t j) {
  put_f2(out, "<rect x=\"", static_cast<double>(j) * l.panel_width + l.left);
  put_f2(out, "\" y=\"", static_cast<double>(i) * l.panel_height + l.top);
  put_f2(out, "\" width=\"", l.panel_width);
  put_f2(out, "\" height=\"", l.panel_height);
  out.append("\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.6\"/>");
}

// Names must be in axis order, as the k-th is centred over panel column k.
void write_splom_edge_labels(std::string& out, const SplomLayout& l, std::span<const std::string> names) {
  const std::size_t limit = fit_limit(l.panel_width, 6);
  for (std::size_t k = 0; k < names.size(); ++k) {
    put_f2(out, "<text x=\"", static_cast<double>(k) * l.panel_width + l.left + l.panel_width * 0.5);
    put_f2(out, "\" y=\"", l.top - 8);
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#64748b\">");
    push_marked_name(out, names[k], limit);
    out.append("</text>");
  }
}

}  // namespace korv::plot

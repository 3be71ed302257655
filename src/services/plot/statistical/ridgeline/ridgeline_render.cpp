// The ridgeline page: frame, one density ridge per category stacked in
// rows, the variant's extras, legend and axis titles.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/ridgeline/ridgeline_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {

struct Point {
  double x, y;
};

// Written before the ridges, so the axis line, gridlines and tick texts lie beneath them.
void write_ridge_frame(std::string& o, const RidgelineSpec& spec, const RidgeLayout& L) {
  write_svg_open(o, spec.width, spec.height);
  write_svg_title(o, spec.title, spec.width / 2, spec.title.empty() ? 0 : 24);
  const std::int32_t right = add32(L.left, L.plot_width);
  put_i(o, "<line x1=\"", L.left);
  put_i(o, "\" y1=\"", L.axis_y);
  put_i(o, "\" x2=\"", right);
  put_i(o, "\" y2=\"", L.axis_y);
  o.append("\" stroke=\"#6b7280\" stroke-width=\"1\" class=\"zk-ax-x\"/>");
  // All seven ticks are collected before the first is written, because AxisTickTexts takes the
  // whole set at once.
  double values[7], xs[7];
  for (int i = 0; i <= 6; ++i) {
    const double t = static_cast<double>(i) / 6.0;
    values[i] = L.at(t);
    xs[i] = add32(L.left, text::to_px(t * static_cast<double>(L.plot_width)));
  }
  // The span can be infinite for values near the ends of the double range; the cap keeps the tick
  // step finite.
  const AxisTickTexts ticks(values, xs, TickAnchor::middle, TickForm::two_decimals,
                            std::min(L.span, kLargestValue) / 6.0, 10.0);
  for (int i = 0; i <= 6; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const std::int32_t x = static_cast<std::int32_t>(xs[i]);
    put_i(o, "<line x1=\"", x);
    put_i(o, "\" y1=\"", L.top);
    put_i(o, "\" x2=\"", x);
    put_i(o, "\" y2=\"", L.axis_y);
    o.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.5\" class=\"zk-gl\"");
    // A gridline that is switched off is still written, only hidden, so its element stays in the
    // page.
    if (!spec.gridlines) o.append(" style=\"display:none\"");
    o.append("/>");
    write_tick_text(o, x, add32(L.axis_y, 14), ticks, k, kXTickPaint);
  }
}

// Left open: the caller adds the fill attributes and "/>".
void write_ridge_area_path(std::string& o, std::span<const Point> pts, double base) {
  // The path starts and ends on the baseline, so closing it runs along the row's foot. pts must
  // hold at least one point, as front and back are read unchecked.
  put_f2(o, "<path d=\"M", pts.front().x);
  put_f2(o, ",", base);
  for (const Point& p : pts) {
    put_f2(o, " L", p.x);
    put_f2(o, ",", p.y);
  }
  put_f2(o, " L", pts.back().x);
  put_f2(o, ",", base);
  o.append(" Z\"");
}

// Strokes the density curve alone; unlike the area path it has no edge along the baseline.
void write_ridge_polyline(std::string& o, std::span<const Point> pts, std::uint32_t colour, double width) {
  o.append("<polyline points=\"");
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i) o.push_back(' ');
    text::append_two_decimals(o, pts[i].x);
    put_f2(o, ",", pts[i].y);
  }
  put_hex(o, "\" fill=\"none\" stroke=\"", colour);
  put_f2(o, "\" stroke-width=\"", width);
  o.append("\" stroke-linejoin=\"round\"/>");
}

// Names are cut to this many bytes.
constexpr std::size_t kRidgeNameLimit = 14;

// The baseline is drawn for a row even when its name is left out.
void write_ridge_label(std::string& o, const RidgeLayout& L, double base, std::string_view name, bool shown) {
  put_i(o, "<line x1=\"", add32(L.left, -4));
  L.rows.put(o, "\" y1=\"", base);
  put_i(o, "\" x2=\"", add32(L.left, L.plot_width));
  L.rows.put(o, "\" y2=\"", base);
  o.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.6\"/>");
  if (!shown) return;
  put_i(o, "<text x=\"", add32(L.left, -8));
  // Lifts the name about half a row above the baseline, then 4 px down again, because y places the
  // foot of the text and not its middle.
  L.rows.put(o, "\" y=\"", base - L.rows.at(L.rows.size / 2.0) + 4.0);
  o.append("\" text-anchor=\"end\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"11\" "
           "font-weight=\"600\" fill=\"#374151\">");
  push_marked_name(o, name, kRidgeNameLimit);
  o.append("</text>");
}

// The five viridis stops, interpolated over the category index.
std::uint32_t ramp_colour(std::size_t c, std::size_t n) {
  static constexpr std::array<std::uint32_t, 5> kStops{0x440154, 0x3b528b, 0x21918c, 0x5ec962, 0xfde725};
  // Spreads the rows over the four gaps between stops: row 1 of 4 gives t = 1.33, a third of the
  // way from stop 1 to stop 2. The divisor is at least 1, so a single row takes the first stop.
  const double t = std::min(static_cast<double>(c) / static_cast<double>(std::max<std::size_t>(n - 1, 1)), 1.0) * 4.0;
  const std::size_t k = static_cast<std::size_t>(std::floor(t));
  // For the last row t is 4 and both limits land on stop 4, so neither index runs past the table.
  const std::uint32_t a = kStops[std::min<std::size_t>(k, 4)], b = kStops[std::min<std::size_t>(k, 3) + 1];
  const double f = std::clamp(t - static_cast<double>(std::min<std::size_t>(k, 4)), 0.0, 1.0);
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const double ca = static_cast<double>((a >> shift) & 0xff), cb = static_cast<double>((b >> shift) & 0xff);
    out |= static_cast<std::uint32_t>(std::round(ca + (cb - ca) * f)) << shift;
  }
  return out;
}

// Density of ridge D at value q, linear between grid points.
double density_at(std::span<const double> d, const RidgeLayout& L, double q) {
  if (d.empty()) return 0.0;
  if (q <= L.lo) return d.front();
  if (q >= L.hi) return d.back();
  // t is a fractional grid index: with 60 points, lo 0 and a span of 118, q = 3 gives 1.5, halfway
  // between d[1] and d[2]. An infinite span would make the quotient useless, so L.part takes over
  // there.
  const double t = std::isfinite(L.span) ? static_cast<double>(d.size() - 1) * (q - L.lo) / L.span
                                         : static_cast<double>(d.size() - 1) * L.part(q);
  const std::size_t i = static_cast<std::size_t>(std::floor(t));
  const std::size_t j = std::min(i + 1, d.size() - 1);
  const double w = t - static_cast<double>(i);
  return (1.0 - w) * d[std::min(i, d.size() - 1)] + w * d[j];
}

}  // namespace

// Lays out the rows, opens the page, writes one group per ridge in painting order, then adds the
// key and axis titles. The result is empty when the layout finds no finite paired value.
std::string render_ridgeline(const RidgelineSpec& spec) {
  const bool spaced = spec.variant == RIDGE_SPACED;
  const std::optional<RidgeLayout> layout = build_ridge_layout(spec, spaced);
  if (!layout) return {};
  const RidgeLayout& L = *layout;
  const std::size_t n = L.names.size(), m = L.grid.size();
  const std::uint8_t v = spec.variant;
  // A ridge writes under 22 bytes a grid point in each of its outlines (area,
  // white underlay, line), under 1.5 KB of group, marker lines, label and
  // legend entry besides its name, and a rug its ticks.
  const std::size_t outlines = v == RIDGE_LINES ? 1 : v == RIDGE_HEATMAP || v == RIDGE_SPACED ? 2 : 3;
  // This is only a size to reserve; text that outgrows it is still appended.
  std::size_t svg_bytes = capped_reserve(4096 + 6 * spec.title.size() + 2 * text_bytes(L.names) +
                                             6 * (spec.x_label.size() + spec.y_label.size()),
                                         1536 + 22 * outlines * m, n);
  if (v == RIDGE_RUG)
    for (const std::vector<double>& vals : L.values)
      svg_bytes = sat_add(svg_bytes, 128 * std::min<std::size_t>(vals.size(), 200));
  // Pooled rows no longer line up with the request's hover slots, so the layout's own list is used
  // whenever it has one.
  PlotFrame f = open_svg_in_page(spec.title, svg_bytes, html::hover_data_json(L.hover ? *L.hover : spec.hover));
  std::string& o = f.out;
  write_ridge_frame(o, spec, L);

  // An opaque white copy of the area goes under the translucent fill in these variants. Without
  // it, ridges painted earlier would show through where rows overlap.
  const bool underlay = v == RIDGE_BASIC || v == RIDGE_QUARTILES || v == RIDGE_MEAN || v == RIDGE_RUG;
  const double alpha = static_cast<double>(spec.fill_alpha) / 255.0;
  // An alpha of 56 gives 0.22 as it stands and 0.35 for the spaced variant.
  const double opacity = v == RIDGE_SPACED ? std::clamp(alpha * 1.6, 0.1, 0.85)
                         : v == RIDGE_HEATMAP ? 0.85 : std::clamp(alpha, 0.05, 1.0);
  const double stroke = v == RIDGE_LINES ? 2.4 : v == RIDGE_HEATMAP ? 1.4 : v == RIDGE_SPACED ? 1.8 : 2.0;
  const double pw = static_cast<double>(L.plot_width);
  auto X = [&](double x) { return static_cast<double>(L.left) + L.part(x) * pw; };
  std::vector<Point> pts;
  std::vector<double> sorted;
  // Rows closer than a line of names: every k-th is named, and a ridge
  // whose name is left out or cut carries it on its card.
  const std::size_t name_every = across_name_step(L.rows.size, 11.0);
  // An empty list means no allowance is set, and the rug below then falls back to a plain stride.
  const std::vector<std::vector<std::size_t>> rug =
      v == RIDGE_RUG ? ridge_rug_ticks(L) : std::vector<std::vector<std::size_t>>{};
  // Without priorities the bottom row is painted first and the top row last, so an upper ridge
  // covers a lower one that reaches into it. Listed rows come to the front: 4 rows with priority 2
  // are painted 3, 1, 0, 2. The numbers are row positions after sorting, not input positions.
  for (std::size_t c : ridge_draw_order(n, spec.priority)) {
    const std::uint32_t colour = v == RIDGE_HEATMAP && spec.palette.empty() ? ramp_colour(c, n)
                                                                            : series_colour(spec.palette, c);
    const double b = L.base(c);
    const std::vector<double>& d = L.densities[c];
    // One max_density serves all rows, so heights compare between ridges: the highest peak rises
    // ridge_height above its baseline, and a density half as large rises half as far. The layout
    // keeps max_density above zero, which this division relies on.
    auto Y = [&](double dv) { return b - dv / L.max_density * static_cast<double>(L.ridge_height); };
    pts.clear();
    for (std::size_t k = 0; k < std::min(d.size(), m); ++k) pts.push_back({X(L.grid[k]), Y(d[k])});

    const bool named = c % name_every == 0;
    // The buffer is reused from ridge to ridge. The card's summary and the quartiles both read it,
    // and it must be sorted before either does.
    sorted.clear();
    for (double x : L.values[c])
      if (std::isfinite(x)) sorted.push_back(x);
    std::sort(sorted.begin(), sorted.end());
    put_i(o, "<g data-series=\"", static_cast<std::int64_t>(c));
    put_i(o, "\" data-idx=\"", static_cast<std::int64_t>(c));
    o.push_back('"');
    // a ridge's card names its row, drawn or not, and sums up its values
    append_card_label(o, L.names[c], {});
    // The label and summary are attributes of the group, so they have to be written before its tag
    // is closed.
    append_summary_rows(o, sorted);
    o.push_back('>');
    if (underlay) {
      write_ridge_area_path(o, pts, b);
      o.append(" fill=\"#ffffff\"/>");
    }
    if (v != RIDGE_LINES) {
      write_ridge_area_path(o, pts, b);
      put_hex(o, " fill=\"", colour);
      put_f2(o, "\" fill-opacity=\"", opacity);
      o.append("\"/>");
    }
    // Quartiles come from all finite values of the row, while the curve is estimated from at most
    // 40 of them, so the lines need not divide the drawn area evenly.
    if (v == RIDGE_QUARTILES) {
      if (!sorted.empty()) {
        for (double p : {0.25, 0.5, 0.75}) {
          const double q = weighed_quantile(sorted, p);
          put_f2(o, "<line x1=\"", X(q));
          // Reading the height off the same grid densities makes the marker end on the drawn
          // curve.
          put_f2(o, "\" y1=\"", Y(density_at(d, L, q)));
          put_f2(o, "\" x2=\"", X(q));
          L.rows.put(o, "\" y2=\"", b);
          put_hex(o, "\" stroke=\"", colour);
          // The median is solid and thicker; the outer quartiles are thin and dashed.
          o.append(p == 0.5 ? "\" stroke-width=\"2.00\"/>" : "\" stroke-width=\"1.20\" stroke-dasharray=\"3,3\"/>");
        }
      }
    }
    if (v == RIDGE_MEAN) {
      // A row without present values has no mean, so it gets neither line nor dot.
      if (count_present(L.values[c]) > 0) {
        const double mu = present_mean(L.values[c]);
        put_f2(o, "<line x1=\"", X(mu));
        put_f2(o, "\" y1=\"", Y(density_at(d, L, mu)));
        put_f2(o, "\" x2=\"", X(mu));
        L.rows.put(o, "\" y2=\"", b);
        put_hex(o, "\" stroke=\"", colour);
        o.append("\" stroke-width=\"1.6\" stroke-dasharray=\"4,3\"/>");
        put_f2(o, "<circle cx=\"", X(mu));
        L.rows.put(o, "\" cy=\"", b);
        put_hex(o, "\" r=\"4.5\" fill=\"", colour);
        o.append("\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>");
      }
    }
    // The outline follows the fills and marker lines, so it stays visible on top of them.
    write_ridge_polyline(o, pts, colour, stroke);
    if (v == RIDGE_RUG) {
      const std::vector<double>& vals = L.values[c];
      // Up to 200 values the stride is 1. Beyond that it grows to keep the rug within 200 ticks:
      // 450 values give a stride of 3 and 150 ticks.
      const std::size_t step = ridge_rug_step(vals.size());
      const std::size_t count = rug.empty() ? (vals.size() + step - 1) / step : rug[c].size();
      for (std::size_t t = 0; t < count; ++t) {
        const std::size_t i = rug.empty() ? t * step : rug[c][t];
        // A chosen value that is not finite loses its tick; no neighbour takes its place.
        if (!std::isfinite(vals[i])) continue;
        put_f2(o, "<line x1=\"", X(vals[i]));
        L.rows.put(o, "\" y1=\"", b);
        put_f2(o, "\" x2=\"", X(vals[i]));
        put_f2(o, "\" y2=\"", b + 7.0);
        put_hex(o, "\" stroke=\"", colour);
        o.append("\" stroke-width=\"0.8\" stroke-opacity=\"0.55\"/>");
      }
    }
    write_ridge_label(o, L, b, L.names[c], named);
    o.append("</g>");
  }

  // The key stands in the 130 px the layout keeps right of the plot for two or more rows; a single
  // row leaves only 20 px there. Its swatches use the same palette and row index as the ridges.
  if (v != RIDGE_HEATMAP && n >= 2)
    write_key_column(o, KeyColumn{add32(add32(L.left, L.plot_width), 8), L.top + 10.0, 22.0,
                                  static_cast<double>(spec.height), 12},
                     n, [&](std::size_t i) -> std::string_view { return L.names[i]; },
                     [&](std::size_t i) { return series_colour(spec.palette, i); });
  write_x_axis_label(o, spec.x_label, add32(L.left, L.plot_width / 2), add32(spec.height, -4));
  write_y_axis_label(o, spec.y_label, 14, L.top, L.plot_height);
  // The frame is moved away here, so o, which refers to its text, must not be used afterwards.
  return close_svg_in_page(std::move(f), kSummaryKeys);
}

}  // namespace korv::plot

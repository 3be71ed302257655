// The `splom` command and the renderer of its four panel styles.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "platform/diag.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/heatmap/colour_scales.hpp"
#include "services/plot/statistical/splom/splom_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"

namespace korv::plot {

using text::put_f2;

namespace {

// Sums of one pair of columns, taken in units of 2^ux and 2^uy near their
// largest values (an exact rescaling: values near +-1e308 do not overflow
// them, tiny ones keep their digits).
struct PairStats {
  double mx = 0, my = 0, sxy = 0, sxx = 0, syy = 0;
  std::size_t c = 0;
  int ux = 0, uy = 0;
};

int unit_of(std::span<const double> v, std::size_t n) noexcept {
  double top = 0;
  for (std::size_t k = 0; k < n; ++k)
    if (is_present(v[k])) top = std::max(top, std::fabs(v[k]));
  return top > 0 ? std::ilogb(top) + 1 : 0;
}

// Over the rows where both values are present.
PairStats pair_stats(std::span<const double> xs, std::span<const double> ys) {
  PairStats s;
  const std::size_t n = std::min(xs.size(), ys.size());
  auto both = [&](std::size_t k) { return is_present(xs[k]) && is_present(ys[k]); };
  for (std::size_t k = 0; k < n; ++k) s.c += both(k) ? 1 : 0;
  if (s.c < 2) return s;
  s.ux = unit_of(xs, n);
  s.uy = unit_of(ys, n);
  const auto x = [&](std::size_t k) { return std::ldexp(xs[k], -s.ux); };
  const auto y = [&](std::size_t k) { return std::ldexp(ys[k], -s.uy); };
  for (std::size_t k = 0; k < n; ++k) {
    if (!both(k)) continue;
    s.mx += x(k);
    s.my += y(k);
  }
  s.mx /= static_cast<double>(s.c);
  s.my /= static_cast<double>(s.c);
  for (std::size_t k = 0; k < n; ++k) {
    if (!both(k)) continue;
    const double dx = x(k) - s.mx, dy = y(k) - s.my;
    s.sxy += dx * dy;
    s.sxx += dx * dx;
    s.syy += dy * dy;
  }
  return s;
}

// The Pearson coefficient of a pair, missing where none can be taken: fewer
// than two complete rows, or a column without spread (0 would read as "no
// relation" where there is no measure at all).
double pair_correlation(const PairStats& s) noexcept {
  if (s.c < 2 || !(s.sxx > 0) || !(s.syy > 0)) return std::numeric_limits<double>::quiet_NaN();
  return std::clamp(s.sxy / (std::sqrt(s.syy) * std::sqrt(s.sxx)), -1.0, 1.0);
}

// The rows are read as one list each, a value for every axis: values past
// the last axis and rows too short for every axis are left out, and said
// (one list per column, the frame's habit, reads as a few long rows).
void say_rows_left_out(std::size_t axes, std::span<const std::vector<double>> rows) {
  if (axes < 2) return;
  std::size_t past = 0, long_rows = 0, short_rows = 0, short_values = 0;
  for (const auto& row : rows) {
    if (row.size() > axes) {
      past += row.size() - axes;
      ++long_rows;
    } else if (row.size() < axes) {
      ++short_rows;
      short_values += row.size();
    }
  }
  if (past == 0 && short_rows == 0) return;
  const std::string n = std::to_string(axes);
  std::string line = "korvanth: scatter matrix reads series as one list per row, a value for each of its " + n +
                     " axes: ";
  if (past)
    line += std::to_string(past) + " values beyond the " + n + " axes in " + std::to_string(long_rows) +
            (long_rows == 1 ? " row are" : " rows are") + " left out";
  if (short_rows)
    line += std::string(past ? "; " : "") + std::to_string(short_rows) +
            (short_rows == 1 ? " row" : " rows") + " with fewer than " + n + " values " +
            (short_rows == 1 ? "is" : "are") + " left out (" + std::to_string(short_values) + " values)";
  line += " (for one list per column, pass the rows: zip(*columns))\n";
  diag::write_line(line);
}

}  // namespace

std::string render_splom(const SplomSpec& spec) {
  say_rows_left_out(spec.axes.size(), spec.rows);
  // A panel per pair of axes. Past the page's allowance a sample of the
  // axes is drawn (the first, the last and an even stride between) and of
  // the rows (those at each axis's least and greatest value): every range,
  // coefficient and fit is of all rows. A whole draw of a thousand short
  // axes draws its leading ones only (splom_drawn_axes).
  const std::size_t keep = draw_allowance();
  const std::size_t leading =
      keep == kNoAllowance ? splom_drawn_axes(spec.axes.size(), spec.rows, spec.request_bytes) : spec.axes.size();
  report_leading_drawn("scatter matrix", "draws", leading, spec.axes.size(), "axes");
  const std::vector<std::size_t> at = plan_stride(leading, keep);
  const std::vector<std::string> axes = texts_at(at, spec.axes);
  const auto lay = build_splom_layout(at, spec.rows, spec.width, spec.height);
  if (!lay) return {};
  const SplomLayout& l = *lay;
  const std::size_t n = l.n, m = l.m;
  DrawnItems drawn(std::vector<std::size_t>{}, m);
  if (keep != kNoAllowance) {
    if (m > keep) {
      const std::vector<std::span<const double>> keys(l.columns.begin(), l.columns.end());
      drawn = DrawnItems(plan_point_sample(m, keys, 0, {}, keep), m);
    }
    note_thinned(n, spec.axes.size(), "axes", kSampleForm);
    note_thinned(drawn.size(), m, "rows", kSampleForm);
  }
  const std::uint32_t first = series_colour(spec.palette, 0);
  const std::uint32_t second = spec.palette.size() == 1 ? first : series_colour(spec.palette, 1);
  double radius = spec.point_size;
  switch (spec.variant) {
    case SPLOM_DENSITY: radius = std::max(spec.point_size * 1.6, 2.0); break;
    case SPLOM_CORRELATION: radius = spec.point_size * 0.85; break;
    default: break;
  }
  // A negative point size would write invalid negative radii.
  if (!(radius >= 0)) radius = 0;
  std::string tail;  // everything after the cy value of a point
  put_f2(tail, "\" r=\"", radius);
  if (spec.variant == SPLOM_CORRELATION) {
    tail.append("\" fill=\"#1f2937\" fill-opacity=\"0.55\"/>");
  } else {
    text::put_hex(tail, "\" fill=\"", first);
    tail.append(spec.variant == SPLOM_DENSITY    ? "\" fill-opacity=\"0.14\" stroke=\"none\"/>"
                : spec.variant == SPLOM_REGRESSION ? "\" fill-opacity=\"0.5\"/>"
                                                   : "\" fill-opacity=\"0.55\"/>");
  }
  const std::string_view scale = spec.colorscale.empty() ? std::string_view("rdbu") : std::string_view(spec.colorscale);
  // A point writes its circle and coordinates (under 40 bytes) and the tail;
  // a panel its frame or cell and the regression line; an axis its name
  // three times.
  PlotFrame f = open_svg_in_page(spec.title,
                                 capped_reserve(4096 + 6 * spec.title.size() + 3 * text_bytes(axes),
                                                sat_add(512, sat_mul(drawn.size(), 40 + tail.size())), sat_mul(n, n)),
                                 html::hover_data_json(spec.hover));
  std::string& o = f.out;
  write_splom_open(o, spec.title, spec.width, spec.height);
  // A correlation cell names its two axes on its card, from the names
  // written once.
  if (spec.variant == SPLOM_CORRELATION)
    write_card_names(o, axes, n, n, [&](std::size_t k) { return std::string_view(axes[k]); });

  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) {
        write_splom_diagonal(o, l, i, axes[i]);
        continue;
      }
      const auto& xs = l.columns[j];
      const auto& ys = l.columns[i];
      if (spec.variant == SPLOM_CORRELATION) {
        const double r = pair_correlation(pair_stats(xs, ys));
        if (is_missing(r)) {
          // an empty cell, as a missing one of a correlogram: its frame and
          // points, no colour, no number, no card
          write_splom_cell_frame(o, l, i, j);
        } else {
          o.append("<rect data-idx=\"");
          text::append_uint(o, i * n + j);
          text::put_lbl(o, "\" data-y=\"", r);
          o.push_back('"');
          add_cell_card(o, i, j);
          put_f2(o, " x=\"", l.left + l.panel_width * static_cast<double>(j));
          put_f2(o, "\" y=\"", l.top + l.panel_height * static_cast<double>(i));
          put_f2(o, "\" width=\"", l.panel_width);
          put_f2(o, "\" height=\"", l.panel_height);
          text::put_hex(o, "\" fill=\"", sample_colormap(scale, (r + 1) * 0.5));
          o.append("\" fill-opacity=\"0.85\" stroke=\"#e2e8f0\" stroke-width=\"0.6\"/>");
        }
      } else {
        write_splom_cell_frame(o, l, i, j);
      }
      for (std::size_t d = 0; d < drawn.size(); ++d) {
        const std::size_t k = drawn[d];
        if (is_missing(xs[k]) || is_missing(ys[k])) continue;  // no point in this panel
        double px, py;
        splom_point_px(l, i, j, xs[k], ys[k], px, py);
        put_f2(o, "<circle cx=\"", px);
        put_f2(o, "\" cy=\"", py);
        o.append(tail);
      }
      if (spec.variant == SPLOM_REGRESSION) {
        const PairStats s = pair_stats(xs, ys);
        if (s.c >= 2 && std::fabs(s.sxx) >= 1e-12) {
          // (the line in the sums' units, its ends read back in the data's)
          const double b = s.sxy / s.sxx, a = s.my - b * s.mx;
          // An end past the largest double (data near +-1e308) is placed
          // by its half.
          const auto end = [&](double xv, double& px, double& py) {
            const double u = a + b * std::ldexp(xv, -s.ux);
            const double v = std::ldexp(u, s.uy);
            splom_point_px(l, i, j, xv, std::isfinite(v) ? v : 0.0, px, py);
            if (std::isfinite(v)) return;
            const double part = span_part_of_half(std::ldexp(u, s.uy - 1), l.minimum[i], l.maximum[i]);
            py = (l.top + static_cast<double>(i) * l.panel_height + l.panel_height) - part * l.panel_height;
          };
          double x1, y1, x2, y2;
          end(l.minimum[j], x1, y1);
          end(l.maximum[j], x2, y2);
          put_f2(o, "<line x1=\"", x1);
          put_f2(o, "\" y1=\"", y1);
          put_f2(o, "\" x2=\"", x2);
          put_f2(o, "\" y2=\"", y2);
          text::put_hex(o, "\" stroke=\"", second);
          o.append("\" stroke-width=\"1.6\" stroke-opacity=\"0.85\"/>");
        }
      }
    }
  }
  write_splom_edge_labels(o, l, axes);
  return close_svg_in_page(std::move(f));
}

namespace {

void build_splom_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  SplomSpec spec;
  spec.title = all.title;
  if (all.data.axes) spec.axes = *all.data.axes;
  if (all.data.series) spec.rows = *all.data.series;
  spec.hover = parse_hover_slots(o);
  spec.variant = resolve_splom_variant(o.variant ? std::string_view(*o.variant) : std::string_view("basic"));
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  spec.palette = palette;
  if (o.colorscale) spec.colorscale = *o.colorscale;
  spec.point_size = o.point_size.value_or(2.2);
  spec.width = o.width.value_or(900);
  spec.height = o.height.value_or(900);
  spec.request_bytes = json.size();
  std::string done = finish_chart_page(render_splom(spec), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

void build_splom(std::string_view json, std::string& out) {
  try {
    build_splom_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("splom chart", e.what());
  } catch (...) {
    report_draw_failure("splom chart", nullptr);
  }
}

}  // namespace

}  // namespace korv::plot

KORV_REGISTER_CALL(build_splom, ::korv::plot::build_splom)
KORV_THINNING(build_splom, ::korv::kSampleForm)

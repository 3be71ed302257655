#include "services/plot/statistical/bar/group_stack_render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/alloc/alloc.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/running_stack.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {
namespace {

using bar_markup::put_f2;
using bar_markup::put_hex;
using bar_markup::put_v;
using bar_markup::put_i;

constexpr std::size_t kLabelCut = 16;

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

// Categories in sort order; every series has one value per category, missing
// past the end of a short series. The values are read where the series hold
// them: a grid of slots would cost series x categories however few are given.
struct Prepared {
  std::vector<std::string> labels;
  std::string hover_json;
  const std::vector<BarSeries>* series = nullptr;
  std::vector<std::size_t> order;  // category of each position
  // The series that reach position k, in order: row_series[row_start[k] ..
  // row_start[k + 1]); the others have nothing there.
  std::vector<std::size_t> row_start, row_series;
  double vmax = 1.0;
  SignedScale scale;  // six steps; below 0 only for negative values
  // Series j at position k.
  double value(std::size_t j, std::size_t k) const noexcept {
    const std::vector<double>& v = (*series)[j].values;
    const std::size_t o = order[k];
    return o < v.size() ? v[o] : kAbsent;
  }
  void index_rows(std::size_t m) {
    std::vector<std::size_t> pos(m);
    for (std::size_t k = 0; k < m; ++k) pos[order[k]] = k;
    row_start.assign(m + 1, 0);
    for (const BarSeries& s : *series)
      for (std::size_t i = 0; i < m && i < s.values.size(); ++i) ++row_start[pos[i] + 1];
    for (std::size_t k = 0; k < m; ++k) row_start[k + 1] += row_start[k];
    row_series.resize(row_start[m]);
    std::vector<std::size_t> at(row_start.begin(), row_start.end() - 1);
    for (std::size_t j = 0; j < series->size(); ++j)
      for (std::size_t i = 0; i < m && i < (*series)[j].values.size(); ++i) row_series[at[pos[i]]++] = j;
  }
};

double positive(double v) { return v > 0.0 ? v : 0.0; }

// The fewest bytes one bar's rect can take: its attribute names alone are more.
constexpr std::size_t kLeastBarBytes = 100;

Prepared prepare(const GroupedBarSpec& spec) {
  const std::size_t m = spec.labels.size();
  {
    // A page far past the machine's memory is refused before any of it is made.
    std::size_t drawn = 0;
    for (const BarSeries& s : spec.series) {
      const std::size_t given = std::min(s.values.size(), m);
      for (std::size_t k = 0; k < given; ++k)
        if (is_present(s.values[k])) ++drawn;
    }
    alloc::require(sat_mul(drawn, kLeastBarBytes));
  }
  std::vector<double> totals(m, -0.0);
  for (const BarSeries& s : spec.series)
    for (std::size_t k = 0; k < m && k < s.values.size(); ++k)
      if (is_present(s.values[k])) totals[k] += s.values[k];
  Prepared p;
  p.order = sort_order(m, totals, spec.labels, spec.sort_word);
  const std::vector<std::size_t>& order = p.order;
  p.labels = gather_labels(order, spec.labels);
  p.series = &spec.series;
  p.index_rows(m);

  double vmax = 0.0, vmin = 0.0;
  int unit = 0;
  if (spec.stacked) {
    // Positive parts stack up from 0 and negative ones down from it, so the
    // axis covers the largest sum of each sign in a column. Sums past the
    // largest double (values near 1e308) are taken in units of a power of
    // two that holds them.
    const auto stack_ends = [&](int u) {
      vmax = vmin = 0.0;
      for (std::size_t k = 0; k < m; ++k) {
        double up = 0.0, down = 0.0;
        for (std::size_t e = p.row_start[k]; e < p.row_start[k + 1]; ++e) {
          const double v = std::ldexp(p.value(p.row_series[e], k), -u);
          if (std::isfinite(v)) (v < 0.0 ? down : up) += v < 0.0 ? v : positive(v);
        }
        vmax = std::max(vmax, up);
        vmin = std::min(vmin, down);
      }
    };
    stack_ends(0);
    if (!std::isfinite(vmax) || !std::isfinite(vmin)) {
      double top = 0.0;
      std::size_t most = 1;
      for (std::size_t k = 0; k < m; ++k) {
        most = std::max(most, p.row_start[k + 1] - p.row_start[k]);
        for (std::size_t e = p.row_start[k]; e < p.row_start[k + 1]; ++e)
          if (const double v = p.value(p.row_series[e], k); std::isfinite(v)) top = std::max(top, std::fabs(v));
      }
      unit = std::ilogb(top) + 1 + std::ilogb(static_cast<double>(most)) + 1;
      stack_ends(unit);
    }
  } else {
    for (const BarSeries& s : spec.series)
      for (std::size_t k = 0; k < m && k < s.values.size(); ++k)
        if (const double x = s.values[k]; std::isfinite(x)) {
          vmax = std::max(vmax, x);
          vmin = std::min(vmin, x);
        }
  }
  // Subnormal values have no fifth of their own: take them in a unit that does.
  if (unit == 0) {
    unit = axis_unit(vmin, vmax);
    vmin = std::ldexp(vmin, -unit);
    vmax = std::ldexp(vmax, -unit);
  }
  p.vmax = fitted_top(vmax);
  p.scale = signed_scale(vmin, vmax, p.vmax, 6);
  p.scale.unit += unit;

  // Tooltips follow their bars through the sort when there is one slot per
  // bar; a partial list keeps its order, as holes cannot be written.
  const std::size_t s = spec.series.size();
  const std::vector<HoverSlot>& hover = spec.hover_slots;
  bool moved = false;
  for (std::size_t k = 0; k < m && !moved; ++k) moved = order[k] != k;
  if (moved && m != 0 && s != 0 && hover.size() / s >= m) {
    std::vector<HoverSlot> sorted;
    sorted.reserve(hover.size());
    for (std::size_t k = 0; k < m; ++k)
      for (std::size_t j = 0; j < s; ++j) sorted.push_back(hover[order[k] * s + j]);
    sorted.insert(sorted.end(), hover.begin() + static_cast<std::ptrdiff_t>(m * s), hover.end());
    p.hover_json = html::hover_data_json(sorted);
  } else {
    p.hover_json = html::hover_data_json(hover);
  }
  return p;
}

// Bar size of a value, of either sign, on an axis of `extent` pixels; a
// value that is not 0 keeps a pixel where its size would be written as 0.00.
// (A stack's segment keeps its running sums' span: raised, thousands of
// small ones would lie over each other and lift the stack off its total.)
double scaled(double v, const SignedScale& scale, double extent) {
  const double a = v < 0.0 ? -v : positive(v);
  const double h = scale.share(a) * static_cast<double>(extent);
  if (!(h > 0.0)) return 0.0;
  return h < 0.005 ? 1.0 : h;
}

// The value a bar shows: 0 for -0 as for every value of no size.
double shown(double v) { return v < 0.0 ? v : positive(v); }

// data-idx .. data-lbl of one bar.
void write_bar_head(std::string& o, std::size_t idx, std::size_t series, double v, std::string_view name,
                    std::string_view label, std::size_t& cut) {
  put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(idx));
  put_i(o, "\" data-series=\"", static_cast<std::int64_t>(series));
  put_v(o, "\" data-v=\"", shown(v));
  o.append("\" data-lbl=\"");
  push_tip_text(o, name, cut);
  o.append(kTipSeparator);
  push_tip_text(o, label, cut);
}

void write_legend(std::string& o, const GroupedBarSpec& spec, std::int32_t x, std::int32_t top) {
  if (spec.legend_position.empty() || spec.legend_position == "none") return;
  write_key_column(o, KeyColumn{x, top + 8.0, 22.0, static_cast<double>(spec.height), 20}, spec.series.size(),
                   [&](std::size_t j) -> std::string_view { return spec.series[j].name; },
                   [&](std::size_t j) { return series_colour(spec.palette, j); });
}

std::string open_page(const GroupedBarSpec& spec, const Prepared& p, std::uint64_t& id) {
  // A bar with its hover attributes and tip text takes up to about 300 bytes.
  std::size_t label_bytes = 0;
  for (const std::string& l : spec.labels) label_bytes += l.size();
  const std::size_t svg = bar_markup::reserve_size(18096 + 4 * label_bytes, 400,
                                                   sat_mul(spec.labels.size(), spec.series.size()));
  id = next_chart_id();
  return open_bar_page(spec.title, id, svg, p.hover_json.size());
}

void close_page(std::string& out, const Prepared& p, std::uint64_t id, std::size_t cut) {
  report_tip_cut("bar chart's", cut);
  out.append("</svg>");
  html::write_page_tail(out, id, p.hover_json);
}

}  // namespace

std::string render_grouped_bar(const GroupedBarSpec& spec) {
  if (spec.orientation == 'h') return render_grouped_bar_horizontal(spec);
  if (spec.labels.empty() || spec.series.empty()) return {};
  const Prepared p = prepare(spec);
  const std::size_t n = p.labels.size();
  const std::size_t s = spec.series.size();

  const std::int32_t W = spec.width, H = spec.height, L = 56, T = 42;
  const std::int32_t PW = add32(W, -216), PH = add32(H, -94);
  std::uint64_t id = 0;
  std::size_t cut = 0;  // tooltip text left out
  std::string o = open_page(spec, p, id);
  write_svg_open_plot_area(o, W, H, L, T, PW, PH);
  write_svg_title(o, spec.title, add32(PW / 2, L), 26);
  for (int j = 0; j <= 6; ++j) {
    const std::int32_t y = add32(text::to_px(static_cast<double>(PH) * (1.0 - j / 6.0)), T);
    if (j >= 1) write_h_grid_line(o, L, add32(L, PW), y, spec.gridlines);
    write_y_tick_label(o, L - 4, add32(y, 4), p.scale, j);
  }
  write_axis_lines(o, L, T, PW, PH);
  write_x_axis_label(o, spec.x_label, add32(PW / 2, L), add32(H, -4));
  write_y_axis_label(o, spec.y_label, 14, T, PH);
  // Bars grow from 0: the x axis, or a zero line when values go below it.
  const double zero =
      static_cast<double>(add32(PH, T)) - (p.scale.crosses_zero() ? p.scale.part(p.scale.lo, 0.0) * PH : 0.0);
  if (p.scale.crosses_zero()) write_zero_line_h(o, L, add32(L, PW), text::to_px(zero));

  const double band = static_cast<double>(PW) / static_cast<double>(n);
  const double bar_w = spec.stacked ? 0.62 * band : band / (static_cast<double>(s) + 0.8) * 0.88;
  const double baseline = zero;
  // a stack's edges: the rows of its running sums (in the axis's units)
  const auto rows = [&](double sum) { return zero - p.scale.part(0.0, sum) * static_cast<double>(PH); };
  const std::int32_t label_y = add32(add32(PH, T), 16);
  // Every bar of the chart has the same width.
  std::string width_text;
  put_f2(width_text, "\" width=\"", spec.stacked ? bar_w : std::max(bar_w, 1.0));

  // names too close to read are thinned; every bar's card keeps its own
  const std::size_t name_every = along_name_step(band, widest_marked_name(p.labels, 9.0, kLabelCut));
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& label = p.labels[k];
    const double band_left = static_cast<double>(k) * band + L;
    if (k % name_every == 0) {
      put_f2(o, "<text x=\"", band_left + band * 0.5);
      put_i(o, "\" y=\"", label_y);
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" "
               "class=\"zk-xt\">");
      push_marked_name(o, label, kLabelCut);
      o.append("</text>");
    }

    if (spec.stacked) {
      const double x = band_left + (band - bar_w) * 0.5;
      RunningStack stack(baseline);
      for (std::size_t e = p.row_start[k]; e < p.row_start[k + 1]; ++e) {
        const std::size_t j = p.row_series[e];
        const double v = p.value(j, k);
        if (is_missing(v)) continue;  // no bar; the others keep their places
        const RunningStack::Span at = stack.add(p.scale.in_units(v), rows);
        write_bar_head(o, k * s + j, j, v, spec.series[j].name, label, cut);
        put_f2(o, "\" x=\"", x);
        put_f2(o, "\" y=\"", at.top());
        o.append(width_text);
        put_f2(o, "\" height=\"", at.extent());
        put_hex(o, "\" fill=\"", series_colour(spec.palette, j));
        o.append("\" rx=\"3\" stroke=\"#fff\" stroke-width=\"0.5\"/>");
      }
    } else {
      const double x0 = band_left + (band - static_cast<double>(s) * bar_w) * 0.5;
      for (std::size_t e = p.row_start[k]; e < p.row_start[k + 1]; ++e) {
        const std::size_t j = p.row_series[e];
        const double v = p.value(j, k);
        if (is_missing(v)) continue;  // no bar; the others keep their places
        const double h = scaled(v, p.scale, PH);
        const double x = x0 + static_cast<double>(j) * bar_w;
        const double y = v < 0.0 ? baseline : baseline - h;
        write_bar_head(o, k * s + j, j, v, spec.series[j].name, label, cut);
        put_f2(o, "\" x=\"", x);
        put_f2(o, "\" y=\"", y);
        o.append(width_text);
        put_f2(o, "\" height=\"", h);
        put_hex(o, "\" fill=\"", series_colour(spec.palette, j));
        o.append("\" rx=\"3\" fill-opacity=\"0.88\" stroke=\"#fff\" stroke-width=\"0.4\"/>");
        if (spec.show_values && text::to_px(h) >= spec.value_label_min) {
          put_f2(o, "<text class=\"zk-val\" x=\"", x + bar_w * 0.5);
          put_f2(o, "\" y=\"", v < 0.0 ? y + h + 9 : y - 2);
          o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
          append_value_font(o, kValueShownPx);
          o.append(" fill=\"");
          o.append(ink_on_page("#1a202c")).append("\">");
          text::append_label(o, shown(v));
          o.append("</text>");
        }
      }
    }
  }
  write_legend(o, spec, add32(add32(L, PW), 12), T);
  close_page(o, p, id, cut);
  return o;
}

std::string render_grouped_bar_horizontal(const GroupedBarSpec& spec) {
  if (spec.labels.empty() || spec.series.empty()) return {};
  const Prepared p = prepare(spec);
  const std::size_t n = p.labels.size();
  const std::size_t s = spec.series.size();

  const std::int32_t W = spec.width, H = spec.height, L = 38, T = 120;
  const std::int32_t PW = add32(W, -198), PH = add32(H, -158);
  std::uint64_t id = 0;
  std::size_t cut = 0;  // tooltip text left out
  std::string o = open_page(spec, p, id);
  write_svg_open_plot_area(o, W, H, L, T, PW, PH);
  write_svg_title(o, spec.title, add32(PW / 2, L), 26);
  // the value axis writes all its ticks in one form
  double xs[7];
  for (int j = 0; j <= 6; ++j) xs[j] = add32(text::to_px(static_cast<double>(PW) * (j / 6.0)), L);
  const AxisTickTexts ticks = scale_tick_texts(p.scale, xs, TickAnchor::middle, TickForm::x_rule);
  for (int j = 0; j <= 6; ++j) {
    const std::int32_t x = add32(text::to_px(static_cast<double>(PW) * (j / 6.0)), L);
    if (j >= 1) write_v_grid_line(o, x, T, add32(T, PH), spec.gridlines);
    write_x_tick_label(o, x, add32(add32(T, PH), 14), ticks, static_cast<std::size_t>(j));
  }
  write_axis_lines(o, L, T, PW, PH);
  write_x_axis_label(o, spec.x_label, add32(PW / 2, L), add32(H, -4));
  write_y_axis_label(o, spec.y_label, 14, T, PH);

  const double zero = L + (p.scale.crosses_zero() ? p.scale.part(p.scale.lo, 0.0) * PW : 0.0);
  if (p.scale.crosses_zero()) write_zero_line_v(o, text::to_px(zero), T, add32(T, PH));
  const double band = static_cast<double>(PH) / static_cast<double>(n);
  const double bar_w = spec.stacked ? 0.62 * band : band / (static_cast<double>(s) + 0.8) * 0.88;
  // a stack's edges: the columns of its running sums (in the axis's units)
  const auto columns = [&](double sum) { return zero + p.scale.part(0.0, sum) * static_cast<double>(PW); };
  std::string height_text;
  put_f2(height_text, "\" height=\"", bar_w);

  // rows too close to read are named every k-th (each bar's card keeps its own)
  const std::size_t name_every = across_name_step(band, 9.0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& label = p.labels[k];
    const double rowtop = static_cast<double>(k) * band + T;
    if (k % name_every == 0) {
      put_i(o, "<text x=\"", L - 6);
      put_f2(o, "\" y=\"", rowtop + band * 0.5 + 4);
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" "
               "class=\"zk-yt\">");
      push_marked_name(o, label, kLabelCut);
      o.append("</text>");
    }

    if (spec.stacked) {
      const double y = rowtop + (band - bar_w) * 0.5;
      RunningStack stack(zero);
      for (std::size_t e = p.row_start[k]; e < p.row_start[k + 1]; ++e) {
        const std::size_t j = p.row_series[e];
        const double v = p.value(j, k);
        if (is_missing(v)) continue;  // no bar; the others keep their places
        const RunningStack::Span at = stack.add(p.scale.in_units(v), columns);
        write_bar_head(o, k * s + j, j, v, spec.series[j].name, label, cut);
        put_f2(o, "\" x=\"", at.top());
        put_f2(o, "\" y=\"", y);
        put_f2(o, "\" width=\"", at.extent());
        o.append(height_text);
        put_hex(o, "\" fill=\"", series_colour(spec.palette, j));
        o.append("\" rx=\"3\" stroke=\"#fff\" stroke-width=\"0.5\"/>");
      }
    } else {
      const double y0 = rowtop + (band - static_cast<double>(s) * bar_w) * 0.5;
      for (std::size_t e = p.row_start[k]; e < p.row_start[k + 1]; ++e) {
        const std::size_t j = p.row_series[e];
        const double v = p.value(j, k);
        if (is_missing(v)) continue;  // no bar; the others keep their places
        const double w = scaled(v, p.scale, PW);
        const double y = y0 + static_cast<double>(j) * bar_w;
        write_bar_head(o, k * s + j, j, v, spec.series[j].name, label, cut);
        put_f2(o, "\" x=\"", v < 0.0 ? zero - std::max(w, 1.0) : zero);
        put_f2(o, "\" y=\"", y);
        put_f2(o, "\" width=\"", std::max(w, 1.0));
        o.append(height_text);
        put_hex(o, "\" fill=\"", series_colour(spec.palette, j));
        o.append("\" rx=\"3\" fill-opacity=\"0.88\" stroke=\"#fff\" stroke-width=\"0.4\"/>");
        if (spec.show_values && text::to_px(w) >= spec.value_label_min) {
          put_f2(o, "<text class=\"zk-val\" x=\"", v < 0.0 ? zero - w - 3 : zero + w + 3);
          put_f2(o, "\" y=\"", y + bar_w * 0.5 + 4);
          o.append(v < 0.0 ? "\" text-anchor=\"end\"" : "\" text-anchor=\"start\"");
          o.append(" font-family=\"Arial,sans-serif\"");
          append_value_font(o, kValueShownPx);
          o.append(" fill=\"");
          o.append(ink_on_page("#1a202c")).append("\">");
          text::append_label(o, shown(v));
          o.append("</text>");
        }
      }
    }
  }
  write_legend(o, spec, add32(add32(L, PW), 12), T);
  close_page(o, p, id, cut);
  return o;
}

}  // namespace korv::plot

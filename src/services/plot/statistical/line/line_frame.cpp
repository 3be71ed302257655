/*
 * Builds the SVG surroundings that several line renderers draw into. open_line_frame picks the
 * series, fixes the value range and plot size, thins the points if the page has an allowance, and
 * writes the page head, grid, ticks and axes. The renderer then appends its marks, for instance
 * with write_line_runs, and close_line_frame adds names, legend and tail and gives up the buffer.
 * All of them share one LineFrame, whose spans point into the caller's lists or into the frame's
 * own drawn lists, so those lists must live until the close.
 */
#include "services/plot/statistical/line/line_frame.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/multiline/named_series.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {

namespace {

// The frame's series and points under the page door's allowance.
void thin_line_frame(LineFrame& fr, const LineRenderSpec& spec, const LineFrameOptions& opt, std::size_t keep) {
  std::vector<std::span<const double>> lines;
  for (const LineFrameSeries& s : fr.series) lines.push_back(s.values);
  // what a mean or median line reads off the lines: every point's value
  std::vector<double> all;
  // Values past the point count are left out, as they are never drawn. This has to run before the
  // series are sampled or folded below, or the noted values would no longer be the whole's.
  for (std::span<const double> l : lines) all.insert(all.end(), l.begin(), l.begin() + std::ptrdiff_t(std::min(l.size(), fr.whole)));
  note_whole_values(all);
  // Swapping with an empty vector releases the copy's memory now, where clear() would keep its
  // capacity.
  std::vector<double>().swap(all);
  if (fr.multi) {
    std::optional<ThinnedSeries> t = thin_named_series(
        spec.series, spec.palette, opt.stacked_range ? SeriesWhole::sums : SeriesWhole::sample, keep);
    if (t) {
      // The frame takes ownership first, since the names and values pushed below are views into
      // fr.drawn_series. A copied frame would therefore still view the lists of its source.
      fr.drawn_series = std::move(t->series);
      fr.series.clear();
      lines.clear();
      for (std::size_t i = 0; i < fr.drawn_series.size(); ++i) {
        fr.series.push_back({fr.drawn_series[i].name, fr.drawn_series[i].values, t->palette[i]});
        lines.emplace_back(fr.drawn_series[i].values);
      }
    }
  }
  // a stack's series are drawn at their running sums
  std::vector<std::vector<double>> sums;
  std::vector<std::span<const double>> keys = lines;
  // Columns must keep the extremes of what is drawn, which for a stack is the running sum. Series
  // 2, 3 and 4, 1 give the keys 2, 3 and 6, 4. A missing number adds 0.
  if (opt.stacked_range && fr.stack_fits && lines.size() > 1) {
    std::vector<CompensatedSum> run(fr.whole);
    sums.reserve(lines.size());
    keys.clear();
    for (std::span<const double> l : lines) {
      std::vector<double> at(fr.whole);
      for (std::size_t j = 0; j < fr.whole; ++j) {
        run[j] += present_or(j < l.size() ? l[j] : 0.0, 0.0);
        at[j] = run[j].value();
      }
      sums.push_back(std::move(at));
      keys.emplace_back(sums.back());
    }
  }
  // The keys decide which points matter, while the breaks come from the raw lines: the sums have
  // no missing numbers and would hide the gaps.
  fr.at = DrawnItems(
      plan_line_columns(fr.whole, fr.PW, keep, {.values = keys, .breaks = lines, .step = opt.break_step}), fr.whole);
  note_thinned(fr.at.size(), fr.whole, "points", kDecimateForm);
  if (!fr.at.thinned()) return;
  fr.K = fr.at.size();
  // Growing drawn_values moves the inner vectors, which keeps their buffers, so the spans set in
  // earlier rounds stay valid.
  for (LineFrameSeries& s : fr.series) {
    fr.drawn_values.push_back(values_at(fr.at.at, s.values));
    s.values = fr.drawn_values.back();
  }
  fr.drawn_names = texts_at(fr.at.at, fr.axis_labels);
}

}  // namespace

// Expects a freshly made frame, since series are appended and stack_fits is read before anything
// sets it. The range is taken before thinning, so the scale does not depend on which points are
// kept.
bool open_line_frame(LineFrame& fr, const LineRenderSpec& spec, const LineFrameOptions& opt) {
  fr.multi = !opt.force_single && !spec.series.empty();
  // With several series the x labels set the count: shorter series read as missing at their end,
  // and longer ones are cut. A single line pairs its lists, so five labels and three values make
  // three points.
  fr.K = fr.multi ? spec.x_labels.size() : std::min(spec.labels.size(), spec.values.size());
  if (fr.K < 2) return false;
  fr.axis_labels = fr.multi ? spec.x_labels : spec.labels;
  if (fr.multi) {
    fr.series.reserve(spec.series.size());
    for (std::size_t i = 0; i < spec.series.size(); ++i)
      fr.series.push_back({spec.series[i].name, spec.series[i].values, series_colour(spec.palette, i)});
  } else {
    fr.series.push_back({{}, spec.values, spec.color_hex != 0 ? spec.color_hex : 0x636efa});
  }

  PresentRange range;
  // Starting from 0 keeps the base line on the axis: values 5 to 9 span 0 to 9, and -3 to -1 span
  // -3 to 0.
  range.add(0.0);
  for (const LineFrameSeries& s : fr.series) range.add(s.values);
  if (opt.stacked_range && fr.series.size() > 1) {
    // A missing number adds nothing to the stack. Sums past the largest
    // double (values near 1e308) cannot be stacked.
    PresentRange stacked;
    // Every partial sum counts, not just the total, because 5 and then -2 peaks at 5 but ends at
    // 3. The first sum that is not finite clears stack_fits and ends the loop, and the range then
    // rests on the separate values.
    for (std::size_t j = 0; j < fr.K && fr.stack_fits; ++j) {
      double run = 0.0;
      for (const LineFrameSeries& s : fr.series) {
        run += present_or(s.at(j), 0.0);
        fr.stack_fits = fr.stack_fits && std::isfinite(run);
        stacked.add(run);
      }
    }
    if (fr.stack_fits && !stacked.empty()) {
      range.add(stacked.lo);
      range.add(stacked.hi);
    }
  }
  // The axis holds 0 and the data, however small; only a chart of zeros
  // (or of no value) takes 0 .. 1.
  if (!(range.hi > range.lo)) range.add(1.0);
  fr.lo = range.lo;
  fr.hi = range.hi;
  fr.span = range.hi - range.lo;

  const std::int32_t W = spec.width, H = spec.height;
  // A width of 900 leaves 844 for a single line, or 684 with several series, where 160 stays free
  // on the right. A height of 480 leaves 386.
  fr.PW = add32(W, fr.multi ? -216 : -56);
  fr.PH = add32(H, -94);
  // At least two points exist here, so the divisor is never 0. The spacing is that of the whole
  // and is not recomputed after thinning, which keeps each kept point at its own x.
  fr.dx = static_cast<double>(fr.PW) / static_cast<double>(fr.K - 1);
  fr.whole = fr.K;
  fr.at = DrawnItems({}, fr.K);
  // Must follow the lines above, as thinning reads whole, PW and stack_fits and may lower K. The
  // size estimate further down then uses the lowered count.
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) thin_line_frame(fr, spec, opt, keep);

  PlotFrame& f = fr.f;
  f.chart_id = next_chart_id();
  f.width = W;
  f.height = H;
  f.left = fr.L;
  f.top = fr.T;
  f.plot_width = fr.PW;
  f.plot_height = fr.PH;
  // The x labels and the legend's names besides the points.
  std::size_t svg = capped_reserve(8192, opt.per_point, sat_mul(fr.K, fr.series.size()));
  svg = sat_add(svg, capped_reserve(0, 200, std::min<std::size_t>(fr.K, 12)));
  for (const LineFrameSeries& s : fr.series) svg = sat_add(svg, 400 + 6 * s.name.size());
  f.out = html::chart_page_buffer(spec.title, f.chart_id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(2), svg));
  write_svg_open_plot_area(f.out, W, H, fr.L, fr.T, fr.PW, fr.PH);
  write_svg_title(f.out, spec.title, add32(fr.L, fr.PW / 2), 26);
  double tick_values[7], tick_xs[7];
  for (int i = 0; i <= 6; ++i) {
    const double t = i / 6.0;
    tick_values[i] = axis_value(fr.lo, fr.hi, fr.span, t);
    tick_xs[i] = add32(fr.L, -4);
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::end, TickForm::y_rule,
                            saturated_span(fr.lo, fr.hi) / 6.0);
  // Seven ticks bound six equal parts, counted from the bottom: with PH 386 and T 42, i = 3 lands
  // at y 235. The bottom one gets a label but no grid line.
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t yi = add32(fr.T, text::to_px(fr.PH * (1.0 - i / 6.0)));
    if (i > 0) write_h_grid_line(f.out, fr.L, add32(fr.L, fr.PW), yi, spec.gridlines);
    write_y_tick_label(f.out, add32(fr.L, -4), add32(yi, 4), ticks, static_cast<std::size_t>(i));
  }
  write_axis_lines(f.out, fr.L, fr.T, fr.PW, fr.PH);
  write_x_axis_label(f.out, spec.x_label, add32(fr.L, fr.PW / 2), add32(H, -4));
  write_y_axis_label(f.out, spec.y_label, 14, fr.T, fr.PH);
  return true;
}

// Works on the whole's count, not the drawn one, since the names stand along the whole axis. The
// last argument is a twelfth rounded up: 12 points give 1, 13 give 2 and 30 give 3.
AxisNameStep line_name_step(const LineFrame& fr) noexcept {
  return axis_name_step(fr.axis_labels, fr.whole, fr.dx, 9.0, 10, std::max<std::size_t>(1, (fr.whole + 11) / 12));
}

// The buffer is moved out at the end, so nothing can be appended to the frame after this call.
std::string close_line_frame(LineFrame&& fr, const LineRenderSpec& spec, bool label_class) {
  std::string& o = fr.f.out;
  const AxisNameStep step = line_name_step(fr);
  // the cards name the points drawn; the axis, the whole's
  write_card_names(o, fr.at.thinned() ? std::span<const std::string>(fr.drawn_names) : fr.axis_labels, fr.K,
                   fr.series.size(), [&](std::size_t i) { return std::string_view(fr.series[i].name); });
  // The index here is already one of the whole's, hence axis_x; x() would send it through the kept
  // positions a second time.
  write_axis_names(o, fr.axis_labels, fr.whole, step, [&](std::size_t i) { return fr.axis_x(i); },
                   add32(add32(fr.T, fr.PH), 14), 9.0, 10,
                   label_class ? "\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" class=\"zk-xt\">"
                               : "\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\">");
  if (fr.multi) {
    std::vector<std::string_view> names;
    names.reserve(fr.series.size());
    for (const LineFrameSeries& se : fr.series) names.push_back(se.name);
    write_legend_at(fr.f, std::span<const std::string_view>(names), spec.palette, spec.legend_position);
  }
  return close_svg_with_tail(std::move(fr.f), "[]");
}

// Does not test for missing numbers, so the caller must pass a range in which all are present,
// such as one given by runs().
void append_line_points(std::string& out, const LineFrame& fr, const LineFrameSeries& s, std::size_t start,
                        std::size_t end) {
  for (std::size_t j = start; j < end; ++j) {
    if (j != start) out.push_back(' ');
    text::append_int(out, fr.x(j));
    out.push_back(',');
    text::append_int(out, fr.y(s.at(j)));
  }
}

// With K = 100, point 3 of series 2 has index 203. The product is clamped instead of wrapping, and
// K is the drawn count, matching the one given to write_card_names.
std::int64_t line_card_base(const LineFrame& fr, std::size_t i) noexcept {
  return static_cast<std::int64_t>(std::min<std::size_t>(sat_mul(i, fr.K), INT64_MAX));
}

void open_card_line(std::string& out, const LineFrame& fr, std::size_t i, std::size_t a, std::size_t e) {
  const LineFrameSeries& s = fr.series[i];
  write_point_card_head(out, line_card_base(fr, i), a, e, [&](std::size_t j) { return s.at(j); }, i);
}

// A run of one point has no line to draw and is skipped: 4, missing, 5, 6 gives a single polyline
// over points 2 and 3.
void write_line_runs(std::string& out, const LineFrame& fr, std::size_t i, std::string_view style) {
  const LineFrameSeries& s = fr.series[i];
  s.runs(fr.K, [&](std::size_t start, std::size_t end) {
    if (end - start < 2) return;
    open_card_line(out, fr, i, start, end);
    out.append(style);
    append_line_points(out, fr, s, start, end);
    out.append("\"/>");
  });
}

}  // namespace korv::plot

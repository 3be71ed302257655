/*
 * Turns labelled values into ordered boxes and writes the SVG parts that box charts share. Values
 * are grouped by label, pooled if the page's allowance demands it, summarised, then sorted, with
 * names, groups and statistics kept in step. A ValueRange collects the extremes of those
 * statistics and becomes a BoxAxis, which maps values to pixel rows for the glyphs and points. The
 * writers append to the frame's one output string, so the order of calls is the painting order.
 * Pixel sums go through saturating helpers, since page sizes come from the input.
 */
#include "services/plot/statistical/boxplot/box_common.hpp"

#include "services/plot/html/hover/page.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/hover_room.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/sorting.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_i;

// Groups keep first-appearance order, and values keep data order within a group. Labels A, B, A
// with values 1, 2, 3 give A {1, 3} and B {2}. Entries past the shorter list are ignored.
LabelGroups group_by_label(std::span<const std::string> labels, std::span<const double> values) {
  LabelGroups g;
  const std::size_t m = std::min(labels.size(), values.size());
  FirstSeen slot;  // keyed by the caller's label texts, which outlive it
  for (std::size_t i = 0; i < m; ++i) {
    const auto [k, fresh] = slot.add(labels[i]);
    // Names and groups grow together, so the slot number k indexes both.
    if (fresh) {
      g.names.push_back(labels[i]);
      g.groups.emplace_back();
    }
    g.groups[k].push_back(values[i]);
  }
  return g;
}

// Here a label covers a whole run, and ends holds the cumulative run ends. Labels A, B, A with
// ends 2, 3, 5 give A the values 0, 1, 3 and 4 and B the value 2. Without ends, labels and values
// pair one to one.
LabelGroups group_by_label(std::span<const std::string> labels, std::span<const std::size_t> ends,
                           std::span<const double> values) {
  if (ends.empty()) return group_by_label(labels, values);
  LabelGroups g;
  FirstSeen slot;
  const std::size_t runs = std::min(labels.size(), ends.size());
  std::size_t begin = 0;
  for (std::size_t k = 0; k < runs; ++k) {
    // Clamped so that an end past the values cannot make the insert read beyond them.
    const std::size_t end = std::min(ends[k], values.size());
    if (end <= begin) continue;  // a run of no values makes no box
    const auto [slot_k, fresh] = slot.add(labels[k]);
    if (fresh) {
      g.names.push_back(labels[k]);
      g.groups.emplace_back();
    }
    g.groups[slot_k].insert(g.groups[slot_k].end(), values.begin() + static_cast<std::ptrdiff_t>(begin),
                            values.begin() + static_cast<std::ptrdiff_t>(end));
    begin = end;
  }
  return g;
}

OrderedBoxes order_box_groups(std::vector<std::string> names, std::vector<std::vector<double>> groups,
                              std::vector<BoxStats> stats, std::string_view sort_mode) {
  // The three lists are equally long in every use; guard the keys anyway.
  const std::size_t n = std::min({names.size(), groups.size(), stats.size()});
  std::vector<double> keys(n);
  // The median is the numeric sort key, and names are passed along for modes that compare text.
  for (std::size_t i = 0; i < n; ++i) keys[i] = stats[i].median;
  OrderedBoxes o;
  // order maps a drawn position to the group's place before sorting. The renderer writes it as
  // data-idx, so a mark keeps its identity under any sort.
  o.order = sort_order(n, keys, names, sort_mode);
  const std::vector<std::size_t>& perm = o.order;
  o.names.reserve(n);
  o.groups.reserve(n);
  o.stats.reserve(n);
  // Elements are moved out, so the permutation must name each index only once.
  for (std::size_t i : perm) {
    o.names.push_back(std::move(names[i]));
    o.groups.push_back(std::move(groups[i]));
    o.stats.push_back(std::move(stats[i]));
  }
  return o;
}

namespace {

OrderedBoxes boxes_of_groups(LabelGroups g, std::string_view sort_mode) {
  std::vector<BoxStats> stats;
  // The statistics are computed before the groups are moved into the call below.
  stats.reserve(g.groups.size());
  for (const auto& grp : g.groups) stats.push_back(box_stats(grp));
  return order_box_groups(std::move(g.names), std::move(g.groups), std::move(stats), sort_mode);
}

// Past the page's allowance the groups of fewest values pool into one, whose
// statistics are of all of theirs; the hover slots of the others follow.
std::vector<HoverSlot> pool_groups(LabelGroups& g, const FoldPlan& plan, std::span<const HoverSlot> hover) {
  LabelGroups out;
  for (std::size_t i : plan.kept) {
    out.names.push_back(std::move(g.names[i]));
    out.groups.push_back(std::move(g.groups[i]));
  }
  // The pooled group goes last, so before sorting its index is the number of groups kept.
  out.names.push_back(other_label(plan.folded.size()));
  out.groups.push_back(pooled_values(plan.folded, [&](std::size_t i) { return std::span<const double>(g.groups[i]); }));
  // Replaced only now, because the pooling above still reads the folded groups from the old g.
  g = std::move(out);
  return copies_kept(plan.kept, hover);
}

}  // namespace

// Returns a reference into one of its arguments, so both must outlive the use. After folding, the
// request's own slots no longer line up with the groups.
const std::vector<HoverSlot>& box_hover_slots(const BoxPlotSpec& spec, const OrderedBoxes& boxes) noexcept {
  return boxes.folded ? boxes.hover : spec.hover_slots;
}

// Prefers the sampled outliers and falls back to the full list when no sample is held. An index
// past both gives an empty span. The span views boxes and must not outlive it.
std::span<const double> drawn_outliers(const OrderedBoxes& boxes, std::size_t i) noexcept {
  if (i < boxes.shown_outliers.size()) return boxes.shown_outliers[i];
  return i < boxes.stats.size() ? std::span<const double>(boxes.stats[i].outliers) : std::span<const double>();
}

OrderedBoxes ordered_boxes(std::span<const std::string> labels, std::span<const double> values,
                           std::string_view sort_mode) {
  return boxes_of_groups(group_by_label(labels, values), sort_mode);
}

// Pooling comes before the statistics, so the pooled box summarises the real values rather than
// merging finished summaries. Outliers are sampled after sorting, so their lists follow the drawn
// order.
OrderedBoxes ordered_boxes(const BoxPlotSpec& spec) {
  LabelGroups g = group_by_label(spec.labels, spec.label_ends, spec.values);
  // Without an allowance nothing is folded or sampled, and drawn_outliers then yields the full
  // lists.
  if (draw_allowance() == kNoAllowance) return boxes_of_groups(std::move(g), spec.sort_order);
  std::vector<double> counts(g.groups.size());
  // Counts only present values, so a group made long by missing entries does not rank as a large
  // one.
  for (std::size_t i = 0; i < g.groups.size(); ++i) counts[i] = double(count_present(g.groups[i]));
  const std::optional<FoldPlan> plan = plan_pooled_groups(counts, "boxes");
  std::vector<HoverSlot> hover = plan ? pool_groups(g, *plan, spec.hover_slots) : std::vector<HoverSlot>{};
  OrderedBoxes boxes = boxes_of_groups(std::move(g), spec.sort_order);
  boxes.folded = plan.has_value();
  boxes.hover = std::move(hover);
  std::vector<std::vector<double>> outliers;
  // Copied, so the statistics keep the full list: the axis range and the outlier count in the
  // tooltip still cover outliers that are not drawn.
  for (const BoxStats& s : boxes.stats) outliers.push_back(s.outliers);
  boxes.shown_outliers = sampled_dots(outliers, "outliers", !spec.label_ends.empty());
  return boxes;
}

// The position is kept between calls, and empty series are stepped over. Once the end is reached,
// each further call returns nullopt again.
std::optional<BoxStats> GroupStatsCursor::next() {
  while (s_ < series_.size()) {
    if (j_ < series_[s_].size()) return series_[s_][j_++];
    ++s_;
    j_ = 0;
  }
  return std::nullopt;
}

std::optional<BoxStats> flatten_group_values(GroupStatsCursor& cursor) { return cursor.next(); }

void ValueRange::take(double v) noexcept {
  // A NaN bound counts as unset and takes the first value. A NaN value compares false, so it
  // cannot displace a number already held.
  if (v < lo || std::isnan(lo)) lo = v;
  if (v > hi || std::isnan(hi)) hi = v;
}

void ValueRange::take(const BoxStats& s) noexcept {
  // A group without a finite value has all-zero statistics, not a value 0.
  if (s.n == 0) return;
  take(s.whisker_low);
  take(s.whisker_high);
  for (double v : s.outliers) take(v);
}

// The interval is the median plus or minus 1.57 * (q3 - q1) / sqrt(n). Quartiles 10 and 20, median
// 14 and n = 25 give 14 - 3.14 = 10.86 and 17.14. n must not be 0; both callers here ask for at
// least 2.
NotchEnds notch_ends(const BoxStats& s) noexcept {
  const double c = (s.q3 - s.q1) * 1.57 / std::sqrt(static_cast<double>(s.n));
  // (quartiles near +-1e308 give an interval past the largest double: its
  // ends are taken through halves and held at the double range)
  const auto end = [&](double sign) {
    const double v = sign > 0 ? c + s.median : s.median - c;
    if (std::isfinite(v)) return v;
    // Halving each quartile before subtracting keeps the difference finite, and the clamp catches
    // the final doubling.
    const double h = s.median * 0.5 + sign * ((s.q3 * 0.5 - s.q1 * 0.5) * 1.57 / std::sqrt(static_cast<double>(s.n)));
    return std::clamp(h * 2.0, -kLargestValue, kLargestValue);
  };
  return {end(-1.0), end(1.0)};
}

void ValueRange::take(const BoxStats& s, bool notched) noexcept {
  take(s);
  // The same limit of two values as in write_box_glyph. The two must agree, or a drawn notch could
  // leave the axis.
  if (!notched || s.n < 2) return;
  const NotchEnds e = notch_ends(s);
  take(e.lo);
  take(e.hi);
}

// With no value taken, or an infinite end, the axis becomes 0 to 1, so later steps always have
// finite ends to divide up.
void ValueRange::settle() noexcept {
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    lo = 0.0;
    hi = 1.0;
  }
}

// SVG rows grow downwards, so the height is subtracted from the bottom. With bottom 446 and a plot
// height of 402, a value halfway up the axis lands on 446 - 201 = 245.
std::int32_t BoxAxis::y(double v) const noexcept {
  return sub32(bottom, text::to_px(axis_part(v, lo, hi, span) * static_cast<double>(plot_height)));
}

BoxAxis padded_axis(const ValueRange& r, const PlotFrame& f) noexcept {
  const auto [lo, hi] = padded_ends(r.lo, r.hi, 0.06);  // the values' own spread, floored where it is 0
  // hi is stored beside the span because hi - lo can overflow to infinity when the ends lie near
  // opposite limits of a double.
  return BoxAxis{lo, hi - lo, add32(f.top, f.plot_height), f.plot_height, hi};
}

std::size_t box_page_reserve(std::size_t count, std::size_t per) noexcept {
  constexpr std::size_t kBase = 18096, kCap = std::size_t(64) << 20;
  // Tested by division, so per * count cannot wrap. 100000 boxes of 1000 bytes exceed the quotient
  // of 670 and get the 64 MiB cap; 10 boxes get 18096 + 10000.
  if (count != 0 && per > (kCap - kBase) / count) return kCap;
  return kBase + per * count;
}

// Opens the SVG element, so it must run before any glyph is written. Six ticks split the axis into
// fifths, from lo at the bottom to hi at the top.
void write_value_frame(PlotFrame& f, std::string_view title, bool gridlines, double lo, double hi) {
  std::string& o = f.out;
  write_svg_open(o, f.width, f.height);
  write_svg_title(o, title, add32(f.left, f.plot_width / 2), 26);
  double tick_values[6], tick_xs[6];
  for (int i = 0; i <= 5; ++i) {
    tick_values[i] = span_point(lo, hi, static_cast<double>(i) / 5.0);
    tick_xs[i] = f.left - 4;
  }
  // All six tick values are needed before the first label is written, as the texts are formed as a
  // set with the step between them.
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::end, TickForm::y_rule, saturated_span(lo, hi) / 5.0);
  for (int i = 0; i <= 5; ++i) {
    const std::int32_t y =
        add32(f.top, text::to_px(static_cast<double>(f.plot_height) * (1.0 - static_cast<double>(i) / 5.0)));
    // The lowest tick gets no grid line, since the axis line already runs there.
    if (i >= 1) write_h_grid_line(o, f.left, add32(f.left, f.plot_width), y, gridlines);
    write_y_tick_label(o, f.left - 4, add32(y, 4), ticks, static_cast<std::size_t>(i));
  }
  write_axis_lines(o, f.left, f.top, f.plot_width, f.plot_height);
}

namespace {

// "#rrggbb" formed once per glyph and reused for fill, stroke and median.
std::array<char, 7> hash_rgb(std::uint32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::array<char, 7> t{'#'};
  // Takes four bits at a time from bit 20 downwards, so 0x6b7280 becomes "6b7280". Bits above the
  // low 24 are ignored.
  for (int i = 0; i < 6; ++i) t[1 + i] = kHex[(c >> (20 - 4 * i)) & 0xF];
  return t;
}

void grey_line(std::string& o, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  put_i(o, "<line x1=\"", x1);
  put_i(o, "\" y1=\"", y1);
  put_i(o, "\" x2=\"", x2);
  put_i(o, "\" y2=\"", y2);
  o.append("\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>");
}

void point(std::string& o, std::int32_t x, std::int32_t y, bool first) {
  if (!first) o.push_back(' ');
  text::append_int(o, x);
  o.push_back(',');
  text::append_int(o, y);
}

}  // namespace

// Whiskers come first, then the body, then the median line, because SVG paints in document order
// and the median has to stay visible over the fill. w is the half-width of the box. A notched body
// is a polygon, a plain one a rect, and each carries its numbers as data attributes.
void write_box_glyph(PlotFrame& f, std::int32_t cx, std::int32_t w, const BoxStats& s, std::uint32_t colour,
                     double fill_opacity, double stroke_width, bool notch, std::string_view label,
                     std::uint32_t index, const BoxAxis& axis) {
  // Nothing to summarise: no box at a made-up 0.
  if (s.n == 0) return;
  // A plot narrower than its margins gives a negative half-width; a negative
  // rect width is invalid SVG, so the glyph collapses onto its centre.
  w = std::max(w, 0);
  std::string& o = f.out;
  const auto rgb_arr = hash_rgb(colour);
  const std::string_view rgb(rgb_arr.data(), rgb_arr.size());
  const std::int32_t y_med = axis.y(s.median), y_q1 = axis.y(s.q1), y_q3 = axis.y(s.q3);
  const std::int32_t y_wl = axis.y(s.whisker_low), y_wh = axis.y(s.whisker_high);
  // The higher quartile has the smaller row, so the minimum is the upper edge.
  const std::int32_t top = std::min(y_q1, y_q3);
  // A notched box of a spread the axis squeezes into one pixel row keeps the
  // box's own 2 px floor, so it does not vanish.
  const bool notched = notch && s.n >= 2;
  const std::int32_t bottom =
      notched && s.q3 != s.q1 ? std::max({y_q1, y_q3, add32(top, 2)}) : std::max(y_q1, y_q3);
  // In 64 bits: quartiles at opposite pixel limits must not overflow.
  const std::int64_t h = std::max<std::int64_t>(
      std::llabs(static_cast<std::int64_t>(y_q1) - static_cast<std::int64_t>(y_q3)), 2);
  // The whisker caps are half as wide as the box: w = 66 gives c2 = 33.
  const std::int32_t c2 = w / 2;

  // The whiskers stop at the box edges, otherwise they would show through a translucent fill.
  grey_line(o, cx, y_wh, cx, top);
  grey_line(o, cx, bottom, cx, y_wl);
  grey_line(o, sub32(cx, c2), y_wh, add32(cx, c2), y_wh);
  grey_line(o, sub32(cx, c2), y_wl, add32(cx, c2), y_wl);

  // Each piece from here on closes the quote of the attribute before it, so a piece moved or
  // dropped breaks the tag.
  put_i(o, notched ? "<polygon data-idx=\"" : "<rect data-idx=\"", index);
  o.append("\" data-lbl=\"");
  text::push_xml_escaped(o, label);
  text::put_lbl(o, "\" data-kv-Median=\"", s.median);
  text::put_lbl(o, "\" data-kv-Q1=\"", s.q1);
  text::put_lbl(o, "\" data-kv-Q3=\"", s.q3);
  if (notched) {
    // Not limited to the box: a confidence interval wider than the quartiles
    // shows as notch points past the box edges (and the value axis covers it).
    const NotchEnds ends = notch_ends(s);
    const std::int32_t y_nhi = axis.y(ends.hi);
    const std::int32_t y_nlo = axis.y(ends.lo);
    // Half the waist at the median: w = 66 gives about 36. The floor of 2 px keeps the waist from
    // closing.
    const std::int32_t d = text::to_px(std::max(static_cast<double>(w) * 0.55, 2.0));
    const std::int32_t xl = sub32(cx, w), xr = add32(cx, w);
    text::put_i(o, "\" data-kv-N=\"", static_cast<std::int64_t>(s.n));
    o.append("\" points=\"");
    // Ten points run clockwise from the upper left corner, pinching in to the median on each side
    // between the two notch ends.
    point(o, xl, top, true);
    point(o, xr, top, false);
    point(o, xr, y_nhi, false);
    point(o, add32(cx, d), y_med, false);
    point(o, xr, y_nlo, false);
    point(o, xr, bottom, false);
    point(o, xl, bottom, false);
    point(o, xl, y_nlo, false);
    point(o, sub32(cx, d), y_med, false);
    point(o, xl, y_nhi, false);
    o.append("\" fill=\"").append(rgb);
    put_f2(o, "\" fill-opacity=\"", fill_opacity);
    o.append("\" stroke=\"").append(rgb);
    put_f2(o, "\" stroke-width=\"", stroke_width);
    o.append("\"/>");
  } else {
    // Min and Max are the whisker ends, so outliers may lie beyond them. Their full count follows
    // below, whatever number is drawn.
    put_v(o, "\" data-kv-Min=\"", s.whisker_low);
    put_v(o, "\" data-kv-Max=\"", s.whisker_high);
    text::put_lbl(o, "\" data-kv-Mean=\"", s.mean);
    put_i(o, "\" data-kv-N=\"", static_cast<std::int64_t>(s.n));
    put_i(o, "\" data-kv-Outliers=\"", static_cast<std::int64_t>(s.outliers.size()));
    put_i(o, "\" x=\"", sub32(cx, w));
    put_i(o, "\" y=\"", top);
    // Doubled in 64 bits, as twice a large half-width would overflow 32.
    put_i(o, "\" width=\"", 2 * static_cast<std::int64_t>(w));
    put_i(o, "\" height=\"", h);
    o.append("\" fill=\"").append(rgb);
    put_f2(o, "\" fill-opacity=\"", fill_opacity);
    o.append("\" rx=\"3\" stroke=\"").append(rgb);
    put_f2(o, "\" stroke-width=\"", stroke_width);
    o.append("\"/>");
  }

  put_i(o, "<line x1=\"", sub32(cx, w));
  put_i(o, "\" y1=\"", y_med);
  put_i(o, "\" x2=\"", add32(cx, w));
  put_i(o, "\" y2=\"", y_med);
  o.append("\" stroke=\"").append(rgb).append("\" stroke-width=\"2.4\"/>");
}

// Points share the box's centre column, so equal outliers cover each other. The axis must come
// from a range that took these statistics, as only then do the points fall inside the plot.
void write_outlier_points(PlotFrame& f, std::int32_t cx, std::span<const double> values, std::uint32_t colour,
                          double radius, const BoxAxis& axis) {
  if (values.empty()) return;
  std::string& o = f.out;
  const auto rgb_arr = hash_rgb(colour);
  const std::string_view rgb(rgb_arr.data(), rgb_arr.size());
  for (double v : values) {
    put_i(o, "<circle cx=\"", cx);
    put_i(o, "\" cy=\"", axis.y(v));
    put_f2(o, "\" r=\"", radius);
    o.append("\" fill=\"").append(rgb).append("\" fill-opacity=\"0.75\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
  }
}

void write_category_label(PlotFrame& f, std::int32_t x, std::string_view label) {
  std::string& o = f.out;
  put_i(o, "<text x=\"", x);
  // Sits 16 px below the plot's bottom edge: 44 + 402 + 16 = 462 on a page 500 high.
  put_i(o, "\" y=\"", add32(add32(f.top, f.plot_height), 16));
  o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\" "
           "class=\"zk-xt\">");
  push_titled_name(o, label, 22);
  o.append("</text>");
}

void write_box_legend_and_titles(PlotFrame& f, std::span<const std::string> names,
                                 std::span<const std::uint32_t> palette, std::string_view x_label,
                                 std::string_view y_label, std::uint32_t right_margin) {
  std::string& o = f.out;
  // The key needs at least two names and enough margin, so the 20 px margin of a single box never
  // gets one. At width 900 with margin 130 it starts at 900 - 130 + 12 = 782.
  if (names.size() >= 2 && right_margin >= 31) {
    const std::int32_t x = add32(sub32(f.width, static_cast<std::int32_t>(right_margin)), 12);
    write_key_column(o, KeyColumn{x, static_cast<double>(f.top), 22.0, static_cast<double>(f.height), 14},
                     names.size(), [&](std::size_t i) -> std::string_view { return names[i]; },
                     [&](std::size_t i) { return series_colour(palette, i); });
  }
  write_x_axis_label(o, x_label, add32(f.left, f.plot_width / 2), add32(f.height, -4));
  write_y_axis_label(o, y_label, 14, f.top, f.plot_height);
}

std::string box_page_buffer(const BoxPlotSpec& spec, std::uint64_t chart_id, std::size_t count) {
  // A drawn value (an outlier, point or swarm dot with its tooltip rows)
  // takes up to about 200 bytes; the tail also lists the tooltip keys. A
  // label of a run of values counts once (marks carry a cut name).
  std::size_t label_bytes = 0;
  for (const std::string& l : spec.labels) label_bytes += l.size();
  // Only an estimate to avoid regrowth; the string can still grow past it. Labels are weighted
  // because a name can be written in several places and escaping lengthens it.
  const std::size_t svg =
      sat_add(box_page_reserve(count) + 4 * label_bytes, capped_reserve(0, 240, spec.values.size()));
  std::string out = html::chart_page_buffer(spec.title, chart_id, html::page_frame_size(spec.title) + svg + html::page_tail_size(hover_upper_bytes(spec.hover_slots) + 1024));
  return out;
}

// The id is drawn once and used for both the buffer and the frame, so the two refer to the same
// chart.
PlotFrame open_box_page(const BoxPlotSpec& spec, std::int32_t side, std::size_t count) {
  const std::uint64_t id = next_chart_id();
  PlotFrame f;
  f.out = box_page_buffer(spec, id, count);
  f.chart_id = id;
  f.width = spec.width;
  f.height = spec.height;
  f.left = 62;
  f.top = 44;
  // side covers both margins: 900 - 192 = 708 puts the right edge at 62 + 708 = 770. A page
  // narrower than side gives a negative width, which write_box_glyph flattens to 0.
  f.plot_width = sub32(spec.width, side);
  // 98 is the top margin of 44 plus 54 below for names and the axis title, so a height of 500
  // leaves 402.
  f.plot_height = add32(spec.height, -98);
  return f;
}

}  // namespace korv::plot

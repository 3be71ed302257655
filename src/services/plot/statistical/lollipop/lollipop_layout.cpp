// Rows, frame, colours and the marks every lollipop variant shares.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/card_name.hpp"

namespace korv::plot {

// Rows are the pairs both lists can supply, so surplus labels or values are not drawn; with no
// pair the result is nullopt, on which the renderers clear their output. Labels, values and groups
// end up in drawing order, while order[i] remembers which input row stands at place i.
std::optional<LollipopRows> prepare_lollipop_rows(const LollipopChart& chart) {
  const std::size_t count = std::min(chart.labels.size(), chart.values.size());
  if (count == 0) return std::nullopt;
  LollipopRows rows;
  rows.count = count;
  const std::string_view word = chart.sort_order;
  if (word.empty() || word == "none") {
    // Unsorted rows keep the whole lists, as the scale reads every value.
    rows.labels = chart.labels;
    rows.values = chart.values;
    // Groups count only when there is exactly one per row. Otherwise rows.groups stays empty, and
    // the colouring below goes by row instead of by group.
    if (chart.groups.size() == count) rows.groups = chart.groups;
    rows.order.resize(count);
    std::iota(rows.order.begin(), rows.order.end(), std::size_t{0});
  } else {
    rows.order = sort_order(count, chart.values, chart.labels, word);
    rows.labels = gather_labels(rows.order, chart.labels);
    rows.values = gather<double>(rows.order, chart.values);
    if (chart.groups.size() == count) rows.groups = gather_labels(rows.order, chart.groups);
  }
  // The range starts inverted, so the first present value sets both ends. If every value is
  // missing it stays +inf to -inf, which zero_scale turns into 0 to 1, as neither end passes its
  // sign test.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = rows.values[i];
    if (is_missing(v)) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  rows.min_value = lo;
  rows.max_value = hi;
  return rows;
}

PlotFrame open_lollipop_frame(const LollipopChart& chart, std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom) {
  // Every variant writes under 1 KB a row.
  PlotFrame f = open_svg_in_page(chart.title, 8192 + 1024 * chart.labels.size(), html::hover_data_json(chart.hover_slots));
  f.width = chart.width;
  f.height = chart.height;
  f.left = left;
  f.top = top;
  // What the margins leave over: a chart 400 wide with margins 56 and 20 gets a plot 324 wide. A
  // chart smaller than its margins gives a negative size, so code that writes sizes has to allow
  // for that.
  f.plot_width = sub32(chart.width, add32(left, right));
  f.plot_height = sub32(chart.height, add32(top, bottom));
  write_svg_open_plot_area(f.out, chart.width, chart.height, left, top, f.plot_width, f.plot_height);
  write_svg_title(f.out, chart.title, chart.width / 2, 26);
  return f;
}

// Returns one colour per drawn row, by group where groups exist and by position otherwise. Palette
// entries repeat once they run out.
std::vector<std::uint32_t> lollipop_row_colors(const LollipopChart& chart, const std::vector<std::string>& groups,
                                               std::size_t count) {
  const auto& pal = chart.palette;
  // no palette: the colour asked for, else the first series colour
  std::vector<std::uint32_t> out(count, one_colour(chart.color, pal));
  if (pal.empty()) return out;
  if (groups.empty()) {
    for (std::size_t i = 0; i < count; ++i) out[i] = pal[i % pal.size()];
    return out;
  }
  // Groups are numbered by first appearance, once per chart.
  std::unordered_map<std::string_view, std::size_t> seen;
  // Rows beyond the end of the groups list keep the colour the vector was filled with.
  for (std::size_t i = 0; i < count && i < groups.size(); ++i) {
    // The argument seen.size() is evaluated before the insertion, so a new group gets the number
    // of groups before it and a known one keeps its own: A, B, A gives 0, 1, 0. The keys are views
    // into groups, which outlives this local map.
    const std::size_t k = seen.try_emplace(groups[i], seen.size()).first->second;
    out[i] = pal[k % pal.size()];
  }
  return out;
}

std::uint32_t lollipop_row_color(const LollipopChart& chart, const std::vector<std::string>& groups,
                                 std::size_t i) {
  // Numbering by first appearance depends only on the rows up to i, so colouring that prefix is
  // enough. Each call repeats the work from row 0; loops over rows should take the whole vector
  // once.
  return lollipop_row_colors(chart, groups, i + 1)[i];
}

// Goes inside a start tag the caller has already opened. It begins with a space and closes its
// last quote, so the next attribute must bring its own leading space. data-idx is the input
// position, not the drawn one, and so survives sorting.
void write_lollipop_point_attrs(PlotFrame& frame, const LollipopRows& rows, std::size_t i, std::string_view group) {
  std::string& o = frame.out;
  text::put_i(o, " data-idx=\"", static_cast<std::int64_t>(rows.order[i]));
  text::put_v(o, "\" data-y=\"", rows.values[i]);
  o.append("\" data-lbl=\"");
  append_card_name(o, rows.labels[i], group);
  o.push_back('"');
}

void write_lollipop_head(PlotFrame& frame, const LollipopRows& rows, std::size_t i, const RealSlots& slots,
                         double cx, double cy, int radius, std::uint32_t colour) {
  std::string& o = frame.out;
  o.append("<circle");
  write_lollipop_point_attrs(frame, rows, i);
  slots.put(o, " cx=\"", cx);
  slots.put(o, "\" cy=\"", cy);
  text::put_i(o, "\" r=\"", radius);
  text::put_hex(o, "\" fill=\"", colour);
  o.append("\"/>");
}

// Leaves the tag unfinished, with the quote of y2 still open. The caller's next text must start
// with a closing quote, add the stroke and end the element with "/>".
void open_lollipop_stem(PlotFrame& frame, const LollipopRows& rows, std::size_t i, const RealSlots& slots,
                        double x1, double y1, double x2, double y2) {
  std::string& o = frame.out;
  o.append("<line");
  write_lollipop_point_attrs(frame, rows, i);
  slots.put(o, " x1=\"", x1);
  slots.put(o, "\" y1=\"", y1);
  slots.put(o, "\" x2=\"", x2);
  slots.put(o, "\" y2=\"", y2);
}

void write_lollipop_x_label(PlotFrame& frame, std::int32_t x, std::int32_t y, std::string_view label) {
  std::string& o = frame.out;
  text::put_i(o, "<text x=\"", x);
  text::put_i(o, "\" y=\"", y);
  o.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
           "fill=\"#6b7280\"");
  // The class text follows a closed attribute directly, so it has to be empty or start with its
  // own space.
  o.append(lollipop_look().x_label_class).push_back('>');
  push_marked_name(o, label, 12);
  o.append("</text>");
}

void write_lollipop_x_label_rotated(PlotFrame& frame, std::int32_t x, std::int32_t y, std::string_view label) {
  std::string& o = frame.out;
  text::put_i(o, "<text x=\"", x);
  text::put_i(o, "\" y=\"", y);
  text::put_i(o, "\" transform=\"rotate(-40 ", x);
  text::put_i(o, " ", y);
  o.append(")\" text-anchor=\"end\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"9\" "
           "fill=\"#6b7280\"");
  o.append(lollipop_look().x_label_class).push_back('>');
  // it slants down to the left from x: cut short of the page's left edge
  // too (the stem's card names it whole)
  constexpr double kCos = 0.766044443, kSin = 0.642787610, kPx = 9.0;
  // Text of length w turned by 40 degrees reaches w * cos 40 to the left, and its 0.8 em height
  // leans a further 0.8 * 9 * sin 40 = 4.6 px that way. With 2 px kept free, x = 60 leaves (60 - 2
  // - 4.6) / 0.766, about 69.7 px of text.
  append_fitted_name(o, label, kPx, (static_cast<double>(x) - 2.0 - 0.8 * kPx * kSin) / kCos, 16);
  o.append("</text>");
}

void write_lollipop_h_grid(PlotFrame& frame, std::int32_t x1, std::int32_t x2, std::int32_t y, bool show) {
  // With hidden_grid set, the line is written even when show is false, and show is passed on so
  // that the writer can tell the two cases apart.
  if (show || lollipop_look().hidden_grid) write_h_grid_line(frame.out, x1, x2, y, show);
}

void write_lollipop_v_grid(PlotFrame& frame, std::int32_t x, std::int32_t y1, std::int32_t y2, bool show) {
  if (show || lollipop_look().hidden_grid) write_v_grid_line(frame.out, x, y1, y2, show);
}

// The limit of 8 rows must match the one in write_lollipop_category: slanted names need the deeper
// margin.
std::int32_t lollipop_bottom_margin(std::size_t count) noexcept { return count < 8 ? 52 : 72; }

// Rounds count / 14 up, so at most 14 names are written: 14 rows give step 1, 15 give 2, and 30
// give 3, which names ten rows. The floor of 1 keeps the modulo in write_lollipop_category defined
// for a count of 0.
std::size_t lollipop_label_step(std::size_t count) noexcept { return std::max<std::size_t>((count + 13) / 14, 1); }

void write_lollipop_category(PlotFrame& frame, const LollipopRows& rows, std::size_t i, std::int32_t x,
                             std::int32_t y) {
  if (i % lollipop_label_step(rows.count) != 0) return;
  if (rows.count < 8) write_lollipop_x_label(frame, x, y, rows.labels[i]);
  else write_lollipop_x_label_rotated(frame, x, y, rows.labels[i]);
}

void write_lollipop_row_label(PlotFrame& frame, std::int32_t x, std::int32_t y, std::string_view label) {
  std::string& o = frame.out;
  text::put_i(o, "<text x=\"", x);
  text::put_i(o, "\" y=\"", y);
  o.append("\" text-anchor=\"end\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"11\" "
           "fill=\"#374151\"");
  o.append(lollipop_look().row_label_class).push_back('>');
  push_marked_name(o, label, 18);
  o.append("</text>");
}

// Tells whether any stem in the half-open range [a, e) passes through the band from top to bottom.
// A tree over the stems holds the smallest top and largest bottom below each node, so a query
// takes logarithmic time.
bool LollipopTexts::stems_cross(std::size_t a, std::size_t e, double top, double bottom) {
  if (a >= e) return false;
  const std::size_t n = stems.size();
  // The tree is rebuilt only when the number of stems changes. Editing a stem in place would leave
  // old reaches in use, and adding stems between queries costs a full rebuild each time.
  if (reach_of_ != n || reach_top_.size() != 2 * n) {
    reach_top_.assign(2 * n, std::numeric_limits<double>::infinity());
    reach_bottom_.assign(2 * n, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < n; ++i) {
      // a stem of no finite extent crosses nothing
      if (!(stems[i].top <= stems[i].bottom)) continue;
      reach_top_[n + i] = stems[i].top;
      reach_bottom_[n + i] = stems[i].bottom;
    }
    // Leaves sit at n to 2n - 1 and parents are filled downwards to node 1, so both children are
    // ready before they are read.
    for (std::size_t i = n; i-- > 1;) {
      reach_top_[i] = std::min(reach_top_[2 * i], reach_top_[2 * i + 1]);
      reach_bottom_[i] = std::max(reach_bottom_[2 * i], reach_bottom_[2 * i + 1]);
    }
    reach_of_ = n;
  }
  double hi = std::numeric_limits<double>::infinity(), lo = -std::numeric_limits<double>::infinity();
  // Climbs from both ends and takes a node where it would otherwise leave the range. For n = 3 and
  // [0, 2), l = 3 and r = 5: nodes 3 and 4 are taken, then l and r meet at 2.
  for (std::size_t l = a + n, r = e + n; l < r; l >>= 1, r >>= 1) {
    if (l & 1) hi = std::min(hi, reach_top_[l]), lo = std::max(lo, reach_bottom_[l]), ++l;
    if (r & 1) --r, hi = std::min(hi, reach_top_[r]), lo = std::max(lo, reach_bottom_[r]);
  }
  // Each stem holds the base, so their union is one span: a band that
  // meets the union meets one of them.
  return hi < bottom && lo > top;
}

// Claims space for a text and returns false if it would cross another row's stem or gets no room.
// A negative align ends the text at x, 0 centres it and a positive one starts it there. The binary
// searches need stems in ascending x.
bool LollipopTexts::take(double x, double baseline, std::string_view shown, double px, int align, bool bold) {
  const double w = name_text_width(shown, px, bold);
  const double x0 = align < 0 ? x - w : align == 0 ? x - 0.5 * w : x;
  // figures rise 0.8 em over the baseline and hardly fall below it
  const double top = baseline - 0.8 * px, bottom = baseline + 0.1 * px;
  // the stems from x0 - 1.5 to x0 + w + 1.5 but those at x itself
  const auto by_x = [](const Stem& a, double v) { return a.x < v; };
  const auto at = [&](double v) {
    return static_cast<std::size_t>(std::lower_bound(stems.begin(), stems.end(), v, by_x) - stems.begin());
  };
  const auto past = [&](double v) {
    return static_cast<std::size_t>(
        std::upper_bound(stems.begin(), stems.end(), v, [](double u, const Stem& b) { return u < b.x; }) -
        stems.begin());
  };
  const std::size_t a = at(x0 - 1.5), e = std::max(a, past(x0 + w + 1.5));
  // Stems within half a pixel of x belong to the label's own row. The clamps keep that gap inside
  // [a, e), so the stretches on either side can be tested separately.
  const std::size_t own_a = std::clamp(at(x - 0.5), a, e), own_e = std::clamp(past(x + 0.5), own_a, e);
  if (stems_cross(a, own_a, top, bottom) || stems_cross(own_e, e, top, bottom)) return false;
  // Room is asked for last, so a text refused for a stem claims none.
  return room.take(x0, top, x0 + w, bottom, 0.0);
}

void write_lollipop_side_value(PlotFrame& frame, std::int32_t tip, std::int32_t y, double v, LollipopTexts* texts) {
  std::string& o = frame.out;
  char num[text::kValueMax];
  const std::string_view label(num, static_cast<std::size_t>(text::write_label(num, v) - num));
  // Past the head, away from the stem, up to the svg's edge (the plot's
  // left one for a negative value); where it does not fit there, on the
  // stem's side, else smaller down to 7 px, else not at all.
  const bool up = v >= 0.0;
  const double right = static_cast<double>(frame.width) - (static_cast<double>(tip) + 9.0);
  const double left = static_cast<double>(tip) - 9.0 - static_cast<double>(frame.left);
  const double w = number_text_width(label, 10.0);
  // The width was measured at 10 px and scales with the size, which is rounded down to half
  // pixels. For w = 30, a room of 32 gives 10, a room of 25 gives 7.5, and a room of 22 gives 6.5,
  // which is under 7 and becomes 0.
  const auto size_in = [&](double room) {
    const double px = w + 2.0 <= room ? 10.0 : std::floor(10.0 * (room - 2.0) / w * 2.0) / 2.0;
    return px >= 7.0 ? px : 0.0;
  };
  const double away = size_in(up ? right : left), back = size_in(up ? left : right);
  // The bracket says whether the outer side wins, on full size or on a tie; comparing it with the
  // sign turns that into right or left. A positive value with no room on its right gives true ==
  // false, hence the left.
  const bool right_side = up == (away >= 10.0 || away >= back);
  const double px = std::max(away >= 10.0 ? away : std::max(away, back), 0.0);
  if (px <= 0.0) return;
  const std::int32_t tx = add32(tip, right_side ? 9 : -9);
  // over the stem, not across it
  const std::int32_t ty = add32(y, right_side == up ? 4 : -4);
  // Without texts no collision is checked; with it, a refused value is simply not written.
  if (texts && !texts->take(tx, ty, label, px, right_side ? 1 : -1)) return;
  text::put_i(o, "<text x=\"", tx);
  text::put_i(o, "\" y=\"", ty);
  o.append(right_side ? "\" text-anchor=\"start\"" : "\" text-anchor=\"end\"");
  o.append(" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"");
  if (px < 10.0) text::append_two_decimals(o, px);
  else o.append("10");
  o.append("\" fill=\"#374151\">");
  o.append(label);
  o.append("</text>");
}

}  // namespace korv::plot

// Point preparation and the value frame shared by the bubble renderers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/text/escape.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bubble/bubble_record.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/hover_room.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

using text::to_px;
using text::put_i;
using text::put_v;

// Scans the points once for their ranges, pads these into axis ends, then lists the drawable
// points in paint order. The entries of order index the spec's own lists, so a renderer walks
// order and reads x, y and sizes through it.
std::optional<BubbleExtent> prepare_bubble_points(const BubbleSpec& spec) {
  // The lists may differ in length; stopping at the shortest keeps every index below valid in all
  // three.
  const std::size_t n = std::min({spec.x.size(), spec.y.size(), spec.sizes.size()});
  if (n == 0) return std::nullopt;
  constexpr double inf = std::numeric_limits<double>::infinity();
  double xmin = inf, xmax = -inf, ymin = inf, ymax = -inf, smin = inf, smax = -inf;
  // A bubble missing its x, y or size is not drawn and shapes no range.
  auto present = [&](std::size_t i) {
    return is_present(spec.x[i]) && is_present(spec.y[i]) && is_present(spec.sizes[i]);
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!present(i)) continue;
    // Sizes count by magnitude, so -30 and 30 get the same radius and the same place in the order.
    const double x = spec.x[i], y = spec.y[i], s = std::fabs(spec.sizes[i]);
    if (x < xmin) xmin = x;
    if (x > xmax) xmax = x;
    if (y < ymin) ymin = y;
    if (y > ymax) ymax = y;
    if (s < smin) smin = s;
    if (s > smax) smax = s;
  }
  BubbleExtent e;
  // n counts the points looked at, missing ones included, so order can be shorter than n.
  e.n = n;
  // Padded by a share of the data's own span (a constant column's size),
  // the ends kept in the double range.
  const double mx = axis_pad(xmin, xmax, 0.08);
  const double my = axis_pad(ymin, ymax, 0.08);
  // With x from 10 to 60 the pad is 0.08 of 50, that is 4, and the axis runs from 6 to 64.
  e.x_lo = saturated_add(xmin, -mx);
  e.x_hi = saturated_add(xmax, mx);
  e.y_lo = saturated_add(ymin, -my);
  e.y_hi = saturated_add(ymax, my);
  e.x_span = e.x_hi - e.x_lo;
  e.y_span = e.y_hi - e.y_lo;
  e.size_abs_min = smin;
  e.size_abs_max = smax;
  e.order.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (present(i)) e.order.push_back(i);
  // Any other word, the default "none" included, puts the largest first. SVG paints later elements
  // over earlier ones, so small bubbles then lie on top of big ones.
  const bool asc = spec.sort_order == "ascending" || spec.sort_order == "asc";
  // A strict weak order: NaN sizes go after every number, in input order.
  auto key = [&](std::size_t i) { return std::fabs(spec.sizes[i]); };
  // The stable sort keeps bubbles of equal size in input order, so the same request paints them
  // the same way each time.
  std::stable_sort(e.order.begin(), e.order.end(), [&](std::size_t a, std::size_t b) {
    const double ka = key(a), kb = key(b);
    const bool na = std::isnan(ka), nb = std::isnan(kb);
    if (na || nb) return !na && nb;
    return asc ? ka < kb : ka > kb;
  });
  return e;
}

namespace {
// The part of the axis from lo to v, through halves past the largest double.
double part_of(double v, double lo, double hi, double span) noexcept {
  return axis_part(v, lo, hi, span);
}
}  // namespace

// The result is a whole pixel held in a double. On a plot 824 wide, an x halfway along the axis
// gives 56 + 412 = 468.
double BubbleGeometry::cx(const BubbleExtent& e, double x) const noexcept {
  return static_cast<double>(add32(left, to_px(plot_width * part_of(x, e.x_lo, e.x_hi, e.x_span))));
}

// SVG's y grows downwards, so the value's share is taken off the plot's bottom edge: at height 500
// that edge is 38 + 410 = 448, and a y halfway up lands at 448 - 205 = 243.
double BubbleGeometry::cy(const BubbleExtent& e, double y) const noexcept {
  return static_cast<double>(
      sub32(add32(top, plot_height), to_px(plot_height * part_of(y, e.y_lo, e.y_hi, e.y_span))));
}

// With sizes from 10 to 50 and radii from 4 to 40, a size of -30 is halfway along the spread and
// gets 0.5 * 36 + 4 = 22.
double BubbleGeometry::radius(const BubbleSpec& s, const BubbleExtent& e, double size) const noexcept {
  // (sizes however close keep their own spread; equal sizes take the least radius)
  const double d = axis_span(e.size_abs_min, e.size_abs_max);
  const double r = ((std::fabs(size) - e.size_abs_min) / d) * (s.max_size - s.min_size) + s.min_size;
  // Negative sizes options would otherwise write invalid negative radii.
  return r < 0 ? 0.0 : r;
}

// Must run before the axes, bubbles and key, which all append to the buffer made here. The svg
// element stays open until close_bubble_frame ends it.
PlotFrame open_bubble_frame(const BubbleSpec& spec, const BubbleExtent& ext, std::int32_t plot_width) {
  PlotFrame f;
  f.width = spec.width;
  f.height = spec.height;
  f.left = 56;
  f.top = 38;
  f.plot_width = plot_width;
  // The 90 is the 38 above the plot plus 52 below it, where the tick labels and the x title go.
  f.plot_height = sub32(spec.height, 90);
  // A bubble with its tooltip attributes takes up to about 360 bytes past
  // its label and category, which it may write twice; room never written
  // costs nothing, a short one moves the whole page.
  std::size_t texts = 0;
  for (const std::string& t : spec.labels) texts += t.size();
  for (const std::string& t : spec.categories) texts += t.size();
  const std::size_t svg = capped_reserve(18096 + 2 * texts, 480, ext.n);
  f.chart_id = next_chart_id();
  // The 2 is the length of the empty list "[]" that close_bubble_frame writes when there is no
  // hover data.
  f.out = html::chart_page_buffer(spec.title, f.chart_id, html::page_frame_size(spec.title) + svg + html::page_tail_size(spec.hover.empty() ? 2 : hover_upper_bytes(spec.hover)));
  write_svg_open_plot_area(f.out, f.width, f.height, f.left, f.top, f.plot_width, f.plot_height);
  write_svg_title(f.out, spec.title, add32(f.left, f.plot_width / 2), 26);
  return f;
}

void write_bubble_axes(PlotFrame& f, const BubbleSpec& spec, const BubbleExtent& ext) {
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height;
  // Each axis writes its ticks in one form.
  const AxisMap xm = axis_map(ext.x_lo, ext.x_hi, PW), ym = axis_map(ext.y_lo, ext.y_hi, PH);
  // All label positions of an axis are worked out before any is written, because the tick texts
  // are made for the whole axis at once.
  double xx[7], yx[6];
  for (int i = 0; i <= 6; ++i) xx[i] = add32(L, to_px(PW * (i / 6.0)));
  // These are x positions too: every y label ends at the same place, 4 pixels left of the plot.
  for (int j = 0; j <= 5; ++j) yx[j] = L - 4;
  const AxisTickTexts xt = map_tick_texts(xm, 6, xx, TickAnchor::middle, TickForm::x_rule);
  const AxisTickTexts yt = map_tick_texts(ym, 5, yx, TickAnchor::end, TickForm::y_rule);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t X = static_cast<std::int32_t>(xx[i]);
    // Tick 0 lies on the plot's left edge, where the axis line goes, so it gets a label but no
    // grid line.
    if (i >= 1) write_v_grid_line(f.out, X, T, add32(T, PH), spec.gridlines);
    write_x_tick_label(f.out, X, add32(add32(T, PH), 14), xt, static_cast<std::size_t>(i));
  }
  for (int j = 0; j <= 5; ++j) {
    const double fr = j / 5.0;
    // Ticks count up from the bottom: with a plot height of 410, j = 1 gives 38 + 328 = 366, and j
    // = 5 gives the top edge.
    const std::int32_t Y = add32(T, to_px(PH * (1 - fr)));
    if (j >= 1) write_h_grid_line(f.out, L, add32(L, PW), Y, spec.gridlines);
    write_y_tick_label(f.out, L - 4, add32(Y, 4), yt, static_cast<std::size_t>(j));
  }
  write_axis_lines(f.out, L, T, PW, PH);
  write_x_axis_label(f.out, spec.x_label, add32(L, PW / 2), sub32(f.height, 4));
  write_y_axis_label(f.out, spec.y_label, 14, T, PH);
}

// A name is appended only when its text is new, so names and seen grow in step and a position
// found in seen is also the index into names. The names are views into cats, whose strings must
// outlive this object.
BubbleCategories::BubbleCategories(std::span<const std::string> cats, std::size_t n) {
  const std::size_t m = std::min(n, cats.size());
  for (std::size_t i = 0; i < m; ++i)
    if (!cats[i].empty() && seen.add(cats[i]).second) names.emplace_back(cats[i]);
}

// Slot 0 is also the answer when there are no names at all, so a caller must not take it as proof
// that names has a first entry.
std::size_t BubbleCategories::at(std::string_view c) const {
  const std::size_t k = seen.find(c);
  return k < names.size() ? k : 0;
}

// On a thinned page the slots come from the whole request, so a category keeps its colour
// whichever points remain. With A, B and C in the whole and only A and C drawn, C stays in slot 2
// while the key leaves B out.
BubbleCategories bubble_categories(const BubbleSpec& spec, const BubbleExtent& ext, std::uint8_t v) {
  const bool own = v == BUBBLE_CATEGORICAL || v == BUBBLE_LABELED || v == BUBBLE_OUTLINED;
  if (!own) return BubbleCategories({}, ext.n);
  if (spec.category_names.empty()) return BubbleCategories(spec.categories, ext.n);
  // a thinned page: every category of the whole, its key those drawn
  BubbleCategories cats(spec.category_names, spec.category_names.size());
  std::vector<char> drawn(cats.names.size(), 0);
  for (std::size_t I = 0; I < std::min(ext.n, spec.categories.size()); ++I)
    if (const std::size_t k = cats.seen.find(spec.categories[I]); k < drawn.size()) drawn[k] = 1;
  cats.key = drawn_key(drawn);
  return cats;
}

// The labeled variant colours by category as well but gets no key.
bool bubble_keyed(std::uint8_t v, const BubbleCategories& cats) noexcept {
  return (v == BUBBLE_CATEGORICAL || v == BUBBLE_OUTLINED) && !cats.names.empty();
}

// Both widths include the 56 at the left, leaving 140 or 20 at the right. At width 900 a keyed
// plot is 704 wide and ends at 760, 10 pixels short of the key column at 770.
std::int32_t bubble_plot_width(const BubbleSpec& spec, bool keyed) noexcept {
  return sub32(spec.width, keyed ? 196 : 76);
}

// A point with no entry in the category list takes its own index in the categorical variant, so
// colours go round point by point. The slot is not reduced to a palette's length here.
std::size_t bubble_colour_slot(const BubbleSpec& spec, const BubbleCategories& cats, std::uint8_t v, std::size_t I) {
  if (I < spec.categories.size()) return cats.at(spec.categories[I]);
  return v == BUBBLE_CATEGORICAL ? I : 0;
}

void write_bubble_card(std::string& o, const BubbleSpec& spec, const BubbleCategories& cats, std::uint8_t v,
                       std::size_t I, std::size_t K) {
  if (v == BUBBLE_CATEGORICAL) put_i(o, "\" data-series=\"", static_cast<std::int64_t>(cats.key.of(K)));
  // The labeled variant writes its data-y further down; writing it here too would repeat the
  // attribute.
  if (v != BUBBLE_LABELED) put_v(o, "\" data-y=\"", spec.y[I]);
  if (v == BUBBLE_CATEGORICAL) {
    if (I < spec.categories.size()) {
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, spec.categories[I]);
    }
  } else if (v != BUBBLE_LABELED && I < spec.labels.size()) {
    o.append("\" data-lbl=\"");
    // an outlined bubble names its category too
    const bool named = v == BUBBLE_OUTLINED && I < spec.categories.size();
    append_card_name(o, spec.labels[I], named ? std::string_view(spec.categories[I]) : std::string_view());
  } else if (v == BUBBLE_LABELED) {
    // every bubble's card: its name, written or not, its place and its size
    o.push_back('"');
    if (I < spec.labels.size()) append_card_label(o, spec.labels[I], {});
    // This starts with a space, not a closing quote like the other pieces, because the data-idx
    // value was already closed above.
    put_v(o, " data-x=\"", spec.x[I]);
    put_v(o, "\" data-y=\"", spec.y[I]);
    put_v(o, "\" data-kv-size=\"", spec.sizes[I]);
  }
}

void write_bubble_key(PlotFrame& f, const BubbleSpec& spec, const BubbleCategories& cats,
                      std::span<const std::uint32_t> colours) {
  constexpr std::size_t kKeyLimit = 20;
  const std::vector<std::string_view>& uniq = cats.names;
  const std::span<const std::uint32_t> P = colours.empty() ? spec.palette : colours;
  // Row j is turned into its colour slot for both the text and the colour, so a key that skips
  // undrawn categories still matches the bubbles. At height 500 the rows have from 42 to 496 at
  // steps of 20, so the limit of 20 entries comes before the page's foot.
  write_key_column(f.out,
                   KeyColumn{sub32(spec.width, 130), static_cast<double>(f.top) + 4.0, 20.0,
                             static_cast<double>(f.height) - 4.0, kKeyLimit},
                   cats.key.count(uniq.size()), [&](std::size_t j) { return uniq[cats.key.name(j)]; },
                   [&](std::size_t j) { return series_colour(P, cats.key.name(j)); });
}

// Comes last, after any key: it moves the page text out of the frame, which must not be written to
// afterwards.
std::string close_bubble_frame(PlotFrame&& f, const BubbleSpec& spec) {
  std::string out = std::move(f.out);
  out.append("</svg>");
  if (spec.hover.empty()) {
    html::write_page_tail(out, f.chart_id, "[]");
  } else {
    html::write_page_tail(out, f.chart_id, html::hover_data_json(spec.hover));
  }
  return out;
}

}  // namespace korv::plot

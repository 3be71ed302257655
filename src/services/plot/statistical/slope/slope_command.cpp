// The `build_slope` command and the dispatch of the slope renderer.
#include <algorithm>
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/plot/statistical/common/chart_command.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {

namespace slope {

// Leaves the tag open after the label's closing quote, so the caller must go on with an attribute
// that starts with a space and close the tag itself.
void open_row_mark(std::string& svg, std::string_view tag, std::size_t i, std::string_view label) {
  svg.push_back('<');
  svg.append(tag);
  text::put_i(svg, " data-idx=\"", static_cast<std::int64_t>(i));
  svg.append("\" data-lbl=\"");
  text::push_xml_escaped(svg, label);
  svg.push_back('"');
}

// Each control point sits at the height of its own end, so the curve leaves and arrives level.
// With columns at 100 and 600 and c = 200 it runs from 100 through 300 at yl, then 400 at yr, to
// 600. The quote of the d attribute is left open for the caller.
void put_curve_d(std::string& svg, const SlopeLayout& l, std::int32_t yl, std::int32_t yr, std::int32_t c) {
  text::put_i(svg, " d=\"M ", l.x_left);
  text::put_i(svg, " ", yl);
  text::put_i(svg, " C ", sat_add32(l.x_left, c));
  text::put_i(svg, " ", yl);
  text::put_i(svg, " ", sat_add32(l.x_right, -static_cast<std::int64_t>(c)));
  text::put_i(svg, " ", yr);
  text::put_i(svg, " ", l.x_right);
  text::put_i(svg, " ", yr);
}

// Both vectors are indexed by row and must be equally long. Labels at 100, 104 and 108 end at 100,
// 111 and 122.
void spread_labels(std::vector<std::int32_t>& ys, std::vector<char>& on, std::int32_t lo, std::int32_t hi) {
  // Between baselines: the 9 px labels' line and a pixel to spare.
  constexpr std::int64_t kGap = 11;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < ys.size(); ++i)
    if (on[i]) at.push_back(i);
  if (at.size() < 2) return;
  // Only the row indices are sorted, so ys stays in row order; the stable sort keeps rows of equal
  // height in their row order.
  std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) { return ys[a] < ys[b]; });
  // More labels than the height holds a line apart: every k-th is kept, so
  // that those kept fit between lo and hi.
  const double height = static_cast<double>(std::int64_t(hi) - lo);
  // The height is shared among the gaps between labels, one fewer than the labels; the return
  // above rules out a division by zero. With no height at all the step is the whole count, which
  // keeps just the top label.
  const std::size_t every =
      height > 0.0 ? label_step(height / static_cast<double>(at.size() - 1), static_cast<double>(kGap)) : at.size();
  if (every > 1) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < at.size(); ++k) {
      // Compacts in place: kept never passes k, so no index is overwritten before it is read.
      if (k % every == 0)
        at[kept++] = at[k];
      else
        on[at[k]] = 0;
    }
    at.resize(kept);
    if (at.size() < 2) return;
  }
  // One pair nearer than the gap is enough to run the passes below; otherwise every label stays
  // exactly at its own height.
  bool close = false;
  for (std::size_t k = 1; k < at.size(); ++k) close = close || std::int64_t(ys[at[k]]) - ys[at[k - 1]] < kGap;
  if (!close) return;
  // Down from the top, then, past the bottom, back up; a side with more
  // labels than its height holds keeps them in order from the top.
  for (std::size_t k = 1; k < at.size(); ++k)
    ys[at[k]] = sat_add32(std::max<std::int64_t>(ys[at[k]], std::int64_t(ys[at[k - 1]]) + kGap), 0);
  // With hi = 496, labels at 480, 490 and 495 come out of the downward pass at 480, 491 and 502.
  // The last is then set to 496 and the others pushed up to 485 and 474.
  if (ys[at.back()] > hi) {
    ys[at.back()] = hi;
    for (std::size_t k = at.size() - 1; k-- > 0;)
      ys[at[k]] = sat_add32(std::min<std::int64_t>(ys[at[k]], std::int64_t(ys[at[k + 1]]) - kGap), 0);
    // The upward pass can lift the top labels over lo, so those are laid again from lo downwards
    // until one already stands at lo or below it.
    for (std::size_t k = 0; k < at.size() && ys[at[k]] < lo; ++k)
      ys[at[k]] = sat_add32(k == 0 ? lo : std::max<std::int64_t>(lo, std::int64_t(ys[at[k - 1]]) + kGap), 0);
  }
}

void write_row_ends(std::string& svg, const SlopeRenderSpec& spec, const SlopeLayout& l, std::size_t i,
                    std::int32_t yl, std::int32_t yr, std::string_view colour, double r, double left, double right,
                    const LabelPlaces& places) {
  // An end with a missing value gets neither dot nor label.
  const bool has_left = is_present(l.left_values[i]), has_right = is_present(l.right_values[i]);
  // Dots mark the true heights yl and yr, while labels use the spread heights in places, so a
  // label may stand a little off its dot.
  if (has_left) write_slope_dot(svg, l.x_left, yl, colour, r);
  if (has_right) write_slope_dot(svg, l.x_right, yr, colour, r);
  // This return must come before places is indexed: place_labels leaves its vectors empty when no
  // text is shown.
  if (!spec.show_text) return;
  if (has_left && places.on_left[i]) write_slope_left_label(svg, l.x_left, places.left[i], l.labels[i], left);
  if (has_right && places.on_right[i])
    write_slope_right_label(svg, l.x_right, places.right[i], l.labels[i], right, spec.width);
}

namespace {

// Each row's card where the payload gives none: its name and its value in
// each column that has one.
std::string row_cards_json(const SlopeRenderSpec& spec, const SlopeLayout& l) {
  // each card a row's name and the two column titles as a card writes
  // them, a value 32 bytes with its row
  const std::size_t titles = card_text_most(spec.left_title) + card_text_most(spec.right_title) + 80;
  CardList list(sat_add(card_texts_most(l.labels), sat_mul(l.count, titles + 32)));
  for (std::size_t i = 0; i < l.count; ++i) {
    // A card is opened even for a row with both values missing, so that card i still belongs to
    // the mark whose data-idx is i.
    list.open(l.labels[i], {});
    if (is_present(l.left_values[i])) list.row(spec.left_title, l.left_values[i]);
    if (is_present(l.right_values[i])) list.row(spec.right_title, l.right_values[i]);
  }
  return std::move(list).take();
}

}  // namespace

PlotFrame open_slope_page(const SlopeRenderSpec& spec, const SlopeLayout& l, std::size_t per_row) {
  // Titles count six times because one character can grow into a six-byte entity when escaped.
  // Labels count three times, for the data-lbl attribute and the text at either end.
  const std::size_t svg_bytes =
      capped_reserve(2048 + 6 * (spec.title.size() + spec.left_title.size() + spec.right_title.size()) +
                         3 * text_bytes(l.labels),
                     per_row, l.count);
  bool moved = false;
  // order[i] is the input row drawn at place i, so any difference from i means the sort moved
  // something.
  for (std::size_t i = 0; i < l.order.size() && !moved; ++i) moved = l.order[i] != i;
  // These cards are built from the layout, which is already in drawn order, so they need no
  // reordering.
  if (spec.hover_slots.empty()) return open_svg_in_page(spec.title, svg_bytes, row_cards_json(spec, l));
  // With fewer slots than rows, an index from order could run past the end, so the slots go out as
  // they were given.
  if (!moved || spec.hover_slots.size() < l.count)
    return open_svg_in_page(spec.title, svg_bytes, html::hover_data_json(spec.hover_slots));
  std::vector<HoverSlot> hover;
  hover.reserve(spec.hover_slots.size());
  for (std::size_t p : l.order) hover.push_back(spec.hover_slots[p]);
  // Slots beyond the row count keep their place at the end: order 2, 0, 1 turns slots A, B, C, D
  // into C, A, B, D.
  hover.insert(hover.end(), spec.hover_slots.begin() + static_cast<std::ptrdiff_t>(l.count), spec.hover_slots.end());
  return open_svg_in_page(spec.title, svg_bytes, html::hover_data_json(hover));
}

void close_slope(std::string& out, PlotFrame&& f) {
  append_page(out, close_svg_in_page(std::move(f)));
}

}  // namespace slope

std::string render_slope(const SlopeRenderSpec& spec) {
  std::string out;
  // Each arm appends to out and leaves it alone when the layout has no row, which is how an empty
  // text comes back.
  switch (spec.variant) {
    case SLOPE_MONOCHROME: render_slope_monochrome(out, spec); break;
    case SLOPE_HIGHLIGHTED: render_slope_highlighted(out, spec); break;
    case SLOPE_BUMPS: render_slope_bumps(out, spec); break;
    case SLOPE_CURVED: render_slope_curved(out, spec); break;
    case SLOPE_THICK: render_slope_thick(out, spec); break;
    case SLOPE_DIVERGING: render_slope_diverging(out, spec); break;
    case SLOPE_STEPPED: render_slope_stepped(out, spec); break;
    case SLOPE_BASIC: render_slope_basic(out, spec); break;
  }
  return out;
}

namespace {

void build_into(std::string_view json, std::string& out) {
  // The spec's spans point into these parsed lists, so they must live until rendering is done.
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  // Named empty lists let the conditionals below yield references; a temporary in their place
  // would leave a span dangling.
  static const std::vector<std::string> no_texts;
  static const std::vector<double> no_values;
  SlopeRenderSpec spec;
  spec.title = all.title;
  spec.hover_slots = parse_hover_slots(o);
  spec.left_title = o.left_label.value_or("Before");
  spec.right_title = o.right_label.value_or("After");
  spec.variant = resolve_slope_variant(o.variant ? std::string_view(*o.variant) : "basic");
  spec.palette = resolve_palette(o);
  spec.show_text = o.show_text.value_or(true);
  spec.width = o.width.value_or(700);
  spec.height = o.height.value_or(500);
  spec.sort_mode = o.sort_order.value_or("none");
  spec.labels = all.data.labels ? *all.data.labels : no_texts;
  spec.left_values = all.data.left ? *all.data.left : no_values;
  spec.right_values = all.data.right ? *all.data.right : no_values;
  say_first_drawn("slope",
                  {{"labels", spec.labels.size()}, {"left", spec.left_values.size()},
                   {"right", spec.right_values.size()}},
                  "rows");
  // past the page's budget its rows are thinned, every number kept the whole's
  SlopeRows thinned;
  // Must run before the render. When it thins, it points the spec's spans at the vectors in
  // thinned, which therefore has to outlive the call to render_slope.
  thin_slope(spec, thinned);
  append_page(out, finish_chart_page(render_slope(spec), o));
}

}  // namespace

void build_slope(std::string_view json, std::string& out) {
  run_chart_command("slope", [&] { build_into(json, out); });
}

}  // namespace korv::plot

KORV_REGISTER_CALL(build_slope, ::korv::plot::build_slope)
KORV_THINNING(build_slope, ::korv::kDecimateForm)

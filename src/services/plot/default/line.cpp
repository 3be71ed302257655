#include "services/plot/default/line.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/default/chart_types.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"

namespace korv::plot {
namespace {

using text::append_int;
using text::append_two_decimals;
using text::put_f2;
using text::put_v;
using text::put_hex;
using text::put_i;
using text::to_px;

}  // namespace

std::string render_default_line(std::string_view title, std::span<const std::string> labels,
                                std::span<const double> values, std::int32_t width, std::int32_t height,
                                const std::vector<HoverSlot>& hover, std::uint32_t colour, std::string_view x_label,
                                std::string_view y_label, bool gridlines, bool show_points,
                                std::string_view sort_mode, std::span<const double> positions) {
  const std::size_t n = std::min(labels.size(), values.size());
  if (n < 2) return {};
  const bool by_value = positions.size() >= n && (sort_mode.empty() || sort_mode == "none");

  const SortedLabelsValues sorted = sort_labels_values(labels.first(n), values.first(n), sort_mode);
  const std::vector<std::string>& lab = sorted.labels;
  const std::vector<double>& val = sorted.values;
  // Tooltips follow their points when the sort moved them and there is one
  // slot per point.
  const std::vector<HoverSlot>* tips = &hover;
  std::vector<HoverSlot> sorted_tips;
  if (!(sort_mode.empty() || sort_mode == "none") && hover.size() >= n) {
    const std::vector<std::size_t> order = sort_order(n, values.first(n), labels.first(n), sort_mode);
    sorted_tips = gather<HoverSlot>(order, std::span<const HoverSlot>(hover));
    sorted_tips.insert(sorted_tips.end(), hover.begin() + static_cast<std::ptrdiff_t>(n), hover.end());
    tips = &sorted_tips;
  }

  const PresentRange range = present_range(val);
  const SignedScale scale = signed_scale_in_units(range, fitted_top(range.hi));

  // Past the page's budget the line draws each pixel column's first, last,
  // least and greatest, where it breaks and every marker's point, each at
  // its own place; its scale, markers and names are the whole's. (A line
  // over x positions is cut as before.)
  DrawnItems at({}, n);
  const std::size_t s_mark = std::max<std::size_t>(1, (n + 29) / 30);
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance && !by_value) {
    std::vector<std::size_t> marked;
    if (show_points)
      for (std::size_t i = 0; i < n; i += s_mark) marked.push_back(i);
    const std::span<const double> line[] = {std::span<const double>(val)};
    at = DrawnItems(plan_line_columns(n, add32(width, -72), keep, {.values = line, .breaks = line, .marked = marked}),
                    n);
    note_thinned(at.size(), n, "points", kDecimateForm);
    note_whole_values(val);
  }
  const std::size_t D = at.size();
  auto place = [&](std::size_t d) { return at[d]; };
  const std::vector<std::string> drawn_labels = texts_at(at.at, lab);
  const std::vector<double> drawn_values = values_at(at.at, val);
  if (at.thinned()) {
    sorted_tips = gather_grid_kept(std::span<const HoverSlot>(*tips), 1, n, std::array<std::size_t, 1>{0}, at.at);
    tips = &sorted_tips;
  }
  const std::span<const std::string> card_labels = at.thinned() ? drawn_labels : std::span<const std::string>(lab);
  const std::span<const double> drawn = at.thinned() ? drawn_values : std::span<const double>(val);

  // A point writes its value, its label quoted in the run's label list and
  // its coordinates: about 50 bytes past the label, written up to twice
  // escaped. Room never written costs nothing; a short one moves the page.
  const std::string hover_json = tips->empty() ? std::string("[]") : html::hover_data_json(*tips);
  std::size_t label_bytes = 0;
  for (std::size_t d = 0; d < D; ++d) label_bytes += card_labels[d].size();
  const std::size_t svg = capped_reserve(24000 + 4 * label_bytes, 80, D);

  const std::uint64_t id = next_chart_id();
  if (colour == 0) colour = 0x636efa;
  std::string o = html::chart_page_buffer(title, id, html::page_frame_size(title) + svg + html::page_tail_size(hover_json.size()));

  const std::int32_t PW = add32(width, -72);
  const std::int32_t PH = add32(height, -84);
  const std::int32_t B = add32(height, -48);
  const std::int32_t R = add32(width, -20);
  note_svg_width(width);
  put_i(o, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", width);
  put_i(o, "\" height=\"", height);
  put_i(o, "\" viewBox=\"0 0 ", width);
  put_i(o, " ", height);
  o.append("\"><rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/><title>");
  if (title.empty()) o.append("Chart");
  else text::push_xml_escaped(o, title);
  o.append("</title>");
  if (!title.empty()) write_title_text(o, title, width / 2, 22, 14);
  // The value axis's texts in one form.
  double tick_xs[64];
  std::fill(tick_xs, tick_xs + 64, 48.0);
  const AxisTickTexts ticks = scale_tick_texts(
      scale, std::span<const double>(tick_xs, static_cast<std::size_t>(std::clamp(scale.steps + 1, 1, 64))),
      TickAnchor::end, TickForm::whole_from_1000);
  for (int k = 0; k <= 5; ++k) {
    const std::int32_t y = add32(to_px((1.0 - k / 5.0) * PH), 36);
    if (k > 0) {
      put_i(o, "<line x1=\"52\" y1=\"", y);
      put_i(o, "\" x2=\"", R);
      put_i(o, "\" y2=\"", y);
      o.append("\" stroke=\"#e2e8f0\" stroke-width=\"0.5\" class=\"zk-gl\"");
      if (!gridlines) o.append(" style=\"display:none\"");
      o.append("/>");
    }
    put_i(o, "<text x=\"48\" y=\"", add32(y, 3));
    o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"");
    append_tick_px(o, ticks.font_px());
    o.append("\" fill=\"#6b7280\" class=\"zk-yt\">");
    ticks.append(o, static_cast<std::size_t>(k));
    o.append("</text>");
  }
  put_i(o, "<line x1=\"52\" y1=\"36\" x2=\"52\" y2=\"", B);
  o.append("\" stroke=\"#6b7280\" stroke-width=\"1\" class=\"zk-ax-y\"/>");
  put_i(o, "<line x1=\"52\" y1=\"", B);
  put_i(o, "\" x2=\"", R);
  put_i(o, "\" y2=\"", B);
  o.append("\" stroke=\"#6b7280\" stroke-width=\"1\" class=\"zk-ax-x\"/>");
  // Values below 0 lower the axis start; 0 keeps a line of its own.
  const std::int32_t zero = sub32(B, scale.zero_offset(PH));
  if (scale.crosses_zero()) write_zero_line_h(o, 52, R, zero);
  if (!y_label.empty()) {
    const std::int32_t yc = add32(PH / 2, 36);
    put_i(o, "<text x=\"14\" y=\"", yc);
    put_i(o, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\" "
             "transform=\"rotate(-90,14,", yc);
    o.append(")\" class=\"zk-yl\">");
    text::push_xml_escaped(o, y_label);
    o.append("</text>");
  }
  if (!x_label.empty()) {
    put_i(o, "<text x=\"", add32(PW / 2, 52));
    put_i(o, "\" y=\"", add32(height, -4));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\" "
             "class=\"zk-xl\">");
    text::push_xml_escaped(o, x_label);
    o.append("</text>");
  }

  const double step = static_cast<double>(PW) / static_cast<double>(n - 1);
  // A linear x axis over the positions' range; halves keep a range wider
  // than the largest double finite. One position alone stands mid-axis.
  double lo = 0.0, hi = 0.0;
  if (by_value) {
    lo = hi = positions[0];
    for (std::size_t i = 0; i < n; ++i) lo = std::min(lo, positions[i]), hi = std::max(hi, positions[i]);
  }
  const double half_span = hi / 2 - lo / 2;
  auto share_x = [&](double v) { return half_span > 0 ? (v / 2 - lo / 2) / half_span : 0.5; };
  auto xi = [&](std::size_t i) {
    if (by_value) return add32(to_px(share_x(positions[i]) * PW), 52);
    return add32(to_px(static_cast<double>(i) * step), 52);
  };
  auto yi = [&](std::size_t i) { return sub32(zero, to_px(scale.share(val[i]) * PH)); };

  // The line breaks at a missing value: one polyline per run of two or more
  // present points. A run is one mark for its points: it carries the hover
  // index of its first point, and the labels as a JSON list, so that the page
  // script can name the point nearest the pointer.
  // The labels are written once; a run names its points from its first.
  write_card_names(o, card_labels, D, {});
  for_each_present_run(drawn, [&](std::size_t a, std::size_t e) {
    if (e - a < 2) return;
    write_point_card_head(o, 0, a, e, [&](std::size_t d) { return drawn[d]; }, 0);
    put_hex(o, "\" fill=\"none\" stroke=\"", colour);
    o.append("\" stroke-width=\"2\" stroke-linecap=\"round\" points=\"");
    for (std::size_t d = a; d < e; ++d) {
      if (d != a) o.push_back(' ');
      append_int(o, xi(place(d)));
      o.push_back(',');
      append_int(o, yi(place(d)));
    }
    o.append("\"/>");
  });

  if (show_points) {
    // (a marker's slot is its point's among those drawn)
    for (std::size_t d = 0; d < D; ++d) {
      const std::size_t i = place(d);
      if (i % s_mark != 0 || is_missing(val[i])) continue;
      put_i(o, "<circle data-idx=\"", static_cast<std::int64_t>(d));
      put_v(o, "\" data-y=\"", val[i]);
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, lab[i]);
      put_i(o, "\" cx=\"", xi(i));
      put_i(o, "\" cy=\"", yi(i));
      put_hex(o, "\" r=\"4\" fill=\"", DEFAULT_PALETTE[i % DEFAULT_PALETTE.size()]);
      o.append("\" stroke=\"#fff\" stroke-width=\"1.5\"/>");
    }
  }
  if (by_value) {
    // Ticks at fifths of the range, as the scatter chart writes them.
    const double span = half_span > 0 ? half_span * 2 : 0.0;
    const int last = span > 0 ? 5 : 0;
    // The axis's texts in one form (the fine one below a step of 0.1).
    double x_values[6], x_at[6];
    for (int k = 0; k <= last; ++k) {
      x_values[k] = last ? lo + (hi / 5 - lo / 5) * k : lo;
      x_at[k] = add32(to_px((last ? k / 5.0 : 0.5) * PW), 52);
    }
    const std::size_t count = static_cast<std::size_t>(last) + 1;
    const AxisTickTexts x_ticks(std::span<const double>(x_values, count), std::span<const double>(x_at, count),
                                TickAnchor::middle, TickForm::two_decimals, span / 5, 9.0, 0, 0.1);
    for (int k = 0; k <= last; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      write_tick_text(o, static_cast<std::int32_t>(x_at[k]), add32(height, -34), x_ticks, i, kXTickPaint);
    }
    o.append("</svg>");
    html::write_page_tail(o, id, hover_json);
    return o;
  }
  const std::size_t t = std::max<std::size_t>(1, (n + 11) / 12);
  for (std::size_t i = 0; i < n; i += t) {
    const std::string name = marked_name(lab[i], 10);
    put_i(o, "<text x=\"", xi(i));
    put_i(o, "\" y=\"", add32(height, -34));
    o.append("\" text-anchor=\"").append(name_anchor(name, xi(i), 9.0));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" class=\"zk-xt\">");
    text::push_xml_escaped(o, name);
    o.append("</text>");
  }
  o.append("</svg>");
  html::write_page_tail(o, id, hover_json);
  return o;
}

void line_type_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                   std::int32_t margin, std::int32_t plot_width, std::int32_t plot_height,
                   const SignedScale& scale, bool vertical) {
  const std::size_t n = values.size();
  // One value is one point, at the start of the category axis.
  if (n == 0 || colours.empty()) return;
  const double steps = static_cast<double>(std::max<std::size_t>(n - 1, 1));
  const double sx = static_cast<double>(plot_width) / steps;
  const double sy = static_cast<double>(plot_height) / steps;
  auto point = [&](std::size_t i, std::int32_t& x, std::int32_t& y) {
    if (vertical) {
      x = to_px(static_cast<double>(i) * sx + margin);
      y = sub32(add32(margin, plot_height), scale_offset(scale, values[i], plot_height));
    } else {
      x = add32(scale_offset(scale, values[i], plot_width), margin);
      y = to_px(static_cast<double>(i) * sy + margin);
    }
  };
  auto dot = [&](std::size_t i, std::int32_t x, std::int32_t y) {
    put_i(out, "<circle cx=\"", x);
    put_i(out, "\" cy=\"", y);
    out.append("\" r=\"3\" fill=\"");
    out.append(colours[i % colours.size()]);
    put_i(out, "\" stroke=\"white\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"",
          static_cast<std::int64_t>(i));
    out.append("\"/>");
  };
  out.reserve(out.size() + capped_reserve(0, 260, n));
  // A missing value gets no dot and breaks the line on both sides.
  std::int32_t px = 0, py = 0;
  point(0, px, py);
  if (is_present(values[0])) dot(0, px, py);
  for (std::size_t i = 1; i < n; ++i) {
    std::int32_t x = 0, y = 0;
    point(i, x, y);
    if (is_missing(values[i]) || is_missing(values[i - 1])) {
      if (is_present(values[i])) dot(i, x, y);
      px = x;
      py = y;
      continue;
    }
    put_i(out, "<line x1=\"", px);
    put_i(out, "\" y1=\"", py);
    put_i(out, "\" x2=\"", x);
    put_i(out, "\" y2=\"", y);
    out.append("\" stroke=\"");
    out.append(colours[i % colours.size()]);
    out.append("\" stroke-width=\"2\" class=\"interactive-line\"/>");
    dot(i, x, y);
    px = x;
    py = y;
  }
}

}  // namespace korv::plot

#include "services/plot/default/bar.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/real_slots.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/sorting.hpp"

namespace korv::plot {
namespace {

using text::append_int;
using text::to_px;

using text::put_i;

// One value label: the shared compact text at px, anchored at x.
void append_value_label(std::string& o, std::size_t series, std::int32_t x, std::int32_t y, std::string_view anchor,
                        std::string_view fill, double px, std::string_view label) {
  put_i(o, "<text class=\"zk-val\" data-series=\"", static_cast<std::int64_t>(series));
  put_i(o, "\" x=\"", x);
  put_i(o, "\" y=\"", y);
  o.append("\"");
  if (!anchor.empty()) {
    o.append(" text-anchor=\"");
    o.append(anchor);
    o.append("\"");
  }
  o.append(" font-family=\"Arial,sans-serif\"");
  append_value_font(o, px);
  o.append(" fill=\"");
  o.append(fill);
  o.append("\">");
  o.append(label);
  o.append("</text>");
}

struct ValueLabel {
  char buf[text::kValueMax];
  std::size_t size;
  std::string_view text() const noexcept { return {buf, size}; }
};
ValueLabel value_label(double v) noexcept {
  ValueLabel l;
  l.size = static_cast<std::size_t>(text::write_compact_label(l.buf, v) - l.buf);
  return l;
}

// What the page really holds: its frame, the axes, per bar the rect, the
// category text and the grid line (about 400 bytes) with the label twice,
// and the tail with the hover data.
std::size_t reserve_for(std::string_view title, std::span<const std::string> labels, std::size_t n,
                        std::size_t hover_bytes) {
  constexpr std::size_t kPerBar = 420;
  std::size_t total = html::page_frame_size(title) + 4096 + html::page_tail_size(hover_bytes);
  for (std::size_t i = 0; i < n; ++i) total = sat_add(total, kPerBar + 2 * labels[i].size());
  return total;
}

// `<rect .../>` of one vertical bar, x in its slots' form.
char* write_bar(char* p, std::size_t i, std::size_t series, double v, std::string_view label, const RealSlots& slots,
                double x, std::int32_t y, std::string_view width_text, std::int32_t h, std::uint32_t colour) {
  p = text::write_lit(p, "<rect data-idx=\"");
  p = text::write_int(p, static_cast<std::int64_t>(i));
  p = text::write_lit(p, "\" data-series=\"");
  p = text::write_int(p, static_cast<std::int64_t>(series));
  p = text::write_lit(p, "\" data-v=\"");
  p = text::write_value(p, v);
  p = text::write_lit(p, "\" data-lbl=\"");
  p = text::write_xml_escaped(p, label);
  p = text::write_lit(p, "\" x=\"");
  p = slots.write(p, x);
  p = text::write_lit(p, "\" y=\"");
  p = text::write_int(p, y);
  p = text::write_text(p, width_text);
  p = text::write_lit(p, "\" height=\"");
  p = text::write_int(p, h);
  p = text::write_lit(p, "\" fill=\"");
  p = text::write_hex_rgb(p, colour);
  return text::write_lit(p, "\" rx=\"2\"/>");
}

}  // namespace

std::string render_default_bar(std::string_view title, std::span<const std::string> labels,
                               std::span<const double> values, std::int32_t width, std::int32_t height,
                               const std::vector<HoverSlot>& hover, char orientation,
                               std::span<const std::string> color_groups, bool show_text, std::string_view x_label,
                               std::string_view y_label, std::span<const std::uint32_t> palette, std::uint32_t color,
                               bool gridlines, std::string_view sort_order, std::string_view legend_position) {
  const std::size_t n = std::min(labels.size(), values.size());
  if (n == 0) return {};
  const bool grouped = color_groups.size() >= n;
  const bool horizontal = orientation == 'h';

  // "" and "none" keep the whole lists (values past the n-th still scale the
  // axis); any other word sorts the first n items.
  std::vector<std::string> s_labels, s_groups;
  std::vector<double> s_values;
  const std::vector<HoverSlot>* tips = &hover;
  std::vector<HoverSlot> sorted_tips;
  if (sort_order.empty() || sort_order == "none") {
    s_labels.assign(labels.begin(), labels.end());
    s_values.assign(values.begin(), values.end());
    if (grouped) s_groups.assign(color_groups.begin(), color_groups.end());
  } else {
    const std::vector<std::size_t> order = plot::sort_order(n, values, labels, sort_order);
    s_labels = gather_labels(order, labels);
    s_values = gather<double>(order, values);
    if (grouped) s_groups = gather_labels(order, color_groups);
    // Tooltips follow their bars when there is one slot per bar.
    if (hover.size() >= n) {
      sorted_tips = gather<HoverSlot>(order, std::span<const HoverSlot>(hover));
      sorted_tips.insert(sorted_tips.end(), hover.begin() + static_cast<std::ptrdiff_t>(n), hover.end());
      tips = &sorted_tips;
    }
  }
  const PresentRange range = present_range(s_values);
  const SignedScale scale = signed_scale_in_units(range, fitted_top(range.hi));

  // Distinct groups in order of first appearance and each bar's group index.
  std::vector<std::string_view> groups;
  std::vector<std::size_t> group_of;
  if (grouped) groups = first_seen_names(s_groups, n, group_of);

  const std::string hover_json = html::hover_data_json(*tips);
  const std::uint64_t id = next_chart_id();
  std::string o = html::chart_page_buffer(title, id, reserve_for(title, s_labels, n, hover_json.size()));

  const std::int32_t L = horizontal ? 132 : (y_label.empty() ? 52 : 68);
  const std::int32_t T = 36;
  const std::int32_t R = grouped ? 148 : 20;
  const std::int32_t B = x_label.empty() ? 48 : 58;
  std::int32_t PW = sub32(sub32(width, L), R);
  const std::int32_t PH = sub32(sub32(height, T), B);
  const bool legend = grouped && !legend_position.empty() && legend_position != "none";
  // Value texts of horizontal bars end before the legend or the svg's edge.
  const double value_limit = legend ? static_cast<double>(width) - 140.0 : static_cast<double>(width);
  const std::int32_t Y0 = add32(T, PH);
  write_svg_open_plot_area(o, width, height, L, T, PW, PH);
  write_svg_title(o, title, add32(L, PW / 2), 24);
  if (horizontal && show_text && PW > 0) {
    // The plot gives up to a quarter of its width so that the value texts
    // of the bars that grow right keep outside their ends at their size;
    // those that still do not fit go inside, smaller, or are left out.
    const double zf = scale.crosses_zero() ? scale.part(scale.lo, 0.0) : 0.0;
    double fit = static_cast<double>(PW);
    for (std::size_t i = 0; i < n; ++i) {
      const double v = s_values[i];
      if (!(v > 0.0)) continue;
      const double f = zf + scale.share(v);
      const double w = number_text_width(value_label(v).text(), kValueShownPx, true);
      if (f > 0.0) fit = std::min(fit, (value_limit - static_cast<double>(L) - 8.0 - w) / f);
    }
    if (fit < static_cast<double>(PW))
      PW = std::max(text::to_px(std::floor(fit)), PW - PW / 4);
  }
  // Labels far enough apart to be read: the widest cut label of 9 px type
  // and a gap across, a line of 10 px type and a gap down; the texts of a
  // bar between them are left to its card.
  const std::size_t step =
      horizontal ? across_name_step(static_cast<double>(PH) / static_cast<double>(n), 10.0)
                 : along_name_step(static_cast<double>(PW) / static_cast<double>(n),
                                   widest_marked_name(std::span<const std::string>(s_labels.data(), n), 9.0, 12));

  if (!horizontal) {
    for (int k = 0; k <= 5; ++k) {
      const std::int32_t y = to_px((1.0 - k / 5.0) * PH);
      if (k >= 1) write_h_grid_line(o, L, add32(L, PW), add32(T, y), gridlines);
      write_y_tick_label(o, L - 4, add32(39, y), scale, k);
    }
    // Grid lines bound the labelled categories.
    for (std::size_t j = 0; j <= n; ++j)
      if (j % step == 0 || j == n)
        write_v_grid_line(o, add32(L, to_px(static_cast<double>(j) * PW / static_cast<double>(n))), T, Y0,
                          gridlines);
  } else {
    // the value axis writes all its ticks in one form
    double xs[6];
    for (int k = 0; k <= 5; ++k) xs[k] = add32(L, to_px(k / 5.0 * PW));
    const AxisTickTexts ticks = scale_tick_texts(scale, xs, TickAnchor::middle, TickForm::x_rule);
    for (int k = 0; k <= 5; ++k) {
      const std::int32_t x = add32(L, to_px(k / 5.0 * PW));
      write_v_grid_line(o, x, T, Y0, gridlines);
      write_x_tick_label(o, x, add32(Y0, 14), ticks, static_cast<std::size_t>(k));
    }
  }
  write_axis_lines(o, L, T, PW, PH);
  write_x_axis_label(o, x_label, add32(L, PW / 2), add32(Y0, horizontal ? 38 : 42));
  write_y_axis_label(o, y_label, 14, T, PH);
  // Bars grow from 0: the bottom (left) axis when no value is negative,
  // else a zero line across the plot.
  const std::int32_t zero = horizontal ? add32(L, scale.zero_offset(PW)) : sub32(Y0, scale.zero_offset(PH));
  if (scale.crosses_zero()) {
    if (horizontal) write_zero_line_v(o, zero, T, Y0);
    else write_zero_line_h(o, L, add32(L, PW), zero);
  }

  auto colour_of = [&](std::size_t i) {
    if (color != 0) return color;
    return series_colour(palette, grouped ? group_of[i] : i);
  };

  if (!horizontal) {
    // More bars than pixels keep a slot each, narrower than a pixel.
    const RealSlots slots(L, PW, n);
    const double slot = slots.size;
    const std::int32_t ts = to_px(slot);
    const double w = slots.whole() ? (ts >= 3 ? ts - 1 : 1) : slot;
    // Every bar has the same width.
    std::string width_text;
    slots.put(width_text, "\" width=\"", w);
    const double half_w = slots.at(w / 2);
    const std::int32_t label_y = add32(Y0, 14);
    for (std::size_t i = 0; i < n; ++i) {
      const double v = s_values[i];
      const std::size_t series = grouped ? group_of[i] : i;
      // A negative bar hangs from the zero line.
      const std::int32_t h = scale.length(v, PH);
      const double x = slots.edge(i);
      const std::int32_t y = v < 0.0 ? zero : sub32(zero, h);
      const std::int32_t xc = to_px(x + half_w);
      // One room per bar: the fixed markup, the numbers and both labels
      // escaped at their longest.
      const std::string_view label = s_labels[i];
      // A missing value draws no bar; its category keeps its slot and label.
      const bool present = is_present(v);
      // The texts of a bar between labelled ones would only pile up.
      const bool labelled = i % step == 0;
      {
        text::Room r(o, 512 + width_text.size() + 6 * (label.size() + std::min<std::size_t>(label.size(), 12)));
        char* p = r.p;
        if (present) p = write_bar(p, i, series, v, label, slots, x, y, width_text, h, colour_of(i));
        if (labelled) {
          p = text::write_lit(p, "<text x=\"");
          p = text::write_int(p, xc);
          p = text::write_lit(p, "\" y=\"");
          p = text::write_int(p, label_y);
          p = text::write_lit(p, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" "
                                 "fill=\"#6b7280\" class=\"zk-xt\">");
          p = write_marked_name(p, label, 12);
          p = text::write_lit(p, "</text>");
        }
        r.p = p;
      }
      if (labelled && present && show_text && h >= 15) {
        // Within the bar's slot across; a negative bar's text under its
        // end, or inside it where the plot's bottom is too near.
        const ValueLabel lab = value_label(v);
        const double px = value_text_px(lab.text(), slot);
        if (px > 0.0 && v >= 0.0) {
          // above the bar, or inside its top where the title is too near
          if (y - T >= px + 4.0 || h < px + 8.0)
            append_value_label(o, series, xc, add32(y, -4), "middle", ink_on_page("#374151"), px, lab.text());
          else append_value_label(o, series, xc, add32(y, add32(to_px(px), 2)), "middle",
                                  ink_on_bar(colour_of(i), 1.0, "#ffffff"), px, lab.text());
        } else if (px > 0.0) {
          const std::int32_t end = add32(zero, h);
          const std::int32_t below = add32(end, to_px(px));
          if (below <= Y0) append_value_label(o, series, xc, below, "middle", ink_on_page("#374151"), px, lab.text());
          else if (h >= px + 8.0)
            append_value_label(o, series, xc, add32(end, -4), "middle", ink_on_bar(colour_of(i), 1.0, "#ffffff"), px,
                               lab.text());
        }
      }
    }
  } else {
    // A bar keeps a pixel row while rows hold one; more bars than pixels
    // keep a row each, thinner than a pixel.
    const RealSlots rows(T, PH, n);
    const double slot = rows.size;
    const double t = rows.whole() ? std::max(to_px(0.62 * slot), 1) : slot;
    const double off = (slot - t) * 0.5;
    std::string height_text;
    rows.put(height_text, "\" height=\"", t);
    for (std::size_t i = 0; i < n; ++i) {
      const double v = s_values[i];
      const std::size_t series = grouped ? group_of[i] : i;
      const double yb = T + rows.at(static_cast<double>(i) * slot + off);
      const std::int32_t len = scale.length(v, PW);
      const std::int32_t yt = add32(to_px(yb + rows.at(t / 2)), 4);
      const bool present = is_present(v);
      if (present) {
        put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(i));
        put_i(o, "\" data-series=\"", static_cast<std::int64_t>(series));
        o.append("\" data-v=\"");
        text::append_value(o, v);
        o.append("\" data-lbl=\"");
        text::push_xml_escaped(o, s_labels[i]);
        put_i(o, "\" x=\"", v < 0.0 ? sub32(zero, len) : zero);
        rows.put(o, "\" y=\"", yb);
        put_i(o, "\" width=\"", len >= 1 ? len : 1);
        o.append(height_text);
        o.append("\" fill=\"");
        text::append_hex_rgb(o, colour_of(i));
        o.append("\" rx=\"2\"/>");
      }
      const bool labelled = i % step == 0;
      if (labelled) {
        put_i(o, "<text x=\"127\" y=\"", yt);
        o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
        push_marked_name(o, s_labels[i], 18);
        o.append("</text>");
      }
      if (labelled && present && show_text && len >= 9) {
        // Outside the bar's end, on its own side of 0, up to the plot's left
        // edge or the svg's right one; else inside the end; else the larger
        // of the two sizes that fit.
        const ValueLabel lab = value_label(v);
        const bool neg = v < 0.0;
        const std::int32_t end = neg ? sub32(zero, len) : add32(zero, len);
        const double outside = neg ? static_cast<double>(end) - 4.0 - L : value_limit - (static_cast<double>(end) + 4.0);
        const EndTextPlace at = place_end_text(lab.text(), outside, static_cast<double>(len) - 8.0);
        const bool out = at.outside;
        double px = at.px;
        // no taller than the row, and white text no taller than its bar
        const double tallest = out ? slot : t;
        if (px > tallest) px = std::floor(tallest * 2.0) / 2.0;
        if (px >= 7.0) {
          const std::int32_t x = (neg == out) ? add32(end, -4) : add32(end, 4);
          const std::string_view anchor = (neg == out) ? std::string_view("end") : std::string_view();
          append_value_label(o, series, x, add32(to_px(yb + rows.at(t / 2)), to_px(px / 3.0)), anchor,
                             out ? ink_on_page("#6b7280") : ink_on_bar(colour_of(i), 1.0, "#ffffff"), px, lab.text());
        }
      }
    }
  }

  if (legend)
    write_key_column(o, KeyColumn{add32(width, -136), 44.0, 18.0, static_cast<double>(height), 14}, groups.size(),
                     [&](std::size_t k) -> std::string_view { return groups[k]; },
                     [&](std::size_t k) { return series_colour(palette, k); });
  o.append("</svg>");
  html::write_page_tail(o, id, hover_json);
  return o;
}

}  // namespace korv::plot

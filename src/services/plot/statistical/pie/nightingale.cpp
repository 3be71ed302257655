// The polar-area pie: equal angles, the radius shows the value.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/pie/pie_record.hpp"

namespace korv::plot {

using text::append_two_decimals;
using text::put_f2;
using text::put_v;

namespace {

// A text's box from its baseline centre: ascent of 0.8 em, descent of 0.25.
struct TextBox {
  double left, right, top, bottom;
  bool meets(const TextBox& o) const noexcept {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};
TextBox centred_box(double x, double baseline, double width, double font_px) noexcept {
  return {x - width / 2.0, x + width / 2.0, baseline - 0.8 * font_px, baseline + 0.25 * font_px};
}

}  // namespace

void keep_largest_petals(PieRenderSpec& spec) {
  if (spec.variant != PIE_NIGHTINGALE) return;
  const std::size_t n = std::min(spec.labels.size(), spec.values.size()), keep = draw_allowance();
  if (n <= keep) {
    note_thinned(n, n, "slices", kLargestForm);
    return;
  }
  const std::vector<std::size_t> order = sort_order(n, spec.values, spec.labels, spec.sort_order);
  std::vector<std::size_t> rank(n);
  for (std::size_t k = 0; k < n; ++k) rank[order[k]] = k;
  // (a value with no petal ranks after every petal)
  std::vector<double> sizes(n);
  for (std::size_t i = 0; i < n; ++i) sizes[i] = is_slice(spec.values[i]) ? spec.values[i] : std::nan("");
  const std::vector<std::size_t> kept = plan_largest(sizes, keep);
  spec.labels.resize(n);
  spec.values.resize(n);
  spec.labels = gather_kept(kept, std::move(spec.labels));
  spec.values = gather_kept(kept, std::move(spec.values));
  spec.hover = gather_kept(kept, std::move(spec.hover));
  spec.colour_rank.clear();
  for (const std::size_t i : kept) spec.colour_rank.push_back(rank[i]);
  note_thinned(kept.size(), n, "slices", kLargestForm);
}

void render_pie_nightingale(std::string& out, const PieRenderSpec& spec) {
  const PieItems items = sorted_pie_items(spec);
  const std::size_t n = items.values.size();
  if (n == 0) return;
  report_left_out_slices(items.labels, items.values);

  const std::int32_t W = spec.width, H = spec.height;
  const double top = spec.title.empty() ? 0.0 : 30.0;
  const double cx = static_cast<double>(W) * 0.5;
  const double cy = (static_cast<double>(H) - top) * 0.5 + top;
  const double R = std::max(30.0, static_cast<double>(std::min(W, H)) * 0.5 - 56.0 - 0.3 * top);
  const double hi = present_range(items.values).hi;
  const double m = axis_span(0.0, std::max(hi, 0.0));
  // Without a value above 0 the scale's floor is no number of the data:
  // every ring reads 0.
  const double ring_top = hi > 0.0 ? m : 0.0;
  const double step = 6.283185307179586 / static_cast<double>(n);
  const auto colour_of = [&](std::size_t i) {
    return series_colour(spec.palette, spec.colour_rank.empty() ? i : spec.colour_rank[items.order[i]]);
  };
  const char* large = step > 3.141592653589793 ? "1" : "0";

  out.reserve(out.size() + std::min<std::size_t>(n, 1u << 16) * 280 + 2048);
  write_svg_open(out, W, H);
  write_chart_title(out, W, spec.title);

  const std::string_view hide = spec.gridlines ? std::string_view() : std::string_view(" style=\"display:none\"");
  std::string cx_text, cy_text, cx4_text;
  append_two_decimals(cx_text, cx);
  append_two_decimals(cy_text, cy);
  append_two_decimals(cx4_text, cx + 4.0);
  // The rings' labels are ticks of one axis from 0, in one form; k / 5 of
  // the top, which stays finite for a top near the largest double.
  double ring_values[5], ring_xs[5];
  for (int k = 1; k <= 5; ++k) {
    const double v = ring_top * k / 5.0;
    ring_values[k - 1] = std::isfinite(v) ? v : ring_top * (k / 5.0);
    ring_xs[k - 1] = cx + 4.0;
  }
  const AxisTickTexts rings(ring_values, ring_xs, TickAnchor::start, TickForm::two_decimals, ring_top / 5.0);
  for (int k = 1; k <= 5; ++k) {
    const double rk = R * k / 5.0;
    out.append("<circle class=\"zk-gl\" cx=\"").append(cx_text).append("\" cy=\"").append(cy_text);
    put_f2(out, "\" r=\"", rk);
    out.append("\" fill=\"none\" stroke=\"#e2e8f0\" stroke-width=\"0.7\"").append(hide).append("/>");
    out.append("<text class=\"zk-gl\" x=\"").append(cx4_text);
    put_f2(out, "\" y=\"", cy - rk - 2.0);
    out.append("\" font-family=\"Arial,sans-serif\" font-size=\"");
    if (rings.font_px() == std::floor(rings.font_px())) text::append_int(out, static_cast<std::int64_t>(rings.font_px()));
    else text::append_fixed(out, rings.font_px(), 1);
    out.append("\" fill=\"").append(ink_on_page("#94a3b8")).append("\"").append(hide).append(">");
    rings.append(out, static_cast<std::size_t>(k - 1));
    out.append("</text>");
  }

  // Each item's name box, at its fixed place: a value keeps clear of its own
  // name and its neighbours', and of the values written before it.
  // Names closer round the ring than the widest is wide are thinned to every
  // k-th; a name not written leaves its box empty.
  std::vector<TextBox> names(n);
  double widest = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double mid = (static_cast<double>(i) + 0.5) * step - 1.5707963267948966;
    const double wide = label_text_width(marked_name(items.labels[i], 10), 11.0);
    widest = std::max(widest, wide);
    names[i] = centred_box(cx + (R + 16.0) * std::cos(mid), cy + (R + 16.0) * std::sin(mid) + 3.0, wide, 11.0);
  }
  const std::size_t name_step = label_step((R + 16.0) * step, widest + 4.0);
  // (the last name written also keeps a step from the first, round the ring)
  const auto named = [&](std::size_t i) { return i % name_step == 0 && (i == 0 || n - i >= name_step); };
  for (std::size_t i = 0; i < n; ++i)
    if (!named(i)) names[i] = TextBox{0.0, 0.0, 0.0, 0.0};
  // The values written so far, which a value keeps clear of.
  LabelRoom values_placed;
  // Each petal's reach, which a value set beyond its own tip keeps off: on
  // a longer neighbour it would not read in the page's ink.
  std::vector<double> reach(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double ratio = items.values[i] / m;
    reach[i] = is_slice(items.values[i]) ? R * std::min(1.0, std::max(0.0, std::isnan(ratio) ? 0.0 : ratio)) : 0.0;
  }
  // (and of every name written)
  for (std::size_t i = 0; i < n; ++i)
    if (named(i)) values_placed.hold(names[i].left, names[i].top, names[i].right, names[i].bottom);
  // Whether points 2 px apart along the box's top, middle and foot each lie
  // where `beyond(k)` holds for the petal k whose sector holds them (k = n
  // for a point beyond every petal's reach).
  const auto each_point = [&](const TextBox& b, auto beyond) {
    const double wide = b.right - b.left;
    if (!(wide >= 0.0) || !(wide < 4096.0)) return false;
    const auto across = static_cast<std::size_t>(wide / 2.0) + 1;
    for (std::size_t j = 0; j <= across; ++j) {
      const double x = b.left + wide * static_cast<double>(j) / static_cast<double>(across);
      for (double y : {b.top, 0.5 * (b.top + b.bottom), b.bottom}) {
        const double dx = x - cx, dy = y - cy;
        double a = std::atan2(dy, dx) + 1.5707963267948966;
        while (a < 0.0) a += 6.283185307179586;
        const double at = a / step;
        if (!(at >= 0.0)) return false;
        const std::size_t k = static_cast<std::size_t>(at) % n;
        if (!beyond(std::hypot(dx, dy) <= reach[k] ? k : n)) return false;
      }
    }
    return true;
  };
  // beyond the petal it lies in but its own, whose tip it stands by
  const auto off_petals = [&](const TextBox& b, std::size_t own) {
    return each_point(b, [&](std::size_t k) { return k == n || k == own; });
  };

  std::string value_buf;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = items.values[i];
    const double a0 = static_cast<double>(i) * step - 1.5707963267948966;
    const double a1 = a0 + step;
    const double mid = (a0 + a1) / 2.0;
    const double ratio = v / m;
    const double r = R * std::min(1.0, std::max(0.0, std::isnan(ratio) ? 0.0 : ratio));
    const bool present = is_slice(v);  // a missing or negative value keeps its label and angle, not its petal
    if (present) {
      text::put_i(out, "<path data-idx=\"", static_cast<std::int64_t>(i));
      out.append("\" data-lbl=\"");
      text::push_xml_escaped(out, items.labels[i]);
      put_v(out, "\" data-v=\"", v);
      out.append("\" d=\"M").append(cx_text).push_back(',');
      out.append(cy_text);
      put_f2(out, " L", cx + r * std::cos(a0));
      put_f2(out, ",", cy + r * std::sin(a0));
      write_pie_arc(out, cx, cy, r, a0, a1, large, '1');
      text::put_hex(out, " Z\" fill=\"", colour_of(i));
      out.append("\" fill-opacity=\"0.85\" stroke=\"#1e293b\" stroke-width=\"1.2\"/>");
    }

    // The name at a fixed radius past the largest petal.
    const double nx = cx + (R + 16.0) * std::cos(mid), ny = cy + (R + 16.0) * std::sin(mid) + 3.0;
    const std::string_view label = items.labels[i];
    const std::string shown = marked_name(label, 10);
    if (named(i)) {
      put_f2(out, "<text x=\"", nx);
      put_f2(out, "\" y=\"", ny);
      out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"");
      out.append(ink_on_page("#374151")).append("\">");
      text::push_xml_escaped(out, shown);
      out.append("</text>");
    }

    if (present && spec.show_pct) {
      // Beside the petal's tip; where that meets the item's name, inside the
      // petal, as far in as it takes to stand apart from it; with no such
      // place, only on the card. A value too wide for any place as written
      // tries its compact label.
      value_buf.clear();
      text::append_label(value_buf, v);
      double vw = number_text_width(value_buf, kValueShownPx, true);
      const auto box_at = [&](double rho) {
        return centred_box(cx + rho * std::cos(mid), cy + rho * std::sin(mid) + 3.0, vw, kValueShownPx);
      };
      const auto clear = [&](const TextBox& b) {
        for (std::size_t k : {(i + n - 1) % n, i, (i + 1) % n})
          if (names[k].meets(b)) return false;
        return values_placed.free(b.left, b.top, b.right, b.bottom, 0.0);
      };
      // Inside, the whole box lies on the petal, so that it reads on it.
      const auto on_petal = [&](const TextBox& b) {
        for (double x : {b.left, b.right})
          for (double y : {b.top, b.bottom}) {
            const double dx = x - cx, dy = y - cy;
            if (std::hypot(dx, dy) > r) return false;
            double a = std::atan2(dy, dx);
            while (a < a0) a += 6.283185307179586;
            if (a > a1) return false;
          }
        return true;
      };
      double rho = 0.0;
      bool placed = false;
      for (int form = 0; form < 2 && !placed; ++form) {
        if (form == 1) {
          const std::size_t whole = value_buf.size();
          text::append_compact_label(value_buf, v);
          if (value_buf.size() - whole >= whole) break;  // no shorter
          value_buf.erase(0, whole);
          vw = number_text_width(value_buf, kValueShownPx, true);
        }
        rho = r + 12.0;
        placed = clear(box_at(rho)) && off_petals(box_at(rho), i);
        for (double in = r - 12.0; !placed && in >= 0.0; in -= 4.0) {
          rho = in;
          placed = clear(box_at(rho)) && on_petal(box_at(rho));
        }
        // past a longer neighbour's tip, short of the names' ring
        for (double out_rho = r + 16.0; !placed && out_rho <= R + 4.0; out_rho += 4.0) {
          rho = out_rho;
          placed = clear(box_at(rho)) && off_petals(box_at(rho), i);
        }
      }
      if (placed) {
        const TextBox b = box_at(rho);
        values_placed.hold(b.left, b.top, b.right, b.bottom);
        const bool on_petal = rho < r;
        put_f2(out, "<text class=\"zk-val\" x=\"", cx + rho * std::cos(mid));
        put_f2(out, "\" y=\"", cy + rho * std::sin(mid) + 3.0);
        out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
        append_value_font(out, kValueShownPx);
        out.append(" fill=\"");
        const std::uint32_t petal = seen_mark(colour_of(i), 0.85);
        // by its own tip it may reach back over its petal: it reads on both
        const bool on_page_only = !on_petal && each_point(b, [&](std::size_t k) { return k != i; });
        const std::array<std::uint32_t, 2> grounds{page_ground(), petal};
        const std::span<const std::uint32_t> under = on_petal       ? std::span(grounds).subspan(1)
                                                     : on_page_only ? std::span(grounds).first(1)
                                                                    : std::span(grounds);
        const InkAcross ink = ink_across(under, "#475569");
        out.append(ink.ink).push_back('"');
        if (ink.halo) append_halo(out, *ink.halo);
        out.append(">").append(value_buf).append("</text>");
      }
    }
  }
  out.append("</svg>");
}

}  // namespace korv::plot

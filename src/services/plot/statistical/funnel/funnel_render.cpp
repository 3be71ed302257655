// The funnel dispatcher and the six single-column variants it draws itself:
// basic, stepped, chevron, pyramid, inverted and conversion.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/titled_frame.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/funnel/funnel_record.hpp"

namespace korv::plot {

using text::put_i;
using text::to_px;

namespace {

// The raw pieces of a stage's shape (see text::Room): kShapeMost bytes and
// six per byte of the label cover the widest of them, the chevron (244),
// with the stage's value.
constexpr std::size_t kShapeMost = 256 + 10 + text::kValueMax;
// The conversion variant's drop text under a stage: at most 277 bytes.
constexpr std::size_t kDropMost = 280;

// Literal pieces are template arguments: a copy of a known size inlines,
// where a run-time length calls the library.
template <std::size_t N>
char* open_shape(char* p, const char (&tag)[N], std::size_t i, std::string_view label, double value) noexcept {
  *p++ = '<';
  p = text::write_lit(p, tag);
  p = text::write_lit(p, " data-idx=\"");
  p = text::write_int(p, static_cast<std::int64_t>(i));
  p = text::write_lit(p, "\" data-lbl=\"");
  p = text::write_xml_escaped(p, label);
  p = text::write_lit(p, "\" data-v=\"");
  p = text::write_value(p, value);
  *p++ = '"';
  return p;
}

template <std::size_t N>
char* put_xy(char* p, const char (&cmd)[N], std::int32_t x, std::int32_t y) noexcept {
  p = text::write_lit(p, cmd);
  p = text::write_int(p, x);
  *p++ = ' ';
  return text::write_int(p, y);
}

// A trapezoid from a top width to a bottom width, centred on c.
char* put_trapezoid(char* p, std::int32_t c, std::int32_t t, std::int32_t b, std::int32_t tw,
                    std::int32_t bw) noexcept {
  p = text::write_lit(p, " d=\"");
  p = put_xy(p, "M ", sub32w(c, tw / 2), t);
  p = put_xy(p, " L ", add32w(c, tw / 2), t);
  p = put_xy(p, " L ", add32w(c, bw / 2), b);
  p = put_xy(p, " L ", sub32w(c, bw / 2), b);
  return text::write_lit(p, " Z\"");
}

template <std::size_t N>
char* put_fill(char* p, std::uint32_t colour, const char (&opacity)[N]) noexcept {
  p = text::write_lit(p, " fill=\"");
  p = text::write_hex_rgb(p, colour);
  p = text::write_lit(p, "\" opacity=\"");
  p = text::write_lit(p, opacity);
  return text::write_lit(p, "\"/>");
}

// Bottom ratio of a pyramid stage: at least as narrow as the triangle.
double pyramid_ratio(std::size_t n, std::size_t i, double ratio) {
  const double nn = static_cast<double>(n);
  const double floor_q = static_cast<double>(n - 1 - i) / nn;
  const double q = static_cast<double>(n - i) * ratio / nn;
  if (std::isnan(q)) return floor_q;
  return q > floor_q ? q : floor_q;
}

void render_single_column(std::string& out, const FunnelRender& f) {
  const auto layout = funnel_stage_layout(f);
  if (!layout) return;
  const FunnelLayout& L = *layout;
  const std::size_t n = L.count;
  const std::uint8_t v = f.variant;
  // Bytes per stage with its label and value texts: an estimate short of the
  // marks would move the SVG while it grows.
  std::size_t per = 700;
  if (v == FUNNEL_STEPPED) per = 660;
  else if (v == FUNNEL_CHEVRON) per = 740;
  else if (v == FUNNEL_CONVERSION) per = 960;
  const std::string hover = html::hover_data_json(funnel_stage_hover(f, L));
  PlotFrame page = open_svg_page(f.title, per * std::min<std::size_t>(n, 1u << 20) + 1024, hover.size());
  std::string& svg = page.out;
  write_svg_open_titled(svg, f, 26);

  const std::int32_t P = L.plot_width, h = L.stage_height, c = L.center_x;
  const std::int32_t pitch = add32w(h, L.stage_gap);
  const double M = L.max_value;
  const auto px = [&](double r) { return to_px(r * static_cast<double>(P)); };
  const std::int32_t pct_x = sub32w(L.margin_left, 8);
  const std::int32_t val_x = add32w(sub32w(f.width, L.margin_right), 8);

  double prev_q = 1.0;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t i = v == FUNNEL_INVERTED ? n - 1 - j : j;
    const std::int32_t t = add32w(L.margin_top, mul32w(count32(j), pitch));
    const std::int32_t b = add32w(t, h);
    const std::int32_t mid = add32w(t, h / 2);
    const double ratio = stage_ratio(L, i);
    const std::uint32_t colour = stage_colour(f, L, i);
    // A missing stage keeps its row empty; the shapes around it join over it.
    if (is_missing(ratio)) continue;
    bool name = true;
    // The name's room across the stage at its middle, and the stage's opacity.
    double room = 0.0;
    double opacity = 0.92;
    theme::MarkKind kind = theme::MarkKind::Shape;  // a stepped stage is a bar
    // The stage in one room: shape, texts and the conversion variant's drop.
    text::Room w(svg, kShapeMost + 6 * L.labels[i].size() + (f.show_text ? kStageLabelsMost + kDropMost : 0));
    char* p = w.p;
    {
      switch (v) {
        case FUNNEL_STEPPED: {
          const std::int32_t wd = px(ratio);
          p = open_shape(p, "rect", i, L.labels[i], L.values[i]);
          p = text::write_lit(p, " x=\"");
          p = text::write_int(p, sub32w(c, wd / 2));
          p = text::write_lit(p, "\" y=\"");
          p = text::write_int(p, t);
          p = text::write_lit(p, "\" width=\"");
          p = text::write_int(p, wd >= 3 ? wd : 2);
          // Stages with no room get no height rather than a negative one,
          // which is no valid SVG.
          p = text::write_lit(p, "\" height=\"");
          p = text::write_int(p, std::max(h, 0));
          p = text::write_lit(p, "\" rx=\"3\"");
          p = put_fill(p, colour, "0.92");
          room = static_cast<double>(wd >= 3 ? wd : 2) - 8.0;
          kind = theme::MarkKind::Bar;
          break;
        }
        case FUNNEL_CHEVRON: {
          const std::int32_t wd = px(ratio);
          const std::int32_t l = sub32w(c, wd / 2), r = add32w(c, wd / 2);
          p = open_shape(p, "path", i, L.labels[i], L.values[i]);
          p = text::write_lit(p, " d=\"");
          p = put_xy(p, "M ", l, t);
          p = put_xy(p, " L ", sub32w(r, 16), t);
          p = put_xy(p, " L ", r, mid);
          p = put_xy(p, " L ", sub32w(r, 16), b);
          p = put_xy(p, " L ", l, b);
          p = put_xy(p, " L ", add32w(l, 16), mid);
          p = text::write_lit(p, " Z\"");
          p = put_fill(p, colour, "0.92");
          room = static_cast<double>(wd) - 40.0;  // short of both notches
          break;
        }
        case FUNNEL_PYRAMID: {
          const double q = pyramid_ratio(n, i, ratio);
          const std::int32_t tw = px(prev_q), bw = px(q);
          p = open_shape(p, "path", i, L.labels[i], L.values[i]);
          p = text::write_lit(p, " d=\"");
          p = put_xy(p, "M ", sub32w(c, tw / 2), t);
          p = put_xy(p, " L ", add32w(c, tw / 2), t);
          p = put_xy(p, " L ", add32w(c, bw / 2), b);
          if (bw > 2) p = put_xy(p, " L ", sub32w(c, bw / 2), b);
          p = text::write_lit(p, " Z\"");
          p = put_fill(p, colour, "0.92");
          name = tw >= 61;
          room = width_at_middle(tw, bw, h, 11.0) - 8.0;
          prev_q = q;
          break;
        }
        case FUNNEL_INVERTED: {
          const double above = j == 0 || is_missing(L.values[i + 1]) ? ratio : stage_ratio(L, i + 1);
          p = open_shape(p, "path", i, L.labels[i], L.values[i]);
          p = put_trapezoid(p, c, t, b, px(above), px(ratio));
          p = put_fill(p, colour, "0.9");
          room = width_at_middle(px(above), px(ratio), h, 11.0) - 8.0;
          opacity = 0.9;
          break;
        }
        default: {  // basic and conversion
          p = open_shape(p, "path", i, L.labels[i], L.values[i]);
          p = put_trapezoid(p, c, t, b, px(prev_q), px(ratio));
          p = put_fill(p, colour, "0.9");
          room = width_at_middle(px(prev_q), px(ratio), h, 11.0) - 8.0;
          opacity = 0.9;
          prev_q = ratio;
          break;
        }
      }
    }
    if (!f.show_text || j % L.label_every != 0) {
      w.p = p;
      continue;
    }
    if (name)
      p = raw_stage_name_label(p, c, mid, L.labels[i], room, ink_on_mark(colour, 1.0, "#ffffff", kind, opacity), h);
    p = raw_stage_percent_label(p, pct_x, mid, L.values[i], M);
    p = raw_stage_value_label(p, val_x, mid, L.values[i], sub32w(f.width, val_x));
    // The drop sits between two stages, under the name: stages too close for
    // every label have no room for it.
    // (no stage converts into the folded ones)
    if (v == FUNNEL_CONVERSION && L.label_every == 1 && i + 1 < n && i + 1 != L.folded && L.values[i] > 0.0 &&
        is_present(L.values[i + 1])) {
      const double d = (1.0 - L.values[i + 1] / L.values[i]) * 100.0;
      p = text::write_lit(p, "<text class=\"zk-val\" x=\"");
      p = text::write_int(p, c);
      p = text::write_lit(p, "\" y=\"");
      p = text::write_int(p, add32w(b, add32w(L.stage_gap / 2, 4)));
      p = text::write_lit(p, "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
      p = write_value_font(p, kValueShownPx);
      p = text::write_lit(p, " fill=\"");
      p = text::write_text(p, ink_on_page("#dc2626"));
      // taller than the gap: it lies across both stages, on a halo of the page
      p = text::write_lit(p, "\"");
      p = write_page_halo(p);
      p = text::write_lit(p, ">&#8595; ");
      if (std::isfinite(d)) {
        p = text::write_label(p, d);
      } else {
        // (a stage far above a tiny one before it: a drop past the largest double)
        std::string big;
        append_quotient_label(big, d, L.values[i] - L.values[i + 1], L.values[i], 100.0);
        p = text::write_text(p, big);
      }
      p = text::write_lit(p, "%</text>");
    }
    w.p = p;
  }
  out = close_svg_with_tail(std::move(page), hover);
}

}  // namespace

std::uint8_t funnel_drawn_as(const FunnelRender& f) noexcept {
  if (f.variant == FUNNEL_BASIC && f.series.size() >= 2)
    return f.category_series.empty() ? FUNNEL_GROUPED : FUNNEL_COMPARE;
  return f.variant;
}

void render_funnel(std::string& out, const FunnelRender& f) {
  switch (funnel_drawn_as(f)) {
    case FUNNEL_ROUNDED: render_funnel_rounded(out, f); break;
    case FUNNEL_COMPARE: render_funnel_compare(out, f); break;
    case FUNNEL_GROUPED: render_funnel_grouped(out, f); break;
    default: render_single_column(out, f); break;
  }
}

}  // namespace korv::plot

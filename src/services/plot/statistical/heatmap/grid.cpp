// The rectangular heatmap: labels, cells with value texts, contour marks and
// the colour bar, for every grid variant and the clustered grid.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"

namespace korv::plot {

using text::append_int;
using text::put_f2;
using text::put_i;

namespace {

struct ColourMap {
  const HeatmapSpec& spec;
  double vmin, vmax, rng, absmax, logmin, logrng;

  ColourMap(const HeatmapSpec& s, double lo, double hi) : spec(s), vmin(lo), vmax(hi) {
    rng = std::max(vmax - vmin, 1e-12);
    absmax = std::max(std::fabs(vmin), std::fabs(vmax));
    logmin = std::log(1 + std::max(vmin, 0.0));
    logrng = std::max(std::log(1 + std::max(vmax, 0.0)) - logmin, 1e-12);
  }

  std::uint32_t cell(double v) const noexcept {
    if (spec.categorical) {
      const std::span<const std::uint32_t> P = spec.palette;
      const std::size_t len = P.empty() ? DEFAULT_PALETTE.size() : P.size();
      std::size_t k = 0;
      if (std::isfinite(v)) {
        // Whole numbers are the usual categories: each takes its own colour.
        const std::int64_t q = text::to_i64_sat(std::floor(v));
        const std::int64_t m = static_cast<std::int64_t>(len);
        k = static_cast<std::size_t>(((q % m) + m) % m);
      }
      return series_colour(P, k);
    }
    double t;
    if (!std::isfinite(v)) t = 0.5;
    else if (spec.diverging) t = v / std::max(absmax, 1e-12) * 0.5 + 0.5;
    else if (spec.log_scale) t = (std::log(1 + std::max(v, 0.0)) - logmin) / logrng;
    else t = (v - vmin) / rng;
    if (!std::isnan(t)) t = std::clamp(t, 0.0, 1.0);
    return heatmap_cell_color(t, spec);
  }
};

void put_label(std::string& o, std::string_view s, std::size_t limit) { html::push_xml_escaped(o, cut_name(s, limit)); }

}  // namespace

void render_heatmap_grid(std::string& out, const HeatmapSpec& spec) {
  out.clear();
  const std::size_t R = spec.row_labels.size();
  const std::size_t C = spec.col_labels.empty() ? R : spec.col_labels.size();
  const std::span<const std::string> cols = spec.col_labels.empty() ? spec.row_labels : spec.col_labels;
  if (R == 0 || spec.flat_matrix.size() / R < C) return;
  const std::size_t RC = R * C;
  const auto v = spec.flat_matrix.first(RC);
  double vmin = std::numeric_limits<double>::infinity(), vmax = -vmin;
  for (double x : v)
    if (std::isfinite(x)) {
      vmin = std::min(vmin, x);
      vmax = std::max(vmax, x);
    }
  if (!(vmin <= vmax)) {
    vmin = 0;
    vmax = 1;
  }
  const std::int32_t W = spec.width;
  const std::int32_t mr = !spec.categorical && is_right_word(spec.colorbar_position) ? 90 : 24;
  const std::int32_t PW = sub32(sub32(W, spec.extra_pad_left), mr);
  std::int32_t GW = sub32(PW, 100);
  if (GW < 41) GW = 40;
  const std::int32_t Ci = static_cast<std::int32_t>(std::min<std::size_t>(C, INT32_MAX));
  const std::int32_t Ri = static_cast<std::int32_t>(std::min<std::size_t>(R, INT32_MAX));
  std::int32_t cw = GW / Ci;
  if (cw < 5) cw = 4;
  const std::int64_t auto_h = static_cast<std::int64_t>(spec.extra_pad_top) + static_cast<std::int64_t>(cw) * Ri + 140;
  const std::int32_t H = spec.height > 0 ? spec.height
                                         : static_cast<std::int32_t>(std::clamp<std::int64_t>(auto_h, INT32_MIN, INT32_MAX));
  std::int32_t GH = sub32(sub32(H, spec.extra_pad_top), 140);
  if (GH < 41) GH = 40;
  std::int32_t ch = GH / Ri;
  if (ch < 5) ch = 4;
  const std::int32_t x0 = add32(spec.extra_pad_left, 100), y0 = add32(spec.extra_pad_top, 88);

  std::vector<std::int32_t> colpos, rowpos;
  if (spec.x_widths.size() == C) {
    colpos = weighted_cell_positions(spec.x_widths, GW);
  } else {
    colpos.resize(C + 1);
    for (std::size_t i = 0; i <= C; ++i) colpos[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(cw));
  }
  if (spec.y_heights.size() == R) {
    rowpos = weighted_cell_positions(spec.y_heights, GH);
  } else {
    rowpos.resize(R + 1);
    for (std::size_t i = 0; i <= R; ++i) rowpos[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(ch));
  }

  const ColourMap cmap(spec, vmin, vmax);
  std::string svg;
  svg.reserve(std::min<std::size_t>(RC, 1u << 22) * 220 + 2048);
  put_i(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", W);
  put_i(svg, "\" height=\"", H);
  put_i(svg, "\" viewBox=\"0 0 ", W);
  put_i(svg, " ", H);
  svg.append("\"><rect width=\"100%\" height=\"100%\" fill=\"#f8f9fa\"/>");
  if (!spec.title.empty()) {
    put_i(svg, "<text x=\"", W / 2);
    svg.append("\" y=\"22\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
               "font-weight=\"700\" fill=\"#1a202c\">");
    html::push_xml_escaped(svg, spec.title);
    svg.append("</text>");
  }
  const std::int32_t A = spec.col_label_angle;
  const std::int32_t LY = add32(spec.extra_pad_top, 80);
  for (std::size_t c = 0; c < C; ++c) {
    const std::int32_t X = add32(x0, static_cast<std::int32_t>((static_cast<std::int64_t>(colpos[c]) + colpos[c + 1]) / 2));
    put_i(svg, "<text x=\"", X);
    put_i(svg, "\" y=\"", LY);
    put_i(svg, "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\" transform=\"rotate(-", A);
    put_i(svg, ",", X);
    put_i(svg, ",", LY);
    svg.append(")\">");
    put_label(svg, cols[c], 14);
    svg.append("</text>");
  }
  const std::int32_t T = spec.annotate ? 10 : spec.value_min_cell;
  const bool values = spec.annotate || spec.show_values;
  std::size_t k = 0;
  for (std::size_t r = 0; r < R; ++r) {
    const std::int32_t y = add32(y0, rowpos[r]);
    const std::int32_t h = std::max(sub32(rowpos[r + 1], rowpos[r]), 1);
    const std::int32_t cy = add32(y, h / 2);
    put_i(svg, "<text x=\"", add32(spec.extra_pad_left, 95));
    put_i(svg, "\" y=\"", add32(cy, 3));
    svg.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\">");
    put_label(svg, spec.row_labels[r], 14);
    svg.append("</text>");
    for (std::size_t c = 0; c < C; ++c, ++k) {
      const double val = v[r * C + c];
      const std::int32_t x = add32(x0, colpos[c]);
      const std::int32_t w = std::max(sub32(colpos[c + 1], colpos[c]), 1);
      if (is_missing(val)) continue;  // an empty cell: no colour, no value text
      const std::uint32_t colour = cmap.cell(val);
      svg.append("<rect data-idx=\"");
      text::append_uint(svg, k);
      put_f2(svg, "\" data-v=\"", val);
      svg.append("\" data-r=\"");
      put_label(svg, spec.row_labels[r], 16);
      svg.append("\" data-c=\"");
      put_label(svg, cols[c], 16);
      put_i(svg, "\" x=\"", x);
      put_i(svg, "\" y=\"", y);
      put_i(svg, "\" width=\"", w);
      put_i(svg, "\" height=\"", h);
      text::put_hex(svg, "\" fill=\"", colour);
      svg.append(spec.smooth ? "\" stroke=\"none\"/>" : "\" rx=\"2\" stroke=\"#e2e8f0\" stroke-width=\"0.4\"/>");
      if (values && h >= T && w >= T) {
        put_i(svg, "<text class=\"zk-val\" x=\"", add32(x, w / 2));
        put_i(svg, "\" y=\"", cy);
        svg.append("\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"Arial,sans-serif\" "
                   "font-size=\"9\" fill=\"");
        svg.append(value_text_colour(colour)).append("\">");
        text::append_two_decimals(svg, val);
        svg.append("</text>");
      }
    }
  }
  // Contour marks: one segment per neighbour pair straddling a level.
  if (spec.contour && spec.contour_levels > 0 && !spec.categorical) {
    const double range = vmax - vmin;
    const std::uint64_t n = std::min<std::uint64_t>(spec.contour_levels, 1000);
    auto seg = [&](std::int32_t a, std::int32_t b, std::int32_t c2, std::int32_t d) {
      put_i(svg, "<line x1=\"", a);
      put_i(svg, "\" y1=\"", b);
      put_i(svg, "\" x2=\"", c2);
      put_i(svg, "\" y2=\"", d);
      svg.append("\" stroke=\"#ffffff\" stroke-width=\"1.2\" stroke-opacity=\"0.85\"/>");
    };
    for (std::uint64_t lk = 1; lk <= n; ++lk) {
      const double L = vmin + static_cast<double>(lk) / static_cast<double>(n + 1) * range;
      for (std::size_t r = 0; r < R; ++r)
        for (std::size_t c = 0; c + 1 < C; ++c) {
          const double a = v[r * C + c], b = v[r * C + c + 1];
          if ((b - L) * (a - L) < 0) {
            const std::int32_t X =
                text::to_px(x0 + static_cast<double>(colpos[c]) + 0.5 * (static_cast<double>(colpos[c + 1]) - colpos[c]));
            seg(X, add32(y0, rowpos[r]), X, add32(y0, rowpos[r + 1]));
          }
        }
      for (std::size_t c = 0; c < C; ++c)
        for (std::size_t r = 0; r + 1 < R; ++r) {
          const double a = v[r * C + c], b = v[(r + 1) * C + c];
          if ((b - L) * (a - L) < 0) {
            const std::int32_t Y = static_cast<std::int32_t>(
                (2 * static_cast<std::int64_t>(y0) + rowpos[r] + rowpos[r + 2]) / 2);
            seg(add32(x0, colpos[c]), Y, add32(x0, colpos[c + 1]), Y);
          }
        }
    }
  }
  // Colour bar.
  if (!spec.categorical) {
    const std::uint64_t n = spec.discrete_steps == 0 ? 64 : (spec.discrete_steps <= 2 ? 2 : std::min<std::uint64_t>(spec.discrete_steps, 4096));
    double lo = vmin, hi = vmax, mid = (vmin + vmax) * 0.5;
    if (spec.diverging) {
      lo = -cmap.absmax;
      hi = cmap.absmax;
      mid = 0;
    }
    const double nd = static_cast<double>(n);
    // Steps take the colour of their place on the bar, through the cell rule.
    auto step_colour = [&](double t) { return heatmap_cell_color(t, spec); };
    if (mr == 90) {
      std::int32_t BH = sub32(sub32(H, spec.extra_pad_top), 140);
      if (BH < 21) BH = 20;
      const double s = BH / nd;
      const std::int32_t len = std::max(add32(text::to_px(s), 1), 1);
      for (std::uint64_t i = 0; i < n; ++i) {
        put_i(svg, "<rect x=\"", sub32(W, 76));
        put_i(svg, "\" y=\"", add32(y0, text::to_px(static_cast<double>(i) * s)));
        put_i(svg, "\" width=\"14\" height=\"", len);
        text::put_hex(svg, "\" fill=\"", step_colour(1 - static_cast<double>(i) / (nd - 1)));
        svg.append("\" stroke=\"none\"/>");
      }
      put_i(svg, "<rect x=\"", sub32(W, 76));
      put_i(svg, "\" y=\"", y0);
      put_i(svg, "\" width=\"14\" height=\"", BH);
      svg.append("\" fill=\"none\" stroke=\"#94a3b8\" stroke-width=\"0.6\"/>");
      for (int i = 0; i <= 4; ++i) {
        const std::int32_t ty = add32(y0, text::to_px(i * 0.25 * BH));
        put_i(svg, "<line x1=\"", sub32(W, 60));
        put_i(svg, "\" y1=\"", ty);
        put_i(svg, "\" x2=\"", sub32(W, 56));
        put_i(svg, "\" y2=\"", ty);
        put_i(svg, "\" stroke=\"#64748b\" stroke-width=\"0.8\"/><text x=\"", sub32(W, 53));
        put_i(svg, "\" y=\"", add32(ty, 3));
        svg.append("\" text-anchor=\"start\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#475569\">");
        text::append_two_decimals(svg, hi - i * 0.25 * (hi - lo));
        svg.append("</text>");
      }
      if (spec.log_scale) {
        put_i(svg, "<text x=\"", sub32(W, 68));
        put_i(svg, "\" y=\"", add32(spec.extra_pad_top, 82));
        svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6366f1\" "
                   "font-weight=\"700\">log</text>");
      }
    } else {
      const std::int32_t span = sub32(PW, 100);
      const double s = span / nd;
      const std::int32_t len = std::max(add32(text::to_px(s), 1), 1);
      for (std::uint64_t i = 0; i < n; ++i) {
        put_i(svg, "<rect x=\"", text::to_px(x0 + static_cast<double>(i) * s));
        put_i(svg, "\" y=\"", sub32(H, 44));
        put_i(svg, "\" width=\"", len);
        text::put_hex(svg, "\" height=\"12\" fill=\"", step_colour(static_cast<double>(i) / (nd - 1)));
        svg.append("\" stroke=\"none\"/>");
      }
      const std::int32_t xs[3] = {x0, add32(x0, span / 2), sub32(W, 24)};
      const double vals[3] = {lo, mid, hi};
      for (int i = 0; i < 3; ++i) {
        put_i(svg, "<text x=\"", xs[i]);
        put_i(svg, "\" y=\"", sub32(H, 22));
        svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" "
                   "class=\"zk-xt\">");
        text::append_two_decimals(svg, vals[i]);
        svg.append("</text>");
      }
      if (spec.log_scale) {
        put_i(svg, "<text x=\"", sub32(W, 24));
        put_i(svg, "\" y=\"", sub32(H, 48));
        svg.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6366f1\" "
                   "font-weight=\"700\">log scale</text>");
      }
    }
  }
  svg.append("</svg>");
  out = html::write_chart_page(spec.title, svg, heatmap_hover_json(spec));
}

}  // namespace korv::plot

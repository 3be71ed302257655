// The rectangular heatmap: labels, cells with value texts, contour marks and
// the colour bar, for every grid variant and the clustered grid.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"
#include "services/plot/statistical/common/axes.hpp"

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

void put_label(std::string& o, std::string_view s, std::size_t limit) { text::push_xml_escaped(o, cut_name(s, limit)); }

// The cells, row by row. Every text that depends only on the row or only
// on the column is written once beforehand; a cell is then copies of those
// pieces and four numbers, written straight into one room per row.
void write_grid_cells(std::string& svg, const HeatmapSpec& spec, const ColourMap& cmap, std::span<const double> v,
                      std::span<const std::string> cols, std::span<const std::int32_t> colpos,
                      std::span<const std::int32_t> rowpos, std::int32_t x0, std::int32_t y0, std::int32_t T,
                      bool values, std::size_t after) {
  const std::size_t R = spec.row_labels.size(), C = cols.size();
  // Per column: `" data-c="label" x="X` and `" width="W`, the value text's x
  // and whether the cell is wide enough for it.
  std::vector<std::string> col_a(C), col_b(C);
  std::vector<std::int32_t> col_mid(C);
  std::vector<std::uint8_t> col_wide(C);
  std::vector<double> col_room(C);
  std::size_t col_most = 0;
  for (std::size_t c = 0; c < C; ++c) {
    const std::int32_t x = add32(x0, colpos[c]);
    const std::int32_t w = std::max(sub32(colpos[c + 1], colpos[c]), 1);
    col_a[c].append("\" data-c=\"");
    put_label(col_a[c], cols[c], 16);
    put_i(col_a[c], "\" x=\"", x);
    put_i(col_b[c], "\" width=\"", w);
    col_mid[c] = add32(x, w / 2);
    col_wide[c] = w >= T;
    col_room[c] = w;
    col_most = std::max(col_most, col_a[c].size() + col_b[c].size());
  }
  const std::string_view tail = spec.smooth ? "\" stroke=\"none\"/>" : "\" rx=\"2\" stroke=\"#e2e8f0\" stroke-width=\"0.4\"/>";
  constexpr char kValueOpen[] = "<text class=\"zk-val\" x=\"";
  constexpr char kValueStyle[] =
      "\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"";
  // Per row: `" data-r="label`; with the column pieces they bound what the
  // whole grid can take, reserved at once with `after` bytes to follow.
  std::vector<std::string> row_as(R);
  std::size_t row_most = 0, label_most = 0;
  for (std::size_t r = 0; r < R; ++r) {
    row_as[r].assign("\" data-r=\"");
    put_label(row_as[r], spec.row_labels[r], 16);
    row_most = std::max(row_most, row_as[r].size());
    label_most = std::max(label_most, 6 * std::min<std::size_t>(spec.row_labels[r].size(), 64));
  }
  const std::size_t value_most = sizeof kValueOpen + 24 + 6 + 24 + sizeof kValueStyle + 16 + 40 + 2 + 24 + 8;
  auto cell_bound = [&](std::size_t ra, std::size_t ry, std::size_t rh, bool tall) {
    return 16 + 24 + 10 + text::kValueMax + ra + col_most + ry + rh + 7 + tail.size() + (tall ? value_most : 0);
  };
  const std::size_t cell_max = cell_bound(row_most, 6 + 24, 20 + 24, values);
  alloc::reserve_page(svg, svg.size() + R * C * cell_max + R * (200 + label_most) + after);
  // One row: its label, then its cells in one room. Rows depend on nothing
  // but their index, so a large grid is written in blocks of rows on several
  // threads, a wave of blocks at a time, each wave appended in order.
  auto write_row = [&](std::string& o, std::size_t r, std::string& row_y, std::string& row_h) {
    const std::int32_t y = add32(y0, rowpos[r]);
    const std::int32_t h = std::max(sub32(rowpos[r + 1], rowpos[r]), 1);
    const std::int32_t cy = add32(y, h / 2);
    put_i(o, "<text x=\"", add32(spec.extra_pad_left, 95));
    put_i(o, "\" y=\"", add32(cy, 3));
    o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\">");
    put_label(o, spec.row_labels[r], 14);
    o.append("</text>");
    // `" y="Y`, then `" height="H" fill="`.
    const std::string& row_a = row_as[r];
    row_y.clear();
    put_i(row_y, "\" y=\"", y);
    row_h.clear();
    put_i(row_h, "\" height=\"", h);
    row_h.append("\" fill=\"");
    const bool tall = values && h >= T;
    // The most one cell can take: fixed texts, the pieces, the numbers at
    // their widest and a colour.
    const std::size_t cell_most = cell_bound(row_a.size(), row_y.size(), row_h.size(), tall);
    const double* vr = v.data() + r * C;
    std::size_t k = r * C;
    text::Room room(o, cell_most * C);
    char* p = room.p;
    for (std::size_t c = 0; c < C; ++c, ++k) {
      const double val = vr[c];
      if (is_missing(val)) continue;  // an empty cell: no colour, no value text
      const std::uint32_t colour = cmap.cell(val);
      p = text::write_lit(p, "<rect data-idx=\"");
      p = std::to_chars(p, p + 20, k).ptr;
      p = text::write_lit(p, "\" data-v=\"");
      p = text::write_value(p, val);
      p = text::write_text(p, row_a);
      p = text::write_text(p, col_a[c]);
      // `" y="Y` then the column's width, then the row's height and fill.
      p = text::write_text(p, row_y);
      p = text::write_text(p, col_b[c]);
      p = text::write_text(p, row_h);
      p = text::write_hex_rgb(p, colour);
      p = text::write_text(p, tail);
      if (tall && col_wide[c]) {
        char num[text::kValueMax];
        const std::string_view label(num, static_cast<std::size_t>(text::write_label(num, val) - num));
        const double px = value_text_px(label, col_room[c]);
        if (px > 0) {
          p = text::write_lit(p, kValueOpen);
          p = text::write_int(p, col_mid[c]);
          p = text::write_lit(p, "\" y=\"");
          p = text::write_int(p, cy);
          p = text::write_lit(p, kValueStyle);
          p = text::write_text(p, value_text_colour(colour));
          if (px < kValueShownPx) {
            p = text::write_lit(p, "\" style=\"font-size:");
            p = text::write_two_decimals(p, px);
            p = text::write_lit(p, "px");
          }
          p = text::write_lit(p, "\">");
          p = text::write_text(p, label);
          p = text::write_lit(p, "</text>");
        }
      }
    }
    room.p = p;
  };
  constexpr std::size_t kBlockCells = std::size_t(1) << 12;
  constexpr std::size_t kWave = 32;  // blocks written at once: bounds the memory held besides the page
  if (R < 2 || R * C < 16 * kBlockCells) {
    std::string row_y, row_h;
    for (std::size_t r = 0; r < R; ++r) write_row(svg, r, row_y, row_h);
    return;
  }
  const std::size_t rows_per_block = std::max<std::size_t>(1, kBlockCells / std::max<std::size_t>(C, 1));
  const std::size_t blocks = (R + rows_per_block - 1) / rows_per_block;
  std::vector<std::string> written(std::min(blocks, kWave));
  for (std::size_t first = 0; first < blocks; first += kWave) {
    const std::size_t n = std::min(kWave, blocks - first);
    par::parallel_for(std::size_t(0), n, [&](std::size_t i) {
      std::string& o = written[i];
      o.clear();
      std::string row_y, row_h;
      const std::size_t r0 = (first + i) * rows_per_block, r1 = std::min(R, r0 + rows_per_block);
      for (std::size_t r = r0; r < r1; ++r) write_row(o, r, row_y, row_h);
    });
    for (std::size_t i = 0; i < n; ++i) svg.append(written[i]);
  }
}

}  // namespace

ColumnLabelRoom column_label_room(const HeatmapSpec& spec, std::span<const std::string> cols) noexcept {
  ColumnLabelRoom room;
  const double a = static_cast<double>(spec.col_label_angle) * (3.141592653589793 / 180.0);
  const double sin_a = std::sin(a), cos_a = std::cos(a);
  if (!(sin_a > 0.0)) return room;  // labels turned down or flat are the caller's choice
  // The widest any face may draw a label of 9 px.
  double longest = 0.0;
  for (const std::string& label : cols) longest = std::max(longest, label_text_width(cut_name(label, 14), 9.0));
  constexpr double kAscent = 9.0, kGap = 2.0;
  const double rise = longest * sin_a + kAscent * std::fabs(cos_a) + kGap;
  // above the anchor, below the title
  const double band = 80.0 + spec.extra_pad_top - (spec.title.empty() ? 2.0 : 30.0);
  const double reach = longest * std::max(cos_a, 0.0) + kAscent * sin_a + kGap;
  const double margin = !spec.categorical && is_right_word(spec.colorbar_position) ? 90.0 : 24.0;
  room.rise = text::to_px(std::ceil(rise));
  room.top = rise > band ? text::to_px(std::ceil(rise - band)) : 0;
  room.right = reach > margin ? text::to_px(std::ceil(reach - margin)) : 0;
  return room;
}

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
  const ColumnLabelRoom room = column_label_room(spec, cols);
  const std::int32_t pad_top = add32(spec.extra_pad_top, room.top);
  const bool bar_right = !spec.categorical && is_right_word(spec.colorbar_position);
  const std::int32_t mr = add32(bar_right ? 90 : 24, room.right);
  const std::int32_t PW = sub32(sub32(W, spec.extra_pad_left), mr);
  std::int32_t GW = sub32(PW, 100);
  if (GW < 41) GW = 40;
  const std::int32_t Ci = static_cast<std::int32_t>(std::min<std::size_t>(C, INT32_MAX));
  const std::int32_t Ri = static_cast<std::int32_t>(std::min<std::size_t>(R, INT32_MAX));
  std::int32_t cw = GW / Ci;
  if (cw < 5) cw = 4;
  const std::int64_t auto_h = static_cast<std::int64_t>(pad_top) + static_cast<std::int64_t>(cw) * Ri + 140;
  // The labels' room is added above the grid, which keeps its size.
  const std::int32_t H = spec.height > 0 ? add32(spec.height, room.top)
                                         : static_cast<std::int32_t>(std::clamp<std::int64_t>(auto_h, INT32_MIN, INT32_MAX));
  std::int32_t GH = sub32(sub32(H, pad_top), 140);
  if (GH < 41) GH = 40;
  std::int32_t ch = GH / Ri;
  if (ch < 5) ch = 4;
  const std::int32_t x0 = add32(spec.extra_pad_left, 100), y0 = add32(pad_top, 88);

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
  // The SVG is written in place, between the page's head and tail.
  const std::string hover = heatmap_hover_json(spec);
  const std::uint64_t id = next_chart_id();
  const std::size_t after = html::page_frame_size(spec.title) + hover.size() + 65536;
  out.reserve(after + 4096);
  html::write_chart_page_open(out, spec.title, id);
  std::string& svg = out;
  note_svg_width(W);
  put_i(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", W);
  put_i(svg, "\" height=\"", H);
  put_i(svg, "\" viewBox=\"0 0 ", W);
  put_i(svg, " ", H);
  svg.append("\"><rect width=\"100%\" height=\"100%\" fill=\"#f8f9fa\"/>");
  if (!spec.title.empty()) {
    put_i(svg, "<text x=\"", W / 2);
    svg.append("\" y=\"22\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
               "font-weight=\"700\" fill=\"#1a202c\">");
    text::push_xml_escaped(svg, spec.title);
    svg.append("</text>");
  }
  const std::int32_t A = spec.col_label_angle;
  const std::int32_t LY = add32(pad_top, 80);
  for (std::size_t c = 0; c < C; ++c) {
    const std::int32_t X = add32(x0, static_cast<std::int32_t>((static_cast<std::int64_t>(colpos[c]) + colpos[c + 1]) / 2));
    put_i(svg, "<text x=\"", X);
    put_i(svg, "\" y=\"", LY);
    // Anchored at its start, the label reads upward away from the cells,
    // which are drawn after it and would cover a label turned into them.
    put_i(svg, "\" text-anchor=\"start\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\" transform=\"rotate(-", A);
    put_i(svg, ",", X);
    put_i(svg, ",", LY);
    svg.append(")\">");
    put_label(svg, cols[c], 14);
    svg.append("</text>");
  }
  const std::int32_t T = spec.annotate ? 10 : spec.value_min_cell;
  const bool values = spec.annotate || spec.show_values;
  write_grid_cells(svg, spec, cmap, v, cols, colpos, rowpos, x0, y0, T, values, after);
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
    if (bar_right) {
      std::int32_t BH = sub32(sub32(H, pad_top), 140);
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
        text::append_label(svg, hi - i * 0.25 * (hi - lo));
        svg.append("</text>");
      }
      if (spec.log_scale) {
        put_i(svg, "<text x=\"", sub32(W, 68));
        put_i(svg, "\" y=\"", add32(pad_top, 82));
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
      const std::int32_t xs[3] = {x0, add32(x0, span / 2), sub32(W, mr)};
      const double vals[3] = {lo, mid, hi};
      for (int i = 0; i < 3; ++i) {
        put_i(svg, "<text x=\"", xs[i]);
        put_i(svg, "\" y=\"", sub32(H, 22));
        svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" "
                   "class=\"zk-xt\">");
        append_tick(svg, vals[i], TickForm::two_decimals, tick_room(xs[i], TickAnchor::middle));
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
  html::write_page_tail(out, id, hover);
}

}  // namespace korv::plot

// The marginal heatmap (column and row total bars) and the bubble heatmap
// (circles sized by |value|, with a colour bar).
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_scale.hpp"
#include "services/plot/chart_input/parse/page_size.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_i;

namespace {

struct Shape {
  std::size_t R = 0, C = 0;
  std::span<const std::string> cols;
  std::span<const double> v;
  double vmin = 0, vmax = 1;
};

// False when the matrix has no rows or too few values.
bool shape_of(const HeatmapSpec& s, Shape& sh) {
  sh.R = s.row_labels.size();
  sh.C = s.col_labels.empty() ? sh.R : s.col_labels.size();
  sh.cols = s.col_labels.empty() ? s.row_labels : s.col_labels;
  if (sh.R == 0 || sh.C == 0 || s.flat_matrix.size() / sh.R < sh.C) return false;
  sh.v = s.flat_matrix.first(sh.R * sh.C);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double x : sh.v)
    if (std::isfinite(x)) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  if (lo <= hi) {
    sh.vmin = lo;
    sh.vmax = hi;
  }
  return true;
}

std::int32_t i32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

void svg_open(std::string& o, std::int32_t W, std::int32_t H) {
  put_i(o, "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\"", W);
  put_i(o, "\" height=\"", H);
  put_i(o, "\" viewBox=\"0 0 ", W);
  put_i(o, " ", H);
  o.append("\"><rect width=\"100%\" height=\"100%\" fill=\"#f8f9fa\"/>");
}

void title_text(std::string& o, std::string_view title, std::int32_t W, std::string_view y) {
  if (title.empty()) return;
  put_i(o, "<text x=\"", W / 2);
  o.append("\" y=\"").append(y);
  o.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"15\" "
           "font-weight=\"700\" fill=\"#1a202c\">");
  text::push_xml_escaped(o, title);
  o.append("</text>");
}

void label(std::string& o, std::string_view s, std::size_t limit) { text::push_xml_escaped(o, marked_name(s, limit)); }

constexpr double kSin40 = 0.6427876096865393;
// Two names of 9 px need 11 px between their baselines (10 px names 12).
constexpr double kNameRoom = 11.0;

// n cells of `each` units, saturated far below where 64 bits would wrap.
std::int64_t sat_cells(std::size_t n, std::int64_t each) {
  const double v = static_cast<double>(n) * static_cast<double>(each);
  return v >= 4e18 ? std::int64_t{4} << 60 : static_cast<std::int64_t>(n) * each;
}

// Column labels turned by 40 degrees end at their column's centre, above
// the grid. Where the longest would reach down into the grid, which covers
// it, they end 8 units under the grid instead, reading down and away from
// it, and the page grows by the room they take there. Gives the labels'
// anchor y and the page height.
struct TurnedLabels {
  std::int64_t y, height;
};
TurnedLabels turned_labels(std::span<const std::string> cols, std::size_t limit, double font_px, std::int64_t y,
                           std::int64_t grid_top, std::int64_t grid_bottom, std::int64_t H) {
  constexpr double kSin = 0.6427876096865393, kCos = 0.766044443118978;
  double longest = 0;
  for (const std::string& c : cols) longest = std::max(longest, label_text_width(marked_name(c, limit), font_px));
  if (longest * kSin + 0.3 * font_px * kCos <= static_cast<double>(grid_top - y)) return {y, H};
  const std::int64_t under = grid_bottom + 8;
  return {under, std::max(H, under + text::to_px(std::ceil(longest * kSin + font_px * kCos + 2)))};
}

// (through halves where vmax - vmin passes the largest double)
double position(double v, double vmin, double vmax, double span) {
  if (!std::isfinite(v)) return 0.5;
  return std::clamp(axis_part(v, vmin, vmax, span), 0.0, 1.0);
}

// Under 160 bytes a cell (its rect, value, place and fill).
constexpr std::size_t kBytesPerCell = 160;

// The grid drawn with its column and row totals ct and rt.
void draw_marginal(std::string& out, const HeatmapSpec& spec, const Shape& sh, std::span<const double> ct,
                   std::span<const double> rt) {
  const std::size_t R = sh.R, C = sh.C;
  const double range = std::max(sh.vmax - sh.vmin, 1e-12);
  double cmax = 0, rmax = 0;
  for (double t : ct) cmax = std::max(cmax, t);
  for (double t : rt) rmax = std::max(rmax, t);
  const std::int64_t cw = std::max<std::int64_t>(std::max<std::int64_t>(std::int64_t{spec.width} - 250, 40) / static_cast<std::int64_t>(C), 6);
  // Cells keep their 6 units: the page grows to hold them and its margins.
  const std::int64_t W = page_side(spec.width, 250 + std::max<std::int64_t>(sat_cells(C, cw), 40));
  const std::int64_t GW = std::max<std::int64_t>(W - 250, 40);
  const std::int64_t H0 = spec.height > 0 ? spec.height : sat_cells(R, cw) + 162;
  const std::int64_t ch = std::max<std::int64_t>(std::max<std::int64_t>(H0 - 162, 40) / static_cast<std::int64_t>(R), 6);
  const std::int64_t H = page_side(H0, 162 + std::max<std::int64_t>(sat_cells(R, ch), 40));
  say_heatmap_size("heatmap marginal", spec.width, spec.height > 0 ? H0 : H, W, H);
  const std::size_t col_every = label_step(static_cast<double>(cw) * kSin40, kNameRoom);
  const std::size_t row_every = label_step(static_cast<double>(ch), kNameRoom);
  // Under 160 bytes a cell; a row or column writes its bar and its label.
  const std::size_t labels = text_bytes(spec.row_labels) + text_bytes(sh.cols);
  PlotFrame f = open_svg_in_page(spec.title,
                                 capped_reserve(4096 + 6 * spec.title.size() + 400 * (R + C) + labels, 160, R * C),
                                 heatmap_hover_json(spec));
  std::string& o = f.out;
  const TurnedLabels turned = turned_labels(sh.cols, 12, 9, 100, 110, 110 + static_cast<std::int64_t>(R) * ch, H);
  svg_open(o, i32(W), i32(turned.height));
  title_text(o, spec.title, i32(W), "22");
  // Every cell names its row and column on its card, from the names
  // written once.
  write_card_names(o, sh.cols, C, R, [&](std::size_t r) { return std::string_view(spec.row_labels[r]); });
  for (std::size_t c = 0; c < C; ++c) {
    const std::int32_t L = text::to_px(std::max(ct[c], 0.0) / std::max(cmax, 1e-12) * 60);
    put_i(o, "<rect x=\"", 101 + static_cast<std::int64_t>(c) * cw);
    put_i(o, "\" y=\"", 102 - static_cast<std::int64_t>(L));
    put_i(o, "\" width=\"", cw - 2);
    put_i(o, "\" height=\"", std::max(L, 1));
    o.append("\" fill=\"#6366f1\" fill-opacity=\"0.75\"/>");
  }
  for (std::size_t r = 0; r < R; ++r) {
    const std::int32_t L = text::to_px(std::max(rt[r], 0.0) / std::max(rmax, 1e-12) * 50);
    put_i(o, "<rect x=\"", W - 144);
    put_i(o, "\" y=\"", 111 + static_cast<std::int64_t>(r) * ch);
    put_i(o, "\" width=\"", std::max(L, 1));
    put_i(o, "\" height=\"", ch - 2);
    o.append("\" fill=\"#f43f5e\" fill-opacity=\"0.75\"/>");
  }
  for (std::size_t c = 0; c < C; c += col_every) {
    const std::int64_t X = 100 + static_cast<std::int64_t>(c) * cw + cw / 2;
    put_i(o, "<text x=\"", X);
    put_i(o, "\" y=\"", turned.y);
    o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\" ");
    put_i(o, "transform=\"rotate(-40,", X);
    put_i(o, ",", turned.y);
    o.append(")\">");
    label(o, sh.cols[c], 12);
    o.append("</text>");
  }
  for (std::size_t r = 0; r < R; ++r) {
    const std::int64_t y = 110 + static_cast<std::int64_t>(r) * ch;
    if (r % row_every == 0) {
      put_i(o, "<text x=\"94\" y=\"", y + ch / 2 + 3);
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\">");
      label(o, spec.row_labels[r], 14);
      o.append("</text>");
    }
    for (std::size_t c = 0; c < C; ++c) {
      const double v = sh.v[r * C + c];
      if (is_missing(v)) continue;  // an empty cell
      o.append("<rect data-idx=\"");
      text::append_uint(o, r * C + c);
      put_v(o, "\" data-v=\"", v);
      o.push_back('"');
      add_cell_card(o, r, c);
      put_i(o, " x=\"", 100 + static_cast<std::int64_t>(c) * cw);
      put_i(o, "\" y=\"", y);
      put_i(o, "\" width=\"", cw);
      put_i(o, "\" height=\"", ch);
      text::put_hex(o, "\" fill=\"", heatmap_cell_color(position(v, sh.vmin, sh.vmax, range), spec));
      o.append("\"/>");
    }
  }
  put_i(o, "<text x=\"", GW / 2 + 100);
  o.append("\" y=\"36\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6366f1\" "
           "font-weight=\"700\">column totals</text>");
  put_i(o, "<text x=\"", W - 119);
  o.append("\" y=\"102\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#f43f5e\" "
           "font-weight=\"700\">row totals</text>");
  out = close_svg_in_page(std::move(f));
}

// The bubbles of every cell of the grid (a blocked grid: of every block).
void draw_bubbles(std::string& out, const HeatmapSpec& spec) {
  Shape sh;
  shape_of(spec, sh);
  const std::size_t R = sh.R, C = sh.C;
  const double range = sh.vmax - sh.vmin, span = std::max(range, 1e-12);
  const double maxabs = std::max({std::fabs(sh.vmin), std::fabs(sh.vmax), 1e-12});
  const std::int64_t cw =
      std::max<std::int64_t>(8, std::max<std::int64_t>(40, std::int64_t{spec.width} - 190) / static_cast<std::int64_t>(C));
  // Bubbles keep their 8 units: the page grows to hold them and its margins.
  const std::int64_t W = page_side(spec.width, 190 + std::max<std::int64_t>(sat_cells(C, cw), 40));
  const std::int64_t H0 = spec.height > 0 ? spec.height : sat_cells(R, cw) + 140;
  const std::int64_t ch = std::max<std::int64_t>(8, std::max<std::int64_t>(40, H0 - 140) / static_cast<std::int64_t>(R));
  const std::int64_t H = page_side(H0, 140 + std::max<std::int64_t>(sat_cells(R, ch), 40));
  say_heatmap_size("heatmap bubble", spec.width, spec.height > 0 ? H0 : H, W, H);
  const std::int64_t pH = H - 140;
  const std::size_t col_every = label_step(static_cast<double>(cw) * kSin40, kNameRoom + 1);
  const std::size_t row_every = label_step(static_cast<double>(ch), kNameRoom + 1);
  const double cell = static_cast<double>(std::min(cw, ch));
  const double bH = static_cast<double>(std::max<std::int64_t>(pH, 20));
  const double s = bH / 64;
  // A bubble names its row and column, each cut to 16 characters.
  const std::size_t labels = text_bytes(spec.row_labels) + text_bytes(sh.cols);
  PlotFrame f = open_svg_in_page(spec.title,
                                 capped_reserve(8192 + 6 * spec.title.size() + 256 * (R + C) + labels, 320, R * C),
                                 heatmap_hover_json(spec));
  std::string& o = f.out;
  const TurnedLabels turned = turned_labels(sh.cols, 14, 10, 78, 88, 88 + static_cast<std::int64_t>(R) * ch, H);
  std::size_t tip_cut = 0;
  svg_open(o, i32(W), i32(turned.height));
  title_text(o, spec.title, i32(W), "24");
  for (std::size_t c = 0; c < C; c += col_every) {
    const std::int64_t xc = 100 + cw / 2 + static_cast<std::int64_t>(c) * cw;
    put_i(o, "<text x=\"", xc);
    put_i(o, "\" y=\"", turned.y);
    o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#4b5563\" ");
    put_i(o, "transform=\"rotate(-40,", xc);
    put_i(o, ",", turned.y);
    o.append(")\">");
    label(o, sh.cols[c], 14);
    o.append("</text>");
  }
  for (std::size_t r = 0; r < R; ++r) {
    const std::int64_t yr = 88 + ch / 2 + static_cast<std::int64_t>(r) * ch;
    if (r % row_every == 0) {
      put_i(o, "<text x=\"92\" y=\"", yr + 3);
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#4b5563\">");
      label(o, spec.row_labels[r], 14);
      o.append("</text>");
    }
    for (std::size_t c = 0; c < C; ++c) {
      const double v = sh.v[r * C + c];
      if (is_missing(v)) continue;  // an empty cell
      const std::int64_t xc = 100 + cw / 2 + static_cast<std::int64_t>(c) * cw;
      double rad = 0.42 * cell * std::sqrt(std::min(1.0, std::fabs(v) / maxabs));
      if (!(rad >= 1.5)) rad = 1.5;
      o.append("<circle data-idx=\"");
      text::append_uint(o, r * C + c);
      put_v(o, "\" data-v=\"", v);
      o.append("\" data-r=\"");
      push_tip_text(o, spec.row_labels[r], tip_cut);
      o.append("\" data-c=\"");
      push_tip_text(o, sh.cols[c], tip_cut);
      put_i(o, "\" cx=\"", xc);
      put_i(o, "\" cy=\"", yr);
      put_f2(o, "\" r=\"", rad);
      text::put_hex(o, "\" fill=\"", heatmap_cell_color(position(v, sh.vmin, sh.vmax, span), spec));
      o.append("\" fill-opacity=\"0.92\" stroke=\"#0a0f1c\" stroke-width=\"0.7\"/>");
    }
  }
  report_tip_cut("heatmap bubble", tip_cut);
  for (int k = 0; k < 64; ++k) {
    put_i(o, "<rect x=\"", W - 76);
    put_i(o, "\" y=\"", 88 + static_cast<std::int64_t>(text::to_px(k * s)));
    put_i(o, "\" width=\"16\" height=\"", static_cast<std::int64_t>(text::to_px(s)) + 1);
    text::put_hex(o, "\" fill=\"", heatmap_cell_color(1 - k / 63.0, spec));
    o.append("\"/>");
  }
  // The labels start 54 units from the svg's right edge.
  double vals[5], rooms[5];
  for (int j = 0; j <= 4; ++j) {
    vals[j] = sh.vmax - j * 0.25 * range;
    rooms[j] = 54.0;
  }
  const ColourBarTexts texts(vals, rooms, 9.0, BarTextForm::label);
  for (int j = 0; j <= 4; ++j) {
    put_i(o, "<text x=\"", W - 54);
    put_i(o, "\" y=\"", 91 + static_cast<std::int64_t>(text::to_px(j * 0.25 * bH)));
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\">");
    texts.append(o, static_cast<std::size_t>(j));
    o.append("</text>");
  }
  out = close_svg_in_page(std::move(f));
}

}  // namespace

void render_marginal_heatmap(std::string& out, const HeatmapSpec& spec) {
  out.clear();
  Shape sh;
  if (!shape_of(spec, sh)) return;
  const std::size_t R = sh.R, C = sh.C;
  const GridTotals t = grid_totals(sh.v, R, C);
  // More cells than a page holds within its budget are drawn in blocks,
  // each the mean of its cells, beside totals that stay the sums of theirs.
  std::size_t kx = 1, ky = 1;
  grow_blocks_to_budget(R, C, kBytesPerCell, kx, ky);
  draw_blocks_within_budget(out, R, C, kx, ky, [&] {
    if (kx == 1 && ky == 1) return draw_marginal(out, spec, sh, t.cols, t.rows);
    const CellBlocks cb = heatmap_cell_blocks(spec, sh.cols, kx, ky);
    const HeatmapSpec blocked = blocked_heatmap(spec, cb);
    Shape bs;
    shape_of(blocked, bs);
    say_total_blocks("heatmap marginal", R, C, kx, ky);
    say_block_names("heatmap marginal", spec.row_labels, sh.cols, kx, ky);
    draw_marginal(out, blocked, bs, block_sums(t.cols, kx), block_sums(t.rows, ky));
  });
}

void render_bubble_heatmap(std::string& out, const HeatmapSpec& spec) {
  out.clear();
  Shape sh;
  if (!shape_of(spec, sh)) return;
  const std::size_t R = sh.R, C = sh.C;
  // Bubbles keep their 8 units and the page grows to hold them, but no
  // further than 8 units a unit of the band asked: more columns (or rows, at
  // a height asked) than the band has units are drawn in blocks, each bubble
  // the mean of its cells, as the grid draws them.
  const auto fit = [](std::int64_t side, std::int64_t margin) {
    return static_cast<std::size_t>(std::max<std::int64_t>(40, side - margin));
  };
  const std::size_t fit_c = fit(spec.width, 190), fit_r = spec.height > 0 ? fit(spec.height, 140) : R;
  // A bubble, its data and its place take about this much of the page.
  constexpr std::size_t kBytesPerBubble = 180;
  std::size_t kx = (C + fit_c - 1) / fit_c, ky = (R + fit_r - 1) / fit_r;
  const bool by_band = kx > 1 || ky > 1;
  grow_blocks_to_budget(R, C, kBytesPerBubble, kx, ky);
  // A bubble's card writes its row's and column's names: long names make a
  // page past the budget, drawn again in larger blocks.
  draw_blocks_within_budget(out, R, C, kx, ky, [&] {
    if (kx == 1 && ky == 1) return draw_bubbles(out, spec);
    const CellBlocks cb = heatmap_cell_blocks(spec, sh.cols, kx, ky);
    const HeatmapSpec blocked = blocked_heatmap(spec, cb);
    say_cell_blocks("heatmap bubble", R, C, kx, ky, "each bubble the mean of its values",
                    by_band ? "the band's " + std::to_string(fit_c) + " x " + std::to_string(fit_r) + " px"
                            : std::string(kBudgetHolds));
    say_block_names("heatmap bubble", spec.row_labels, sh.cols, kx, ky);
    draw_bubbles(out, blocked);
  });
}

}  // namespace korv::plot

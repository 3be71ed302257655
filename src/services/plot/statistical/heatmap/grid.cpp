// The rectangular heatmap: labels, cells with value texts, contour marks and
// the colour bar, for every grid variant and the clustered grid.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/diag.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_form.hpp"
#include "services/plot/statistical/common/value_scale.hpp"
#include "services/plot/chart_input/parse/page_size.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/value_span.hpp"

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
    else t = axis_part(v, vmin, vmax, rng);  // (through halves past the largest double)
    if (!std::isnan(t)) t = std::clamp(t, 0.0, 1.0);
    return heatmap_cell_color(t, spec);
  }
};

void put_label(std::string& o, std::string_view s, std::size_t limit) { text::push_xml_escaped(o, marked_name(s, limit)); }

struct Span {
  double at, size, mid;
};

// A cell's start, size and centre along one axis from its two edges: whole
// units (a size at least 1, the centre truncated) or, fine, hundredths that
// tile the band with no gap.
Span cell_span(double origin, double e0, double e1, bool fine) {
  if (!fine) {
    const std::int32_t a = add32(text::to_px(origin), text::to_px(e0));
    const std::int32_t w = std::max(sub32(text::to_px(e1), text::to_px(e0)), 1);
    return {static_cast<double>(a), static_cast<double>(w), static_cast<double>(add32(a, w / 2))};
  }
  const double a = std::round((origin + e0) * 100) / 100, b = std::round((origin + e1) * 100) / 100;
  const double w = std::max(b - a, 0.01);
  return {a, w, a + w / 2};
}

// A coordinate: whole units where the layout has them, else two decimals.
void put_at(std::string& o, std::string_view lit, double v, bool fine) {
  if (fine) put_f2(o, lit, v);
  else put_i(o, lit, text::to_px(v));
}

// Two names 9 px high need 11 px between their baselines: past that they
// run into each other.
constexpr double kNameRoom = 11.0;

// Which of n names along an axis are written, with their anchors at[i] and
// baselines `factor` times the anchors' distance apart: every k-th of equal
// cells (`pitch` apart), else each that has room after the last written.
std::vector<std::uint8_t> names_shown(std::span<const double> at, double factor, bool equal, double pitch) {
  const std::size_t n = at.size();
  std::vector<std::uint8_t> shown(n, 0);
  if (!(factor > 0.0)) {
    std::fill(shown.begin(), shown.end(), 1);
    return shown;
  }
  if (equal) {
    const std::size_t k = label_step(pitch * factor, kNameRoom);
    for (std::size_t i = 0; i < n; i += k) shown[i] = 1;
    return shown;
  }
  double last = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i)
    if ((at[i] - last) * factor >= kNameRoom) {
      shown[i] = 1;
      last = at[i];
    }
  return shown;
}

// The cells, row by row. Every text that depends only on the row or only
// on the column is written once beforehand; a cell is then copies of those
// pieces and four numbers, written straight into one room per row.
void write_grid_cells(std::string& svg, const HeatmapSpec& spec, const ColourMap& cmap, std::span<const double> v,
                      std::span<const std::string> cols, std::span<const double> colpos,
                      std::span<const double> rowpos, const GridLayout& L, std::span<const std::uint8_t> row_named,
                      std::span<const std::string> row_axis, std::int32_t T, bool values, std::size_t after) {
  const bool fx = L.fine_x, fy = L.fine_y;
  const double x0 = L.x0, y0 = L.y0;
  std::size_t tip_cut = 0;
  const std::size_t R = spec.row_labels.size(), C = cols.size();
  // Per column: `" data-c="label" x="X` and `" width="W`, the value text's x
  // and whether the cell is wide enough for it.
  std::vector<std::string> col_a(C), col_b(C);
  std::vector<std::uint8_t> col_wide(C);
  std::vector<double> col_room(C);
  std::size_t col_most = 0;
  std::vector<double> col_mid(C);
  for (std::size_t c = 0; c < C; ++c) {
    const Span sx = cell_span(x0, colpos[c], colpos[c + 1], fx);
    col_a[c].append("\" data-c=\"");
    push_tip_text(col_a[c], cols[c], tip_cut);
    put_at(col_a[c], "\" x=\"", sx.at, fx);
    put_at(col_b[c], "\" width=\"", sx.size, fx);
    col_mid[c] = sx.mid;
    col_wide[c] = sx.size >= T;
    col_room[c] = sx.size;
    col_most = std::max(col_most, col_a[c].size() + col_b[c].size());
  }
  // An outline would cover shrunk cells: they are drawn without one.
  const std::string_view tail = spec.smooth || fx || fy ? "\" stroke=\"none\"/>" : "\" rx=\"2\" stroke=\"#e2e8f0\" stroke-width=\"0.4\"/>";
  constexpr char kValueOpen[] = "<text class=\"zk-val\" x=\"";
  constexpr char kValueStyle[] =
      "\" text-anchor=\"middle\" dominant-baseline=\"central\" font-family=\"Arial,sans-serif\"";
  // Per row: `" data-r="label`; with the column pieces they bound what the
  // whole grid can take, reserved at once with `after` bytes to follow.
  std::vector<std::string> row_as(R);
  std::size_t row_most = 0, label_most = 0;
  for (std::size_t r = 0; r < R; ++r) {
    row_as[r].assign("\" data-r=\"");
    push_tip_text(row_as[r], spec.row_labels[r], tip_cut);
    row_most = std::max(row_most, row_as[r].size());
    label_most = std::max(label_most, 6 * std::min<std::size_t>(spec.row_labels[r].size(), 64));
  }
  report_tip_cut("heatmap", tip_cut);
  const std::size_t value_most = sizeof kValueOpen + 24 + 6 + 24 + sizeof kValueStyle + kValueFontMost + 16 + 40 + 2 + 24 + 8;
  auto cell_bound = [&](std::size_t ra, std::size_t ry, std::size_t rh, bool tall) {
    return 16 + 24 + 10 + text::kValueMax + ra + col_most + ry + rh + 7 + tail.size() + (tall ? value_most : 0);
  };
  const std::size_t cell_max = cell_bound(row_most, 6 + 24, 20 + 24, values);
  alloc::reserve_page(svg, svg.size() + R * C * cell_max + R * (200 + label_most) + after);
  // The value texts' form, over the cells that show one: plain, or
  // compact for all where one cell's plain text finds no room.
  ValueTextForm form;
  const auto label_px = [&](double val, double room, bool compact) {
    char num[text::kValueMax];
    const char* end = compact ? text::write_compact_label(num, val) : text::write_label(num, val);
    return value_text_px(std::string_view(num, static_cast<std::size_t>(end - num)), room);
  };
  for (std::size_t r = 0; values && r < R && !form.compact(); ++r) {
    if (cell_span(y0, rowpos[r], rowpos[r + 1], fy).size < T) continue;
    const double* vr = v.data() + r * C;
    for (std::size_t c = 0; c < C; ++c)
      if (col_wide[c] && !is_missing(vr[c]) && std::fabs(vr[c]) >= 1000.0 && label_px(vr[c], col_room[c], false) == 0 &&
          label_px(vr[c], col_room[c], true) > 0)
        form.shown_compactly(vr[c]);
  }
  // One row: its label, then its cells in one room. Rows depend on nothing
  // but their index, so a large grid is written in blocks of rows on several
  // threads, a wave of blocks at a time, each wave appended in order.
  // Value texts asked for and written, summed over the rows' blocks.
  std::atomic<std::size_t> texts_asked{0}, texts_shown{0};
  auto write_row = [&](std::string& o, std::size_t r, std::string& row_y, std::string& row_h) {
    std::size_t asked = 0, shown = 0;
    const Span sy = cell_span(y0, rowpos[r], rowpos[r + 1], fy);
    const double cy = sy.mid;
    if (row_named[r]) {
      put_i(o, "<text x=\"", add32(spec.extra_pad_left, 95));
      put_at(o, "\" y=\"", cy + 3, fy);
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\">");
      put_label(o, row_axis[r], 14);
      o.append("</text>");
    }
    // `" y="Y`, then `" height="H" fill="`.
    const std::string& row_a = row_as[r];
    row_y.clear();
    put_at(row_y, "\" y=\"", sy.at, fy);
    row_h.clear();
    put_at(row_h, "\" height=\"", sy.size, fy);
    row_h.append("\" fill=\"");
    const bool tall = values && sy.size >= T;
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
      if (values) ++asked;
      if (tall && col_wide[c]) {
        // The label in the page's form where it fits the cell as shown or
        // smaller, else the compact label ("1.32B") where that does.
        char num[text::kValueMax];
        std::string_view label = form.write(num, val);
        double px = value_text_px(label, col_room[c]);
        if (px == 0 && !form.compact()) {
          label = std::string_view(num, static_cast<std::size_t>(text::write_compact_label(num, val) - num));
          px = value_text_px(label, col_room[c]);
        }
        if (px > 0) {
          ++shown;
          p = text::write_lit(p, kValueOpen);
          p = fx ? text::write_two_decimals(p, col_mid[c]) : text::write_int(p, text::to_px(col_mid[c]));
          p = text::write_lit(p, "\" y=\"");
          p = fy ? text::write_two_decimals(p, cy) : text::write_int(p, text::to_px(cy));
          p = text::write_lit(p, kValueStyle);
          p = write_value_font(p, px);
          p = text::write_lit(p, " fill=\"");
          p = text::write_text(p, value_text_colour(colour));
          p = text::write_lit(p, "\">");
          p = text::write_text(p, label);
          p = text::write_lit(p, "</text>");
        }
      }
    }
    room.p = p;
    if (asked) texts_asked += asked;
    if (shown) texts_shown += shown;
  };
  // A cell too small for its value's text, even compact and at 7 px, has
  // it in its card only: the page says how many.
  auto say_left_out = [&] {
    const std::size_t a = texts_asked.load(), w = texts_shown.load();
    if (a == w) return;
    diag::write_line("korvanth: heatmap: " + std::to_string(a - w) + " of " + std::to_string(a) +
                     " value texts are left out, their cells too small to hold them even in the compact form "
                     "(their cards hold the values); a larger width or height would show them\n");
  };
  constexpr std::size_t kBlockCells = std::size_t(1) << 12;
  constexpr std::size_t kWave = 32;  // blocks written at once: bounds the memory held besides the page
  if (R < 2 || R * C < 16 * kBlockCells) {
    std::string row_y, row_h;
    for (std::size_t r = 0; r < R; ++r) write_row(svg, r, row_y, row_h);
    say_left_out();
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
  say_left_out();
}

}  // namespace

ColumnLabelRoom column_label_room(const HeatmapSpec& spec, std::span<const std::string> cols) {
  ColumnLabelRoom room;
  const double a = static_cast<double>(spec.col_label_angle) * (3.141592653589793 / 180.0);
  const double sin_a = std::sin(a), cos_a = std::cos(a);
  if (!(sin_a > 0.0)) return room;  // labels turned down or flat are the caller's choice
  // The widest any face may draw a label of 9 px.
  double longest = 0.0;
  for (const std::string& label : cols) longest = std::max(longest, label_text_width(marked_name(label, 14), 9.0));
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

GridLayout heatmap_grid_layout(const HeatmapSpec& spec, std::span<const std::string> cols,
                               std::span<const std::string> room_names) {
  GridLayout L;
  const std::size_t R = spec.row_labels.size(), C = cols.size();
  auto i32 = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  L.room = column_label_room(spec, room_names);
  L.pad_top = add32(spec.extra_pad_top, L.room.top);
  L.bar_right = !spec.categorical && is_right_word(spec.colorbar_position);
  L.mr = add32(L.bar_right ? 90 : 24, L.room.right);
  // The least page that holds the margins around a grid band of 40.
  L.W = i32(std::max<std::int64_t>(spec.width, std::int64_t{spec.extra_pad_left} + 140 + L.mr));
  L.PW = sub32(sub32(L.W, spec.extra_pad_left), L.mr);
  L.GW = sub32(L.PW, 100);
  if (L.GW < 41) L.GW = 40;
  const double Cd = static_cast<double>(std::max<std::size_t>(C, 1)), Rd = static_cast<double>(std::max<std::size_t>(R, 1));
  const std::int64_t cw = L.GW / static_cast<std::int64_t>(std::max<std::size_t>(C, 1));
  L.fine_x = cw < 4;
  L.cw = L.fine_x ? L.GW / Cd : static_cast<double>(cw);
  // The automatic height makes equal cells square; the labels' room is
  // added above the grid, which keeps its size.
  const std::int64_t grid_h = L.fine_x ? text::to_i64_sat(std::ceil(L.cw * Rd))
                                       : cw * static_cast<std::int64_t>(std::min<std::size_t>(R, INT32_MAX));
  const std::int64_t asked = spec.height > 0 ? std::int64_t{spec.height} + L.room.top
                                             : std::int64_t{L.pad_top} + std::min<std::int64_t>(grid_h, INT32_MAX) + 140;
  L.H = i32(spec.height > 0 ? std::max<std::int64_t>(asked, std::int64_t{L.pad_top} + 180) : asked);
  L.GH = sub32(sub32(L.H, L.pad_top), 140);
  if (L.GH < 41) L.GH = 40;
  const std::int64_t ch = L.GH / static_cast<std::int64_t>(std::max<std::size_t>(R, 1));
  L.fine_y = ch < 4;
  L.ch = L.fine_y ? L.GH / Rd : static_cast<double>(ch);
  L.x0 = add32(spec.extra_pad_left, 100);
  L.y0 = add32(L.pad_top, 88);
  return L;
}

void say_heatmap_size(std::string_view chart, std::int64_t asked_w, std::int64_t asked_h, std::int64_t w,
                      std::int64_t h) {
  say_page_size(chart, asked_w, asked_h, w, h, "cannot hold its margins and cells");
}

namespace {

// Blocks of cells drawn as one: the names on the axes (each block's first),
// the names the column labels' room was taken for (every name, as the
// cluster trees take it) and the page's note.
struct Blocks {
  std::span<const std::string> row_axis, col_axis, room_names;
};

void draw_grid(std::string& out, const HeatmapSpec& spec, const Blocks* blocks);

// Each pair of neighbour cells of a grid of R x C values (row by row) whose
// values straddle one of `levels` contour levels spread between vmin and
// vmax, level by level: across(r, c) for the cells (r, c) and (r, c + 1),
// then down(r, c) for (r, c) and (r + 1, c).
template <class Across, class Down>
void each_contour_step(std::span<const double> v, std::size_t R, std::size_t C, std::uint64_t levels, double vmin,
                       double vmax, Across&& across, Down&& down) {
  const double range = vmax - vmin;
  for (std::uint64_t lk = 1; lk <= levels; ++lk) {
    const double f = static_cast<double>(lk) / static_cast<double>(levels + 1);
    const double L = std::isfinite(range) ? vmin + f * range : span_point(vmin, vmax, f);
    for (std::size_t r = 0; r < R; ++r)
      for (std::size_t c = 0; c + 1 < C; ++c) {
        const double a = v[r * C + c], b = v[r * C + c + 1];
        if ((b - L) * (a - L) < 0) across(r, c);
      }
    for (std::size_t c = 0; c < C; ++c)
      for (std::size_t r = 0; r + 1 < R; ++r) {
        const double a = v[r * C + c], b = v[(r + 1) * C + c];
        if ((b - L) * (a - L) < 0) down(r, c);
      }
  }
}

// The contour lines' segments over a grid's values, as the grid draws them.
std::size_t contour_steps(std::span<const double> v, std::size_t R, std::size_t C, std::uint64_t levels) {
  double vmin = 0, vmax = 1;
  present_span_or_unit(v, vmin, vmax);
  std::size_t n = 0;
  auto one = [&n](std::size_t, std::size_t) { ++n; };
  each_contour_step(v, R, C, levels, vmin, vmax, one, one);
  return n;
}

}  // namespace

// What a drawn block takes of the page (its rect, fill and index): 160 to
// 170 bytes.
constexpr std::size_t kBytesPerBlock = 170;
// A contour line's segment: its ends and stroke, 105 to 111 bytes.
constexpr std::size_t kBytesPerStep = 111;

CellBlocks heatmap_cell_blocks(const HeatmapSpec& spec, std::span<const std::string> cols, std::size_t kx,
                               std::size_t ky) {
  CellBlocks b;
  const std::size_t R = spec.row_labels.size(), C = cols.size();
  block_names(spec.row_labels, ky, b.row_axis, b.row_card);
  block_names(cols, kx, b.col_axis, b.col_card);
  b.mean = block_means(spec.flat_matrix, R, C, kx, ky);
  return b;
}

HeatmapSpec blocked_heatmap(const HeatmapSpec& spec, const CellBlocks& cb) {
  HeatmapSpec blocked = spec;
  blocked.row_labels = cb.row_card;
  blocked.col_labels = cb.col_card;
  blocked.flat_matrix = cb.mean;
  blocked.hover = nullptr;
  return blocked;
}

GridTotals grid_totals(std::span<const double> v, std::size_t R, std::size_t C) {
  GridTotals t{std::vector<double>(C, 0.0), std::vector<double>(R, 0.0)};
  for (std::size_t c = 0; c < C; ++c)
    for (std::size_t r = 0; r < R; ++r)
      if (std::isfinite(v[r * C + c])) t.cols[c] += v[r * C + c];
  for (std::size_t r = 0; r < R; ++r)
    for (std::size_t c = 0; c < C; ++c)
      if (std::isfinite(v[r * C + c])) t.rows[r] += v[r * C + c];
  return t;
}

std::vector<double> block_sums(std::span<const double> totals, std::size_t k) {
  std::vector<double> out((totals.size() + k - 1) / k, 0.0);
  for (std::size_t i = 0; i < totals.size(); ++i) out[i / k] += totals[i];
  return out;
}

void say_total_blocks(std::string_view chart, std::size_t R, std::size_t C, std::size_t kx, std::size_t ky) {
  say_cell_blocks(chart, R, C, kx, ky, "each the mean of its values and each total the sum of its cells",
                  kBudgetHolds);
}

void render_heatmap_grid(std::string& out, const HeatmapSpec& spec) {
  out.clear();
  const std::size_t R = spec.row_labels.size();
  const std::size_t C = spec.col_labels.empty() ? R : spec.col_labels.size();
  const std::span<const std::string> cols = spec.col_labels.empty() ? spec.row_labels : spec.col_labels;
  if (R == 0 || spec.flat_matrix.size() / R < C) return;
  // More equal columns or rows than the band has units: a cell would be
  // under a unit, finer than the picture shows. Blocks of kx x ky cells are
  // drawn as one, the mean of their present values, and the page says so.
  const GridLayout L = heatmap_grid_layout(spec, cols, cols);
  const bool weighted_x = spec.x_widths.size() == C, weighted_y = spec.y_heights.size() == R;
  const std::size_t GW = static_cast<std::size_t>(L.GW), GH = static_cast<std::size_t>(L.GH);
  std::size_t kx = C > GW ? (C + GW - 1) / GW : 1;
  std::size_t ky = R > GH ? (R + GH - 1) / GH : 1;
  // A block a unit of the picture can still be more cells than a page holds
  // within its budget (a 1000 x 1000 grid: 125,000 blocks, 20 MB): blocks
  // grow, the longer side first, until they fit.
  const bool by_picture = kx > 1 || ky > 1;
  grow_blocks_to_budget(R, C, kBytesPerBlock, kx, ky);
  if (spec.contour && spec.contour_levels > 0 && !spec.categorical) {
    // Contour lines take the page's room too: blocks grow, the longer side
    // first, until their cells and the lines over their means fit (the
    // lines are counted, not guessed: a twentieth is slack enough).
    const std::uint64_t levels = std::min<std::uint64_t>(spec.contour_levels, 1000);
    const std::size_t most = kPageCeiling * 19 / 20;
    for (;;) {
      const std::size_t nr = (R + ky - 1) / ky, nc = (C + kx - 1) / kx;
      const std::size_t steps = kx == 1 && ky == 1
                                    ? contour_steps(spec.flat_matrix.first(R * C), R, C, levels)
                                    : contour_steps(heatmap_cell_blocks(spec, cols, kx, ky).mean, nr, nc, levels);
      if (sat_mul(nr * nc, kBytesPerBlock) + sat_mul(steps, kBytesPerStep) <= most) break;
      (nc >= nr ? kx : ky) += 1;
    }
  }
  // Weighted cells make blocks as wide (high) as their cells together.
  auto block_weights = [](std::span<const double> weights, std::size_t k) {
    const std::vector<double> counted = counted_weights(weights);
    std::vector<double> out((counted.size() + k - 1) / k, 0.0);
    for (std::size_t i = 0; i < counted.size(); ++i) out[i / k] += counted[i];
    return out;
  };
  auto draw = [&] {
    if (kx == 1 && ky == 1) return draw_grid(out, spec, nullptr);
    const CellBlocks cb = heatmap_cell_blocks(spec, cols, kx, ky);
    HeatmapSpec blocked = blocked_heatmap(spec, cb);
    std::vector<double> x_blocks, y_blocks;
    if (kx > 1 && weighted_x) x_blocks = block_weights(spec.x_widths, kx);
    if (ky > 1 && weighted_y) y_blocks = block_weights(spec.y_heights, ky);
    if (kx > 1) blocked.x_widths = x_blocks;
    if (ky > 1) blocked.y_heights = y_blocks;
    const Blocks names{cb.row_axis, cb.col_axis, cols};
    const std::string px = std::to_string(GW) + " x " + std::to_string(GH) + " px";
    say_cell_blocks("heatmap", R, C, kx, ky, "each the mean of its values",
                    by_picture ? "the grid's " + px : std::string(kBudgetHolds));
    say_block_names("heatmap", spec.row_labels, cols, kx, ky);
    draw_grid(out, blocked, &names);
  };
  // Every block's card writes its rows' and columns' names: long names make
  // a page of blocks that fit by their marks pass the budget, and it is
  // drawn again in larger blocks.
  draw_blocks_within_budget(out, R, C, kx, ky, draw, spec.page_room);
}

namespace {

void draw_grid(std::string& out, const HeatmapSpec& spec, const Blocks* blocks) {
  const std::size_t R = spec.row_labels.size();
  const std::size_t C = spec.col_labels.empty() ? R : spec.col_labels.size();
  const std::span<const std::string> cols = spec.col_labels.empty() ? spec.row_labels : spec.col_labels;
  const std::span<const std::string> row_axis = blocks ? blocks->row_axis : spec.row_labels;
  const std::span<const std::string> col_axis = blocks ? blocks->col_axis : cols;
  const std::size_t RC = R * C;
  const auto v = spec.flat_matrix.first(RC);
  double vmin = 0, vmax = 1;
  present_span_or_unit(v, vmin, vmax);
  const GridLayout L = heatmap_grid_layout(spec, cols, blocks ? blocks->room_names : cols);
  const std::int32_t W = L.W, H = L.H, pad_top = L.pad_top, mr = L.mr, PW = L.PW, GW = L.GW, GH = L.GH;
  const std::int32_t x0 = L.x0, y0 = L.y0;
  const bool bar_right = L.bar_right, fx = L.fine_x, fy = L.fine_y;
  // A page raised to hold its margins says so; one past 32 bits keeps its
  // size, the grid giving up the labels' room.
  const bool raised_h = spec.height > 0 && H > std::int64_t{spec.height} + L.room.top;
  say_heatmap_size("heatmap", spec.width, raised_h ? spec.height - spec.height_added : H, W, H);

  // Edges from the grid's origin: weighted, or equal cells cw and ch apart.
  const bool weighted_x = spec.x_widths.size() == C, weighted_y = spec.y_heights.size() == R;
  auto edges = [](std::span<const double> weights, bool weighted, std::int32_t total, double pitch, bool fine,
                  std::size_t n) {
    std::vector<double> e(n + 1);
    if (weighted) {
      const std::vector<std::int32_t> w = weighted_cell_positions(weights, total);
      for (std::size_t i = 0; i <= n; ++i) e[i] = w[i];
    } else if (fine) {
      for (std::size_t i = 0; i <= n; ++i) e[i] = static_cast<double>(i) * total / static_cast<double>(n);
    } else {
      for (std::size_t i = 0; i <= n; ++i) e[i] = static_cast<double>(i) * pitch;
    }
    return e;
  };
  const std::vector<double> colpos = edges(spec.x_widths, weighted_x, GW, L.cw, fx, C);
  const std::vector<double> rowpos = edges(spec.y_heights, weighted_y, GH, L.ch, fy, R);
  // Names too close to read apart: every k-th is written (their cards keep
  // every name whole).
  std::vector<double> at(std::max(R, C));
  for (std::size_t r = 0; r < R; ++r) at[r] = cell_span(y0, rowpos[r], rowpos[r + 1], fy).mid;
  const std::vector<std::uint8_t> row_named = names_shown(std::span(at).first(R), 1.0, !weighted_y, L.ch);
  std::vector<double> col_x(C);
  for (std::size_t c = 0; c < C; ++c)
    col_x[c] = fx ? std::round((x0 + (colpos[c] + colpos[c + 1]) / 2) * 100) / 100
                  : static_cast<double>(add32(x0, static_cast<std::int32_t>(
                                                      (static_cast<std::int64_t>(colpos[c]) + static_cast<std::int64_t>(colpos[c + 1])) / 2)));
  const double sin_a = std::sin(static_cast<double>(spec.col_label_angle) * (3.141592653589793 / 180.0));
  const std::vector<std::uint8_t> col_named = names_shown(col_x, sin_a, !weighted_x, L.cw);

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
    if (!col_named[c]) continue;
    const double X = col_x[c];
    put_at(svg, "<text x=\"", X, fx);
    put_i(svg, "\" y=\"", LY);
    // Anchored at its start, the label reads upward away from the cells,
    // which are drawn after it and would cover a label turned into them.
    put_i(svg, "\" text-anchor=\"start\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#4b5563\" transform=\"rotate(-", A);
    put_at(svg, ",", X, fx);
    put_i(svg, ",", LY);
    svg.append(")\">");
    put_label(svg, col_axis[c], 14);
    svg.append("</text>");
  }
  const std::int32_t T = spec.annotate ? 10 : spec.value_min_cell;
  const bool values = spec.annotate || spec.show_values;
  write_grid_cells(svg, spec, cmap, v, cols, colpos, rowpos, L, row_named, row_axis, T, values, after);
  // Contour marks: one segment per neighbour pair straddling a level.
  if (spec.contour && spec.contour_levels > 0 && !spec.categorical) {
    const std::uint64_t n = std::min<std::uint64_t>(spec.contour_levels, 1000);
    auto seg = [&](double a, double b, double c2, double d) {
      put_at(svg, "<line x1=\"", a, fx);
      put_at(svg, "\" y1=\"", b, fy);
      put_at(svg, "\" x2=\"", c2, fx);
      put_at(svg, "\" y2=\"", d, fy);
      svg.append("\" stroke=\"#ffffff\" stroke-width=\"1.2\" stroke-opacity=\"0.85\"/>");
    };
    each_contour_step(
        v, R, C, n, vmin, vmax,
        [&](std::size_t r, std::size_t c) {
          const double X = x0 + colpos[c] + 0.5 * (colpos[c + 1] - colpos[c]);
          const double Xw = fx ? X : text::to_px(X);
          seg(Xw, cell_span(y0, rowpos[r], rowpos[r + 1], fy).at, Xw, cell_span(y0, rowpos[r + 1], rowpos[r + 1], fy).at);
        },
        [&](std::size_t r, std::size_t c) {
          const double Y = fy ? (2.0 * y0 + rowpos[r] + rowpos[r + 2]) / 2
                              : static_cast<double>((2 * static_cast<std::int64_t>(y0) + static_cast<std::int64_t>(rowpos[r]) +
                                                     static_cast<std::int64_t>(rowpos[r + 2])) / 2);
          seg(cell_span(x0, colpos[c], colpos[c + 1], fx).at, Y, cell_span(x0, colpos[c + 1], colpos[c + 1], fx).at, Y);
        });
  }
  // Colour bar.
  if (!spec.categorical) {
    const std::uint64_t n = spec.discrete_steps == 0 ? 64 : (spec.discrete_steps <= 2 ? 2 : std::min<std::uint64_t>(spec.discrete_steps, 4096));
    double lo = vmin, hi = vmax, mid = midpoint(vmin, vmax);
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
      // The labels start 53 units from the svg's right edge.
      double vals[5], rooms[5];
      for (int i = 0; i <= 4; ++i) {
        // (a span past the largest double through halves)
        vals[i] = std::isfinite(hi - lo) ? hi - i * 0.25 * (hi - lo) : span_point(lo, hi, 1.0 - i * 0.25);
        rooms[i] = 53.0;
      }
      // A diverging bar's ends are the scale's (+-the largest size), not data:
      // its labels read as ticks, in one run of decimals.
      const ColourBarTexts texts(vals, rooms, 9.0, spec.diverging ? BarTextForm::label_one_form : BarTextForm::label);
      for (int i = 0; i <= 4; ++i) {
        const std::int32_t ty = add32(y0, text::to_px(i * 0.25 * BH));
        put_i(svg, "<line x1=\"", sub32(W, 60));
        put_i(svg, "\" y1=\"", ty);
        put_i(svg, "\" x2=\"", sub32(W, 56));
        put_i(svg, "\" y2=\"", ty);
        put_i(svg, "\" stroke=\"#64748b\" stroke-width=\"0.8\"/><text x=\"", sub32(W, 53));
        put_i(svg, "\" y=\"", add32(ty, 3));
        svg.append("\" text-anchor=\"start\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#475569\">");
        texts.append(svg, static_cast<std::size_t>(i));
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
      double rooms[3];
      for (int i = 0; i < 3; ++i) rooms[i] = tick_room(xs[i], TickAnchor::middle);
      const ColourBarTexts texts(vals, rooms, 9.0, BarTextForm::two_decimals);
      for (int i = 0; i < 3; ++i) {
        put_i(svg, "<text x=\"", xs[i]);
        put_i(svg, "\" y=\"", sub32(H, 22));
        svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" "
                   "class=\"zk-xt\">");
        texts.append(svg, static_cast<std::size_t>(i));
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

}  // namespace

}  // namespace korv::plot

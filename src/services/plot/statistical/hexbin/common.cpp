// Hexagon binning, hexagon outlines, the shared frame, cells and colour bar.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/heatmap/colour_scales.hpp"
#include "services/plot/statistical/hexbin/hexbin_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;
using text::to_px;

// Starts from inverted infinities so the first complete point sets all four edges, then pads both
// sides of each axis. n must not exceed either span's size, as both are indexed up to it
// unchecked.
HexBounds hex_bounds(std::span<const double> x, std::span<const double> y, std::size_t n) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double xmin = inf, xmax = -inf, ymin = inf, ymax = -inf;
  // A point missing a coordinate is binned nowhere and shapes no bound.
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(x[i]) || is_missing(y[i])) continue;
    if (x[i] < xmin) xmin = x[i];
    if (x[i] > xmax) xmax = x[i];
    if (y[i] < ymin) ymin = y[i];
    if (y[i] > ymax) ymax = y[i];
  }
  // (kept in the double range for values near +-1e308)
  // (a share of the data's own span however small: a constant column's size)
  const double px = axis_pad(xmin, xmax, 0.05);
  const double py = axis_pad(ymin, ymax, 0.05);
  return {saturated_add(xmin, -px), saturated_add(xmax, px), saturated_add(ymin, -py), saturated_add(ymax, py)};
}

// Picks the radius so that dx comes out as plot_width / grid_size: a width of 600 with grid_size
// 20 gives r 20, dx 30, hx 15 and dy about 34.64. Sizes below 3 count as 2 columns.
HexGrid::HexGrid(std::uint32_t grid_size, const PlotFrame& f, const HexBounds& bounds) : b(bounds) {
  const double g = grid_size >= 3 ? static_cast<double>(grid_size) : 2.0;
  r = static_cast<double>(f.plot_width) / g / 1.5;
  // The floor on the radius keeps dx at 3 pixels or more, so a 600 wide plot stops at 200 columns
  // whatever grid_size asks for. block_hex_cells relies on the same limit.
  if (!(r > 2.0)) r = 2.0;
  dx = 1.5 * r;
  dy = 1.7320508075688772 * r;
  hx = dx / 2;
  hy = dy / 2;
  left = f.left;
  top = f.top;
  w = f.plot_width;
  h = f.plot_height;
  // Bounds of -1e308 and 1e308 make this difference overflow to infinity. It is kept that way,
  // because key_of tests for it and takes another route.
  sx = b.x1 - b.x0;
  sy = b.y1 - b.y0;
  // (a padded span is never 0 but for no data at all)
  if (!(sx > 0.0)) sx = 1.0;
  if (!(sy > 0.0)) sy = 1.0;
}

// Turns the point into page pixels, with y flipped, then rounds to the nearest centre on each of
// two lattices, the second shifted by (hx, hy), and keeps the closer. With r 20, pixel (356, 200)
// is nearest to (360, 207.85) on the main lattice and (345, 190.53) on the offset one; squared
// distances of about 78 and 211 give key {12, 6, 0}.
HexKey HexGrid::key_of(double x, double y) const noexcept {
  // (spans past the largest double through halves)
  const double px = left + (std::isfinite(sx) ? (x - b.x0) / sx : span_part(x, b.x0, b.x1)) * w;
  const double py = (top + h) - (std::isfinite(sy) ? (y - b.y0) / sy : span_part(y, b.y0, b.y1)) * h;
  const double ca = std::round(px / dx), ra = std::round(py / dy);
  const double cb = std::round((px - hx) / dx), rb = std::round((py - hy) / dy);
  const double ax = px - ca * dx, ay = py - ra * dy;
  const double bx = px - (cb * dx + hx), by = py - (rb * dy + hy);
  const double dA = ax * ax + ay * ay, dB = bx * bx + by * by;
  // Ties go to the main lattice; NaN to the offset one.
  if (dA <= dB) return {text::to_i64_sat(ca), text::to_i64_sat(ra), 0};
  return {text::to_i64_sat(cb), text::to_i64_sat(rb), 1};
}

// Undoes the rounding in key_of. The result is already in page pixels, since key_of added left and
// top before dividing, so adding the frame's offset again would shift the cells.
void HexGrid::centre_of(const HexKey& k, double& cx, double& cy) const noexcept {
  cx = static_cast<double>(k.col) * dx + (k.lattice ? hx : 0.0);
  cy = static_cast<double>(k.row) * dy + (k.lattice ? hy : 0.0);
}

// Zero points give nullopt, while points that all miss a coordinate give a binning with no cells.
// Points beyond the shorter span are ignored.
std::optional<HexBinning> bin_hex_counts(std::span<const double> x, std::span<const double> y,
                                         std::uint32_t grid_size, const PlotFrame& frame, const HexBounds& b) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return std::nullopt;
  const HexGrid grid(grid_size, frame, b);
  std::unordered_map<HexKey, std::uint32_t, HexKeyHash> map;
  // Capped at 65536 because there may be far fewer cells than points; the map still grows past
  // that if needed.
  map.reserve(std::min<std::size_t>(n, 1u << 16));
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(x[i]) || is_missing(y[i])) continue;
    std::uint32_t& c = map[grid.key_of(x[i], y[i])];
    // The count sticks at the 32-bit maximum, where one more step would wrap it to 0.
    if (c != std::numeric_limits<std::uint32_t>::max()) ++c;
  }
  HexBinning out;
  out.r = grid.r;
  out.cells.reserve(map.size());
  for (const auto& [k, c] : map) {
    HexCell cell;
    grid.centre_of(k, cell.cx, cell.cy);
    cell.count = c;
    out.cells.push_back(cell);
  }
  // The map's iteration order is unspecified, so sorting by row and then by column gives each cell
  // a repeatable position, which per-cell hover slots depend on.
  std::sort(out.cells.begin(), out.cells.end(), [](const HexCell& a, const HexCell& b2) {
    return a.cy != b2.cy ? a.cy < b2.cy : a.cx < b2.cx;
  });
  // Seeded high so the first cell replaces it; with no cells it keeps this value.
  out.min_count = std::numeric_limits<std::uint32_t>::max();
  for (const HexCell& c : out.cells) {
    out.min_count = std::min(out.min_count, c.count);
    out.max_count = std::max(out.max_count, c.count);
  }
  return out;
}

// Uses the same grid and key_of as bin_hex_counts, so for the same arguments it returns the number
// of cells that function would make, without building or sorting them.
std::size_t count_hex_cells(std::span<const double> x, std::span<const double> y, std::uint32_t grid_size,
                            const PlotFrame& frame, const HexBounds& b) {
  const std::size_t n = std::min(x.size(), y.size());
  const HexGrid grid(grid_size, frame, b);
  std::unordered_set<HexKey, HexKeyHash> keys;
  keys.reserve(std::min<std::size_t>(n, 1u << 16));
  for (std::size_t i = 0; i < n; ++i)
    if (!is_missing(x[i]) && !is_missing(y[i])) keys.insert(grid.key_of(x[i], y[i]));
  return keys.size();
}

// Rewrites spec.grid_size and the hover slots so the cells fit the draw allowance. It has to run
// before the grid size is handed to bin_hex_counts, or the binning would use the old columns.
void block_hex_cells(HexbinSpec& spec) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  const std::size_t n = std::min(spec.x.size(), spec.y.size());
  if (n == 0) return;
  const PlotFrame f = hexbin_plot(spec);
  const HexBounds b = hex_bounds(spec.x, spec.y, n);
  const std::size_t whole = count_hex_cells(spec.x, spec.y, spec.grid_size, f, b);
  if (whole <= keep) {
    // a slot is a cell's (slot k the k-th): slots past the cells are for
    // none, and one a point would write a page of 10^6 of them unread
    if (spec.hover.size() > whole) spec.hover.resize(whole);
    return note_thinned(whole, whole, "cells", kBlockForm);
  }
  // Fewer columns until the cells fit: the cells of a filled plot go as the
  // square of its columns, so each step takes the columns that would fit
  // them (a sparse one's fewer, one pass or two more). A grid of more
  // columns than its floor radius allows has no more cells than that.
  const double floor_columns = std::max(double(f.plot_width) / 3.0, 2.0);
  // Columns past the radius floor change nothing, so the search begins where they start to matter:
  // a grid_size of 500 on a 600 wide plot starts at 200, and whole is still its cell count.
  std::uint32_t g = std::uint32_t(std::min(double(spec.grid_size), std::ceil(floor_columns)));
  std::size_t drawn = whole;
  while (drawn > keep && g > 2) {
    const double fit = double(g) * std::sqrt(double(keep) / double(drawn)) * 0.97;
    // With 4000 cells, 1000 allowed and g at 100, fit is 48.5 and g becomes 48. The upper limit of
    // g - 1 makes each pass shrink the grid, so the loop ends, at 2 columns at the latest even if
    // the cells still exceed the allowance.
    g = std::clamp<std::uint32_t>(std::uint32_t(fit), 2, g - 1);
    drawn = count_hex_cells(spec.x, spec.y, g, f, b);
  }
  spec.grid_size = g;
  // The slots were matched to cells of the former grid and would describe the wrong ones now.
  spec.hover.clear();
  note_thinned(drawn, whole, "cells", kBlockForm);
}

// Steps by 60 degrees from angle 0, so corners point left and right and the top and bottom edges
// are flat. Centre (100, 100) with radius 20 starts at (120, 100) and goes on to (110, 117.32).
void write_hexagon_path(std::string& out, double cx, double cy, double radius) {
  for (int k = 0; k < 6; ++k) {
    const double a = k * 1.0471975511965976;
    out.append(k == 0 ? "M " : " L ");
    text::append_two_decimals(out, cx + radius * std::cos(a));
    out.push_back(' ');
    text::append_two_decimals(out, cy + radius * std::sin(a));
  }
  out.append(" Z");
}

// Geometry only, with no chart id or output, so cells can be counted before a page is opened. Both
// layouts leave 52 pixels below the plot; the usual one keeps 92 on the right, where the colour
// bar and its labels go, and marginals trade part of that for a taller top.
PlotFrame hexbin_plot(const HexbinSpec& spec) {
  const bool margins = spec.variant == HEXBIN_MARGINALS;
  PlotFrame f;
  f.width = spec.width;
  f.height = spec.height;
  f.left = 56;
  f.top = margins ? 100 : 38;
  f.plot_width = sub32(spec.width, margins ? 116 : 148);
  f.plot_height = sub32(spec.height, margins ? 152 : 90);
  return f;
}

PlotFrame open_hexbin_frame(const HexbinSpec& spec, const HexBounds& b) {
  PlotFrame f = hexbin_plot(spec);
  f.chart_id = next_chart_id();
  // Built before the page buffer because its length is part of the size reserved there.
  f.hover_json = html::hover_data_json(spec.hover);
  // The share for points stops growing at 2^20 of them, which holds it to about 50 MB.
  f.out = html::chart_page_buffer(spec.title, f.chart_id, html::page_frame_size(spec.title) + std::min<std::size_t>(spec.x.size(), 1u << 20) * 48 + 8192 + html::page_tail_size(f.hover_json.size()));
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height;
  write_svg_open_plot_area(f.out, spec.width, spec.height, L, T, PW, PH);
  write_svg_title(f.out, spec.title, add32(L, PW / 2), 26);
  // Each axis writes its ticks in one form.
  double xx[7], yx[6];
  // Label positions are worked out first because the tick texts are chosen for a whole axis at
  // once, not label by label.
  for (int i = 0; i <= 6; ++i) xx[i] = add32(L, to_px(PW * (i / 6.0)));
  for (int j = 0; j <= 5; ++j) yx[j] = L - 4;
  const AxisTickTexts xt = map_tick_texts(axis_map(b.x0, b.x1, PW), 6, xx, TickAnchor::middle, TickForm::x_rule);
  const AxisTickTexts yt = map_tick_texts(axis_map(b.y0, b.y1, PH), 5, yx, TickAnchor::end, TickForm::y_rule);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t X = static_cast<std::int32_t>(xx[i]);
    // Tick 0 gets a label but no grid line, as the axis line is drawn there.
    if (i >= 1) write_v_grid_line(f.out, X, T, add32(T, PH), spec.gridlines);
    write_x_tick_label(f.out, X, add32(add32(T, PH), 14), xt, static_cast<std::size_t>(i));
  }
  for (int j = 0; j <= 5; ++j) {
    const std::int32_t Y = add32(T, to_px(PH * (1 - j / 5.0)));
    if (j >= 1) write_h_grid_line(f.out, L, add32(L, PW), Y, spec.gridlines);
    write_y_tick_label(f.out, L - 4, add32(Y, 4), yt, static_cast<std::size_t>(j));
  }
  write_axis_lines(f.out, L, T, PW, PH);
  write_x_axis_label(f.out, spec.x_label, add32(L, PW / 2), sub32(spec.height, 4));
  write_y_axis_label(f.out, spec.y_label, 14, T, PH);
  return f;
}

std::string close_hexbin_page(PlotFrame&& frame) {
  // Taken out before the frame is moved, so the text passed on does not refer to a member of the
  // frame being given away.
  const std::string hover_json = std::move(frame.hover_json);
  return close_svg_with_tail(std::move(frame), hover_json);
}

// The gradient runs from y 1 to y 0, which puts the scale's start at the bottom beside low and its
// end at the top beside high.
void write_hex_colour_bar(PlotFrame& f, std::string_view scale, std::string_view low, std::string_view high,
                          std::string_view id_base) {
  std::string& o = f.out;
  const std::int32_t B = std::max(sub32(f.plot_height, 12), 40);
  const std::int32_t right = add32(f.left, f.plot_width);
  // The chart id keeps gradients of several charts on one page apart. The fill reference further
  // down must spell the id the same way, or the bar loses its colours.
  o.append("<defs><linearGradient id=\"").append(id_base).append("-");
  text::append_uint(o, f.chart_id);
  o.append("\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">");
  for (int k = 0; k <= 7; ++k) {
    put_f2(o, "<stop offset=\"", k / 7.0);
    text::put_hex(o, "\" stop-color=\"", sample_colormap(scale, k / 7.0));
    o.append("\"/>");
  }
  o.append("</linearGradient></defs>");
  put_i(o, "<rect x=\"", add32(right, 18));
  put_i(o, "\" y=\"", add32(f.top, 6));
  put_i(o, "\" width=\"14\" height=\"", B);
  o.append("\" fill=\"url(#").append(id_base).append("-");
  text::append_uint(o, f.chart_id);
  o.append(")\" stroke=\"#475569\" stroke-width=\"0.5\"/>");
  put_i(o, "<text x=\"", add32(right, 36));
  put_i(o, "\" y=\"", add32(f.top, 14));
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">").append(high).append("</text>");
  put_i(o, "<text x=\"", add32(right, 36));
  put_i(o, "\" y=\"", add32(add32(f.top, 6), B));
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">").append(low).append("</text>");
}

// Each piece closes the quote of the attribute before it and leaves its own open, so the optional
// ones can be skipped and the last append still ends the tag correctly. The index should be the
// cell's place in the sorted list, to agree with the hover slots.
void write_hex_cell(PlotFrame& f, std::size_t index, const HexCell& cell, double radius, std::uint32_t colour,
                    std::optional<double> fill_opacity, bool outline) {
  std::string& o = f.out;
  o.append("<path data-idx=\"");
  text::append_uint(o, index);
  o.append("\" data-y=\"");
  text::append_uint(o, cell.count);
  o.append("\" d=\"");
  write_hexagon_path(o, cell.cx, cell.cy, radius);
  text::put_hex(o, "\" fill=\"", colour);
  if (fill_opacity) put_f2(o, "\" fill-opacity=\"", *fill_opacity);
  if (outline) o.append(fill_opacity ? "\" stroke=\"#fff\" stroke-width=\"1.4" : "\" stroke=\"#fff\" stroke-width=\"1");
  o.append("\"/>");
}

// Must be written after the cell's own path, since SVG paints later elements on top. The 3.5 pixel
// drop puts the middle of the 9 pixel digits near the cell's centre, and pointer events pass
// through to the hexagon below.
void write_hex_count(PlotFrame& f, const HexCell& cell, std::uint32_t colour, double fill_opacity) {
  std::string& o = f.out;
  put_f2(o, "<text x=\"", cell.cx);
  put_f2(o, "\" y=\"", cell.cy + 3.5);
  o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"")
      .append(ink_on_mark(colour, fill_opacity, "#fff"))
      .append("\" pointer-events=\"none\">");
  text::append_uint(o, cell.count);
  o.append("</text>");
}

}  // namespace korv::plot

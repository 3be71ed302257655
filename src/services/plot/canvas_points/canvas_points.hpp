#pragma once
// The canvas point layer: a long point set drawn on one HTML canvas by the
// page's own drawer script (pan, zoom, nearest-point tooltip) instead of one
// SVG element per point.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korv::plot {

struct CanvasPointsSpec {
  std::string_view title;
  std::string_view x_label;
  std::string_view y_label;
  std::int32_t width = 900;
  std::int32_t height = 480;
  std::int32_t mode = 1;  // 1: one line through the points in order; else dots
  std::uint32_t color = 0x636efa;
  bool gridlines = false;
  // xs are the points' positions 0, 1, 2, ...: the card names the index.
  bool index_x = false;
};

// The whole page; never fails. A point's card names the point itself: its
// index (index_x) or its x, and its y, as text::write_value writes them,
// carried in the page beside the packed pixels.
std::string render_canvas_points(const CanvasPointsSpec& spec, std::span<const double> xs,
                                 std::span<const double> ys);

// Cards name a point by its own texts, carried as comma-separated lists in
// the page script's VS (one list per coordinate, and per group where points
// come in groups) and split the first time a card needs one: pv(list, k) is
// the k-th point's text. The script declares VS and VA=[] before it.
inline constexpr std::string_view CARD_TEXTS_SPLIT =
    "function pv(k,i){if(!VA[k])VA[k]=VS[k].split(',');return VA[k][i];}";
// Appends one point's text, as text::write_value writes it, to such a list
// (after a comma unless it is the list's first).
void append_card_text(std::string& list, bool first, double v);

// The body of a single-quoted script string: \ ' line breaks escaped, and
// < > & as \x3C \x3E \x26 so that no text can close the script element.
void push_js_escaped(std::string& out, std::string_view s);

// RFC 4648 Base64 with "=" padding, no line breaks.
void append_base64(std::string& out, std::span<const unsigned char> bytes);

// lit, then a number the drawer scripts scale by (an axis end or span):
// two decimals where they hold it to a billionth of `span`, the axis span,
// so pages of ordinary data keep their text, and where `span` is 0 (a span
// that is the floor of equal values); else the shortest text that reads
// back as it (values near 1e-6 read 0.00 in two decimals).
void put_range_number(std::string& out, std::string_view lit, double v, double span);

// tkPut(v, st, s, x, y, right) of the drawer scripts: writes the tick label
// of value v (s its usual text, st the step between ticks) at (x, y),
// centred or right-aligned, on the script's `ctx` of width `W`: the fine
// form of the SVG axes for steps below 0.01, the compact form ("11.3T")
// from 1e9 (a run of digit groups is read by counting them) and wherever
// the usual text would pass the canvas edge, and moved inside the canvas
// where even that does not fit.
void append_canvas_tick_script(std::string& out);

}  // namespace korv::plot

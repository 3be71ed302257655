#pragma once
// The pieces of the grouped canvas point pages (large scatter charts and the
// cluster charts): points travel as packed 16-bit pixel pairs in base64, and
// the page's script draws the frame, the groups and the nearest-point tooltip.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

// Truncated toward zero and saturated to 16 bits; NaN gives 0.
std::int16_t saturate16(double v) noexcept;

// A single-quoted script string.
void put_js_quoted(std::string& out, std::string_view s);

// Extremes of the whole lists and their spans: the data's own, 1e-12 for a
// constant column.
struct CanvasRange {
  double min_x, max_x, min_y, max_y, rx, ry;
};
CanvasRange canvas_range(std::span<const double> x, std::span<const double> y) noexcept;
// (v - lo) * length / span, or where that overflows (a span past the largest
// double) the same part taken through halves.
double canvas_offset(double v, double lo, double hi, double span, double length) noexcept;

// Each group's points: their pixel pairs, packed little-endian, and their
// own x and y texts for the cards, written together so that a point left
// out leaves all three.
struct CanvasGroups {
  std::vector<std::vector<unsigned char>> packed;
  std::vector<std::string> xs, ys;  // comma-separated, one list per group
  explicit CanvasGroups(std::size_t groups) : packed(groups), xs(groups), ys(groups) {}
  void reserve(std::size_t g, std::size_t points);
  void add(std::size_t g, std::uint16_t px, std::uint16_t py, double x, double y);
  std::size_t text_bytes() const noexcept;
};

// The canvas, the tooltip box and the script's opening, up to
// "var cv=document.getElementById('zkcv<id>".
void open_canvas_layer(std::string& out, std::uint64_t id, std::int32_t width, std::int32_t height);
// "var pL=56,pT=36,pW=..,rY=.." without the closing separator.
void put_canvas_geometry(std::string& out, std::int32_t pw, std::int32_t ph, std::int32_t width,
                         std::int32_t height, const CanvasRange& r);
// The hidden-group map and the base64 pair decoder.
inline constexpr std::string_view CANVAS_DECODER =
    "var hidden={};function b64(s){var b=atob(s),n=b.length,a=new Int16Array(n/2);for(var i=0;i<n;i+=2)"
    "a[i/2]=b.charCodeAt(i)|(b.charCodeAt(i+1)<<8);return a;}";
// The groups' packed pairs as quoted base64 items, comma-separated.
void put_packed_groups(std::string& out, const CanvasGroups& groups);
// Inside draw(): axes, tick labels, axis titles, chart title, then every
// visible group's points.
void write_canvas_axes_and_points(std::string& out, std::string_view title, std::string_view x_label,
                                  std::string_view y_label);
// Inside draw(): the clickable legend rows, a dot at x and the name at x + 11.
void write_canvas_legend(std::string& out, std::span<const std::uint32_t> colours, std::int64_t x);
// The click handler's opening, with the pointer at (mx, my).
inline constexpr std::string_view CANVAS_CLICK_OPEN =
    "cv.addEventListener('click',function(e){var r=cv.getBoundingClientRect(),mx=e.clientX-r.left,"
    "my=e.clientY-r.top;";
// After CANVAS_CLICK_OPEN: toggles the legend row under the pointer, rows
// 150 wide from lx.
void write_canvas_legend_toggle(std::string& out, std::int64_t lx, std::size_t rows);
// The nearest-point tooltip, whose card names the point's own x and y, and
// the script's end; `debounced` waits 60 ms after the last move before
// searching.
void write_canvas_hover(std::string& out, bool debounced, const CanvasGroups& groups);

}  // namespace korv::plot

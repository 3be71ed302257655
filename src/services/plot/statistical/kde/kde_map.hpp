#pragma once
// The two-dimensional density maps (contour and levels): paired layers, the
// data window, the frame, the estimate on an n x n grid, points and legend.
#include <cstdint>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/kde/kde_record.hpp"

namespace korv::plot {

struct DensityLayer {
  std::string_view name;
  std::span<const double> x;  // both cut to the pair count
  std::span<const double> y;
};

// One layer per series with paired y values when there are several series,
// else the first series against the whole y list; empty pairs give none, and
// so do layers none of which has a density to draw (no complete point, or
// all points on one line without a bandwidth option).
std::vector<DensityLayer> density_layers(const DensitySpec& spec);

// The most a map writes: a contour's 42 x 42 cells, a levels map's 50 x 50.
inline constexpr std::uint64_t kContourMapBytes = 158760, kLevelsMapBytes = 225000;

// Layer colour: the palette, or the first six default colours.
std::uint32_t layer_colour(std::span<const std::uint32_t> palette, std::size_t i) noexcept;

struct DensityWindow {
  double x0 = 0.0, xspan = 1.0, y0 = 0.0, yspan = 1.0;
  // The far ends, for spans past the largest double (xspan or yspan
  // infinite), which the window measures through halves.
  double x1 = 1.0, y1 = 1.0;
  // Part t (0 .. 1) of the way across x, or up y.
  double x_at(double t) const noexcept { return std::isfinite(xspan) ? x0 + t * xspan : span_point(x0, x1, t); }
  double y_at(double t) const noexcept { return std::isfinite(yspan) ? y0 + t * yspan : span_point(y0, y1, t); }
  // Where v lies across x, or up y, 0 to 1.
  double x_part(double v) const noexcept { return std::isfinite(xspan) ? (v - x0) / xspan : span_part(v, x0, x1); }
  double y_part(double v) const noexcept { return std::isfinite(yspan) ? (v - y0) / yspan : span_part(v, y0, y1); }
};
// The finite values' range widened by `margin` of it on each side, however
// narrow; a constant axis by `margin` of 1e-9.
DensityWindow density_window(std::span<const DensityLayer> layers, double margin) noexcept;

// The chart's title, which the frame writes before the maps: where the
// maps' cells drawn over its centre leave it under 3:1, it is moved on top
// of them, in place and with a halo of the page.
class MapTitle {
 public:
  // Notes the title element the frame wrote into `out` from `at` on.
  void wrote(const std::string& out, std::size_t at, std::string_view title);
  // A cell of the maps at (x, y), w by h, filled with `fill` at `opacity`.
  void cover(double x, double y, double w, double h, std::uint32_t fill, double opacity) noexcept {
    if (!element_.empty() && cx_ >= x && cx_ <= x + w && cy_ >= y && cy_ <= y + h)
      seen_ = seen_mark_over(fill, opacity, seen_);
  }
  // A map taken back (MapRoom::fits) takes its cells' cover with it.
  void keep(bool kept) noexcept { kept ? kept_ = seen_ : seen_ = kept_; }
  // Moves the title over the maps, where it no longer reads under them.
  void move_over(std::string& out) const;

 private:
  std::string element_;
  std::size_t at_ = 0;
  double cx_ = 0.0, cy_ = 0.0;
  std::uint32_t seen_ = 0, kept_ = 0;
};

// Opens the rect of a map's cell at (x, y), w by h (its size attributes
// written once in `size`), filled with `fill` at `opacity`, and lays it over
// the title; the caller closes the tag.
void open_map_cell(std::string& out, MapTitle& title, double x, double y, double w, double h,
                   std::string_view size, std::uint32_t fill, double opacity);

// Page head, svg, title, ticks, grid lines, axis lines and titles.
PlotFrame open_map_frame(const DensitySpec& spec, std::size_t layer_count, std::uint64_t reserve,
                         const DensityWindow& w, MapTitle& title);

// The layer's density on cells x cells grid points spanning the window, or
// values in proportion to it where the density itself leaves the double
// range. Row r is the y position (0 lowest); the result is row-major.
void map_density(std::vector<double>& cells, const DensityLayer& layer, const DensityWindow& w, int side,
                 double bandwidth);

// The layers' maps as the page's budget holds them: each a few hundred
// kilobytes, a map per category of points would make a page of gigabytes.
// `fits` tells after a map is written whether the page still holds it;
// past its room the map is taken back, the later ones are left out with it
// and `close` says so on stderr. The first map is always kept.
class MapRoom {
 public:
  MapRoom(const DensitySpec& spec, std::span<const DensityLayer> layers);
  // Reserve for the frame: the maps' `per_map` bytes at most, within the room.
  std::uint64_t reserve(std::uint64_t per_map) const noexcept;
  void open(const std::string& out) noexcept { mark_ = out.size(); }
  bool fits(std::string& out) noexcept;
  void close() const;

 private:
  std::size_t room_ = 0, layers_ = 0, drawn_ = 0, mark_ = 0;
};

// A colour blended from white towards `colour` by t.
std::uint32_t blend_from_white(std::uint32_t colour, double t) noexcept;

// Points of every layer (data-idx counting over all of them), the legend row
// for two or more layers, the title moved over the maps where they bury it,
// "</svg>" and the page tail. A row with more keys than the plot's width
// holds at their least spacing keeps the leading ones and names the count
// of the rest in its last place, and says so on stderr.
std::string close_map_frame(PlotFrame&& f, const DensitySpec& spec, std::span<const DensityLayer> layers,
                            const DensityWindow& w, std::string_view point_opacity, const MapTitle& title);

}  // namespace korv::plot

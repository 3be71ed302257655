#pragma once
// The parallel-coordinates family: its input record, layout and the shared
// writers every variant draws with.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/frame.hpp"

namespace korv::plot {

struct ParallelInput {
  std::string title;
  std::vector<HoverSlot> hover_slots;
  std::vector<std::string> axis_names;
  std::vector<std::string> series_names;
  std::span<const std::vector<double>> series;
  std::vector<std::int32_t> category_indices;
  std::vector<std::uint32_t> palette;
  std::int32_t width = 1000;
  std::int32_t height = 500;
  std::int32_t highlight_index = -1;
  // The gradient form's colour axis (the earlier build); out of range: axis 0.
  std::int32_t color_axis = -1;
  // A page past its allowance draws a sample of the axes and lines: the
  // drawn axes' spans of every line (empty: of the lines drawn), each drawn
  // line's place among them all (empty: its own), the rows it draws, and
  // how many lines there are.
  std::vector<double> whole_mins, whole_maxs;
  std::vector<std::size_t> series_at;
  std::vector<std::vector<double>> drawn_rows;
  std::size_t series_total = 0;
};

// The variant number of the earlier build's gradient form.
inline constexpr int kParallelGradient = 7;

struct ParallelLayout {
  std::vector<double> mins, maxs;
  std::size_t axis_count = 0;
  std::size_t series_count = 0;
  std::int32_t left = 50, right = 150, top = 44, bottom = 44;
  std::int32_t plot_width = 0, plot_height = 0;
};

// Absent with fewer than two axes or no series that has a name.
std::optional<ParallelLayout> compute_parallel_layout(const ParallelInput& in);

double parallel_axis_x(const ParallelLayout& L, std::size_t k);
double parallel_value_y(const ParallelLayout& L, std::size_t k, double v);
// The whole-pixel x of axis k's line.
std::int32_t parallel_axis_px(const ParallelLayout& L, std::size_t k);
std::uint32_t parallel_colour(const ParallelInput& in, std::size_t j);

// The page head, svg root and title; the frame's chart id names the page and
// the ids of its gradients and filters.
PlotFrame begin_parallel_svg(const ParallelInput& in, std::size_t axes, std::size_t series,
                             std::size_t bytes_per_cell = 200, bool with_title = true);
std::string close_parallel_page(PlotFrame&& frame);

// The step of the axis names: every k-th where they would run into one
// another.
AxisNameStep parallel_name_step(std::span<const std::string> names, const ParallelLayout& L) noexcept;
// The names the cards compose ("series — axis"), once an svg; for lines
// drawn as curves, one unpainted line a series carrying the cards of its
// points with their values (point k of series s is slot s * m + k, as its
// marker is).
void write_parallel_cards(std::string& svg, const ParallelInput& in, const ParallelLayout& L, bool curves);
void write_parallel_axes(std::string& svg, std::span<const std::string> names, const ParallelLayout& L);
void write_series_polyline(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                           std::uint32_t colour, double width, double opacity, std::int32_t series,
                           std::string_view name);
void write_series_markers(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                          std::uint32_t colour, double radius, double opacity, std::int32_t series);
void write_smooth_series_path(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                              std::string_view colour, double stroke_width, double stroke_opacity,
                              std::int32_t series_index, std::string_view series_name);
// Axis lines with their names below, without ticks; `stroke` is the line's
// colour and width attributes; a `range_ink` adds the min and max labels in
// it. The texts stand `clear` px further out than the lines' ends, past
// marks that reach beyond them.
void write_bare_parallel_axes(std::string& svg, std::span<const std::string> names, const ParallelLayout& L,
                              std::string_view stroke, std::string_view name_ink, std::string_view range_ink,
                              std::int32_t clear = 0);
// One gradient a series across the plot, id `prefix`<chart>_<series>;
// `stops` alternate offset and opacity.
void write_parallel_gradient_id(std::string& svg, std::string_view prefix, std::uint64_t chart, std::size_t s);
void write_parallel_gradients(std::string& svg, const ParallelInput& in, const ParallelLayout& L,
                              std::string_view prefix, std::uint64_t chart,
                              std::span<const std::string_view> stops);
// A swatch and a name a series down the right margin; `swatch` is the rect's
// size attributes, `extra` what follows its fill.
void write_parallel_swatch_legend(std::string& svg, const ParallelInput& in, const ParallelLayout& L,
                                  std::string_view swatch, std::string_view extra, std::int32_t text_dy,
                                  std::string_view ink);
// "x,y x,y ..." of a series' points on axes a .. e-1.
void write_series_points(std::string& svg, const ParallelLayout& L, std::span<const double> values, std::size_t a,
                         std::size_t e);
// `head`, the points and `tail` once per run of present values: a line
// breaks at a missing value.
void write_series_runs(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                       std::string_view head, std::string_view tail);
// A series' line whose runs carry the cards of their points (point k of
// series s is slot s * m + k, as its marker is): each run opens a polyline
// with its cards, then `rest` (from the closing quote: "\" data-series=...
// points=\"") and the points.
void write_card_series_runs(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                            std::size_t series, std::string_view rest, std::string_view tail);
// One decimal.
void write_range_label(std::string& svg, double v);

std::string render_parallel_lines(const ParallelInput& in, int variant);
std::string render_parallel_arc(const ParallelInput& in);
std::string render_parallel_deluxe(const ParallelInput& in);
std::string render_parallel_ribbon(const ParallelInput& in);

}  // namespace korv::plot

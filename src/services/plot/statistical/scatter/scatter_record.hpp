#pragma once
// The scatter family: the render record the command fills, the variant
// indices of the catalog and the renderers that read the record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

enum ScatterVariant : std::uint8_t {
  SCATTER_BASIC = 0,
  SCATTER_CATEGORICAL = 1,
  SCATTER_SYMBOLS = 2,
  SCATTER_LABELED = 3,
  SCATTER_REGRESSION = 4,
  SCATTER_RESIDUAL = 5,
  SCATTER_DUAL_STYLE = 6,
  SCATTER_CONTINUOUS_HUE = 7,
  SCATTER_FACET = 8,
  SCATTER_SIZED = 9,
  SCATTER_WIDE_FORM = 10,
  SCATTER_RUG = 11,
  // The earlier build's continuous colour scale; not a row of this build's table.
  SCATTER_GRADIENT = 12,
};
inline constexpr std::size_t SCATTER_VARIANT_COUNT = 12;

// Everything a scatter renderer obeys; renderers never look at the options.
// Per-point lists may be shorter or longer than the point count.
struct ScatterSpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::vector<HoverSlot> hover_slots;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<std::string> hue;
  std::vector<std::string> style;
  std::vector<std::string> labels;
  std::vector<double> color_values;
  std::vector<std::string> symbols;
  std::vector<std::uint32_t> palette;
  std::string symbol = "circle";
  std::string regression_type = "linear";
  std::vector<NamedSeries> series;
  double point_size = 5.0;
  double stroke_width = 1.0;
  double min_size = 4.0;
  double max_size = 18.0;
  std::int32_t width = 900;
  std::int32_t height = 500;
  std::uint32_t color_hex = 0;
  std::uint32_t color_low = 0x636efa;
  std::uint32_t color_high = 0xf43f5e;
  std::uint8_t variant = SCATTER_BASIC;
  bool gridlines = false;
  // The points a thinned fit's page draws (every one elsewhere): its curve,
  // its numbers and its scales are of all of them; drawn point d is
  // data-idx d, its tooltip the d-th.
  DrawnItems drawn;
  // Where a thinned page gathers its points: drawn point d is the whole
  // request's numbers[d], whose "Point N" its card names.
  std::vector<std::size_t> numbers;
  // and its keys name the whole request's categories and styles, in the
  // order first seen, not the drawn points' alone
  std::vector<std::string> hue_names, style_names;
};

// The variant a word draws in this build; false for unknown words.
bool match_scatter_variant(std::string_view word, std::uint8_t& index) noexcept;

// The main renderer: sets `out` to the whole page, or to "" with no points.
void render_scatter_variant(std::string& out, const ScatterSpec& spec);

void render_scatter_plain(std::string& out, const ScatterSpec& spec);
void render_scatter_categorical(std::string& out, const ScatterSpec& spec);
void render_scatter_symbols(std::string& out, const ScatterSpec& spec);
void render_scatter_labeled(std::string& out, const ScatterSpec& spec);
void render_scatter_regression(std::string& out, const ScatterSpec& spec);
void render_scatter_residual(std::string& out, const ScatterSpec& spec);
void render_scatter_dual_style(std::string& out, const ScatterSpec& spec);
void render_scatter_continuous_hue(std::string& out, const ScatterSpec& spec);
void render_scatter_facet(std::string& out, const ScatterSpec& spec);
void render_scatter_sized(std::string& out, const ScatterSpec& spec);
void render_scatter_wide_form(std::string& out, const ScatterSpec& spec);
void render_scatter_rug(std::string& out, const ScatterSpec& spec);
void render_scatter_gradient(std::string& out, const ScatterSpec& spec);

}  // namespace korv::plot

#pragma once
// The treemap family's render record, its variant table and word matcher,
// and the renderers every variant is drawn by.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum TreemapVariant : std::uint8_t {
  TREEMAP_BASIC = 0,
  TREEMAP_FLAT = 1,
  TREEMAP_OUTLINED = 2,
  TREEMAP_GAPPED = 3,
  TREEMAP_NESTED = 4,
  TREEMAP_HEAT = 5,
  TREEMAP_MONO = 6,
  TREEMAP_TREND = 7,
};
inline constexpr std::size_t TREEMAP_VARIANT_COUNT = 8;

// Borrows title, labels, values and parents from the parsed input; owns the rest.
struct TreemapSpec {
  std::string_view title;
  std::string sort_mode = "none";
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const double> values;
  std::span<const std::string> parents;
  std::vector<std::uint32_t> palette;
  std::vector<double> comparisons;
  std::int32_t width = 1100;
  std::int32_t height = 520;
  std::uint8_t variant = TREEMAP_BASIC;
  bool show_text = false;
};

// The eight rows; the row position is the variant index.
std::span<const ChartVariant> treemap_variants();
// Index 0..7 of a variant word; anything unknown is basic.
std::uint8_t resolve_treemap_variant(std::string_view word) noexcept;

// Each writes the whole page into `out`, or leaves it empty when no tile is kept.
void render_treemap(std::string& out, const TreemapSpec& spec);
void render_treemap_basic(std::string& out, const TreemapSpec& spec);
void render_treemap_flat(std::string& out, const TreemapSpec& spec);
void render_treemap_outlined(std::string& out, const TreemapSpec& spec);
void render_treemap_gapped(std::string& out, const TreemapSpec& spec);
void render_treemap_nested(std::string& out, const TreemapSpec& spec);
void render_treemap_heat(std::string& out, const TreemapSpec& spec);
void render_treemap_mono(std::string& out, const TreemapSpec& spec);
void render_treemap_trend(std::string& out, const TreemapSpec& spec);

}  // namespace korv::plot

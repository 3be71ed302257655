#pragma once
// The slope family: catalog, render record and the arms of its renderer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum SlopeVariant : std::uint8_t {
  SLOPE_BASIC = 0,
  SLOPE_MONOCHROME = 1,
  SLOPE_HIGHLIGHTED = 2,
  SLOPE_BUMPS = 3,
  SLOPE_CURVED = 4,
  SLOPE_THICK = 5,
  SLOPE_DIVERGING = 6,
  SLOPE_STEPPED = 7,
};
inline constexpr std::size_t SLOPE_VARIANT_COUNT = 8;

struct SlopeRenderSpec {
  std::string title;
  std::string sort_mode = "none";
  std::vector<HoverSlot> hover_slots;
  std::span<const std::string> labels;
  std::span<const double> left_values;
  std::span<const double> right_values;
  std::string left_title = "Before";
  std::string right_title = "After";
  std::vector<std::uint32_t> palette;
  std::int32_t width = 700;
  std::int32_t height = 500;
  SlopeVariant variant = SLOPE_BASIC;
  bool show_text = true;
  // Drawn thinner than its rows (past the page's budget): each drawn row's
  // rank in each column among all `whole_rows` rows.
  std::vector<std::uint32_t> left_ranks, right_ranks;
  std::size_t whole_rows = 0;
};

// The lists a thinned slope chart draws, which its spec's spans read.
struct SlopeRows {
  std::vector<std::string> labels;
  std::vector<double> left, right;
};
// Past the page's budget (drawn under an allowance): the rows in the
// order drawn, decimated to the pixel rows of the plot keeping each one's
// first, last, least and greatest value in each column and change, the
// three greatest changes and the bump ranks of all rows; `rows` holds them.
void thin_slope(SlopeRenderSpec& spec, SlopeRows& rows);

std::span<const ChartVariant> slope_variants();
SlopeVariant resolve_slope_variant(std::string_view word) noexcept;

// The whole page, or an empty text when there is no row.
std::string render_slope(const SlopeRenderSpec& spec);
void render_slope_basic(std::string& out, const SlopeRenderSpec& spec);
void render_slope_monochrome(std::string& out, const SlopeRenderSpec& spec);
void render_slope_highlighted(std::string& out, const SlopeRenderSpec& spec);
void render_slope_bumps(std::string& out, const SlopeRenderSpec& spec);
void render_slope_curved(std::string& out, const SlopeRenderSpec& spec);
void render_slope_thick(std::string& out, const SlopeRenderSpec& spec);
void render_slope_diverging(std::string& out, const SlopeRenderSpec& spec);
void render_slope_stepped(std::string& out, const SlopeRenderSpec& spec);

// Rank 1 for the largest value; ties (and NaN, ranked after every number)
// keep their order, so every row gets its own rank.
std::vector<std::uint32_t> bump_ranks(std::span<const double> values);

void build_slope(std::string_view json, std::string& out);

}  // namespace korv::plot

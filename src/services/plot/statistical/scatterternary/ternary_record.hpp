#pragma once
// The ternary scatter family: render record and renderer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"

namespace korv::plot {

enum TernaryVariant : std::uint8_t { TERNARY_BASIC = 0, TERNARY_BUBBLE = 1, TERNARY_LABELED = 2 };

struct TernarySpec {
  std::string title;
  std::vector<HoverSlot> hover_slots;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> z;
  std::vector<std::string> labels;
  std::vector<double> color_values;
  std::vector<std::uint32_t> palette;
  std::string x_label = "A";  // top vertex
  std::string y_label = "B";  // bottom-right vertex
  std::string z_label = "C";  // bottom-left vertex
  double point_size = 4.0;
  std::int32_t width = 700;
  std::int32_t height = 640;
  std::uint8_t variant = TERNARY_BASIC;
  DrawnItems drawn;  // on a thinned page the whole's point each drawn one is
};

std::uint8_t match_ternary_variant(std::string_view word) noexcept;
// The whole page, or "" when no point has all three components.
std::string render_scatter_ternary(const TernarySpec& spec);

}  // namespace korv::plot

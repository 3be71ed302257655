#pragma once
// The scatter-matrix family's render record, panel grid and panel writers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum SplomVariant : std::uint8_t {
  SPLOM_BASIC = 0,
  SPLOM_CORRELATION = 1,
  SPLOM_DENSITY = 2,
  SPLOM_REGRESSION = 3,
};
inline constexpr std::size_t SPLOM_VARIANT_COUNT = 4;

struct SplomSpec {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> axes;
  std::span<const std::vector<double>> rows;
  std::span<const std::uint32_t> palette;
  std::string colorscale;
  double point_size = 2.2;
  std::int32_t width = 900;
  std::int32_t height = 900;
  std::size_t request_bytes = 0;  // the payload's size, which bounds the page's
  std::uint8_t variant = SPLOM_BASIC;
};

struct SplomLayout {
  std::vector<std::vector<double>> columns;
  std::vector<double> minimum, maximum;
  std::size_t n = 0, m = 0;
  double panel_width = 1, panel_height = 1;
  double left = 46, top = 46;
};

// The grid of the axes `at` (ascending): none for fewer than two axes or no
// row with a value for every axis.
std::optional<SplomLayout> build_splom_layout(std::span<const std::size_t> at,
                                              std::span<const std::vector<double>> rows, std::int32_t width,
                                              std::int32_t height);
void splom_point_px(const SplomLayout& l, std::size_t i, std::size_t j, double x, double y, double& px, double& py);
void write_splom_open(std::string& out, std::string_view title, std::int32_t width, std::int32_t height);
void write_splom_diagonal(std::string& out, const SplomLayout& l, std::size_t i, std::string_view name);
void write_splom_cell_frame(std::string& out, const SplomLayout& l, std::size_t i, std::size_t j);
void write_splom_edge_labels(std::string& out, const SplomLayout& l, std::span<const std::string> names);

std::span<const ChartVariant> splom_variants();
std::uint8_t resolve_splom_variant(std::string_view word) noexcept;

// How many of the leading axes a whole page draws: all of them unless their
// panels would pass a few times the page budget of a request of
// request_bytes (a thousand axes ask for a page of hundreds of megabytes,
// which the page door then draws under an allowance), never fewer than two.
std::size_t splom_drawn_axes(std::size_t axis_count, std::span<const std::vector<double>> rows,
                             std::size_t request_bytes);

// The whole page, or an empty text when the rows form no grid.
std::string render_splom(const SplomSpec& spec);

}  // namespace korv::plot

#pragma once
// The correlogram family: its record, cell writer, colour rule and renderer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum CorrelogramVariant : std::uint8_t {
  CORR_CIRCLE = 0,
  CORR_HEATMAP = 1,
  CORR_TEXT = 2,
  CORR_ELLIPSE = 3,
  CORR_MIXED = 4,
  CORR_PIE_SQUARE = 5,
  CORR_CIRCLE_LEGEND = 6,
};
inline constexpr std::size_t CORRELOGRAM_VARIANT_COUNT = 7;

struct CorrelogramSpec {
  std::string_view title;
  const std::vector<HoverSlot>* hover = nullptr;
  std::span<const std::string> labels;
  std::span<const double> matrix;  // n x n, row-major
  std::int32_t width = 560;
  std::int32_t height = 520;
  bool show_values = false;
};

// Black to red for positive values, black to blue for negative ones.
std::uint32_t correlogram_color(double r) noexcept;
// The value text of a cell; it shrinks where it is wider than the cell as
// shown (value_text_px), down to 7 px, and past that is left out: false.
bool write_correlogram_value_text(std::string& out, double x, double y, double size, double r);
// Value texts a page asked for, those it could show, and the cells of
// numbers alone painted in their colour where their number did not fit.
struct ValueTextCount {
  std::size_t asked = 0, shown = 0, painted = 0;
};
// `card` is attributes written on the cell's mark (" data-lbl=... data-v=..."
// where the names of its row and column may be left unwritten); a cell of
// numbers alone then takes an unpainted mark to carry them, painted in its
// value's colour where the number does not fit (it stays on the card).
void write_correlogram_cell(std::string& out, std::string_view method, std::size_t index, double r, double cx,
                            double cy, double size, bool show_values, ValueTextCount& texts,
                            std::string_view card = {});

// The page, or an empty text without labels or with fewer than n x n values.
std::string render_correlogram(const CorrelogramSpec& spec, std::string_view first, std::string_view second,
                               std::string_view layout, bool legend);

std::span<const ChartVariant> correlogram_variants();
std::uint8_t resolve_correlogram_variant(std::string_view word) noexcept;

}  // namespace korv::plot

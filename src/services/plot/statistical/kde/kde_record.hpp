#pragma once
// The render record of one density chart, filled by the entry and read by
// every density renderer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

struct DensitySeries {
  std::string name;
  std::vector<double> values;
};

struct DensitySpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover;
  std::vector<DensitySeries> series;
  std::vector<double> y_values;
  std::vector<std::vector<double>> y_series;  // parallel to series, or empty
  std::vector<std::uint32_t> palette;         // 0xRRGGBB; empty: DEFAULT_PALETTE
  double bandwidth = 0.0;                     // <= 0: automatic rule
  std::uint64_t n_points = 80;
  std::int64_t bins = 0;
  std::int32_t width = 900;
  std::int32_t height = 420;
  std::size_t request_bytes = 0;  // the payload's size, which bounds the page's
  std::uint8_t fill_opacity = 50;  // alpha on a 0..255 scale
  std::uint8_t variant = 0;
  bool gridlines = false;
  bool filled = true;
  // Past the page's allowance the series of fewest values pool into one,
  // `series[pooled]` ("Other (N items)"), of all of theirs; the values of
  // each series it pools, for the charts that pile their densities.
  std::size_t pooled = SIZE_MAX;
  std::vector<std::vector<double>> pooled_parts;
};

}  // namespace korv::plot

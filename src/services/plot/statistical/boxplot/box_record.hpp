#pragma once
// The render record of one box chart, filled by build_boxplot and read by
// every box renderer.
#include <cstdint>
#include <string>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

struct BoxPlotSpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::string sort_order = "none";
  std::vector<HoverSlot> hover_slots;
  // Long form: labels[i] is value i's label. From series, one label a series
  // instead: labels[k] labels the values from label_ends[k-1] (0 for the
  // first) up to label_ends[k], so a long label is never copied per value.
  std::vector<std::string> labels;
  std::vector<std::size_t> label_ends;
  std::vector<double> values;
  std::vector<std::vector<double>> series;
  std::vector<std::string> series_names;
  std::vector<std::uint32_t> palette;  // empty: DEFAULT_PALETTE
  double jitter = 0.35;
  std::uint64_t boxen_depth = 4;
  double fill_opacity = 0.28;
  double stroke_width = 1.6;
  std::int32_t width = 900;
  std::int32_t height = 500;
  std::size_t request_bytes = 0;  // the payload's size, which bounds the page's
  std::uint8_t variant = 0;
  bool gridlines = false;
  bool notch = false;
  bool show_points = false;
  bool show_text = false;
};

}  // namespace korv::plot

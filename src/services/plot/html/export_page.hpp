#pragma once
// The stand-alone export page: a fixed stylesheet, zoom buttons, the chart
// SVG, the page state script and a fixed page script (tooltips, rubber-band
// selection, zoom). The same stylesheet and script are the side files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"

namespace korv::plot {

struct HtmlExport {
  std::string title = "Korvanth";
  std::int32_t width = 0, height = 0;
  std::uint8_t theme = 0;
  std::string svg;
  std::vector<std::string> labels;
  std::vector<double> values;
  json::Value page_state = json::Value::object();
};

// Held to the page budget: past it the labels and values keep their leading
// items, and a page still past it (its svg alone) is written whole; either
// is said on stderr, naming `surface`.
std::string build_export_page(const HtmlExport& e, std::string_view surface);

// The side files, byte for byte the inline copies.
std::string_view export_stylesheet();
std::string_view export_script();

}  // namespace korv::plot

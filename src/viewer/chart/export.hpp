#pragma once
// "Export to HTML": the window thread copies what is shown; a worker draws
// the SVG, builds the page state and writes korvanth_export_<seconds>.html.
// Workers are bounded and joined before the process exits.
#include <string>

#include "viewer/chart/app.hpp"

namespace korv::viewer {

struct ExportSnapshot {
  std::vector<double> values;
  std::vector<std::string> labels;
  std::vector<HoverRows> hover_data;
  std::vector<bool> visible;
  std::string title;
  std::int32_t sort_mode = 0;
  bool orientation_flag = true;
  std::uint8_t chart_kind = 0;
};

// The parts of one export, without the file.
struct ExportDocument {
  std::string svg;
  std::string state_json;
};
ExportDocument export_document(const ExportSnapshot& s);

// Axis maximum: ((max(m, 1) as integer) + 20) div 10 * 10, in 64 bits.
std::int64_t export_axis_max(const std::vector<double>& values);

// The page of an export, held to the page budget: past it, drawn from the
// snapshot's leading items, and one line says how many it left out.
std::string export_page(const ExportSnapshot& s);

// Writes the page; the file name is taken with a suffix when the second's
// name already exists. Returns the path written, or empty on failure.
std::string export_chart_html(const ExportSnapshot& s);

// Copies the chart and hands it to a worker; nothing without chart data.
void start_export(ChartViewerApp& app);
// Waits until every started export has finished.
void wait_for_exports();
// In the window's own process, first: the export workers of the process it
// was forked from are not there.
void forget_caller_exports() noexcept;

}  // namespace korv::viewer

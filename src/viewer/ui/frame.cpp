// The per-frame layout: panels are laid by hand (top bar across, element
// list on the left, chart view in the rest), tool windows float above.
#include <imgui.h>

#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/chart/ui_state.hpp"
#include "viewer/ui/viewer_ui.hpp"

namespace korv::viewer {
namespace {

// Lays out and draws one frame of the window. update first brings the chart kind and the menu up
// to date, then works from the top: the measured height of the bar places the element list, and
// the list's width places the chart view. The tool windows come last, each behind its own flag in
// the app. The panels share no state but the app and the registries, so what one changes is seen
// by those drawn after it, and by the others a frame later.
constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoBringToFrontOnFocus;

// Tool windows open side by side below the top bar, so that one opened from
// another (Statistics from the Processor's "Compute") leaves it in view.
bool begin_tool(const char* title, bool* open, float w, float h, ImVec2 pos) {
  // Size and position are only first defaults; after that the user's own moves and resizing hold.
  ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(pos, ImGuiCond_FirstUseEver);
  // Begin clears *open when the close button is pressed. ImGui wants an End even when this returns
  // false, so callers put theirs outside the if.
  const bool shown = ImGui::Begin(gui::glyph_text(title).c_str(), open);
  gui::trace_window(title);
  return shown;
}

// Hands its width back through the reference, so that the caller can place the chart view beside
// it.
void element_list(ChartViewerApp& app, float top, float height, float& width) {
  std::vector<std::string> labels;
  if (auto c = app.chart_data ? app.chart_data->snapshot() : std::nullopt) labels = std::move(c->labels);
  ImGui::SetNextWindowPos(ImVec2(0, top));
  ImGui::SetNextWindowSize(ImVec2(180, height), ImGuiCond_FirstUseEver);
  // Pins the height to the space below the bar while the width stays free from 60 up.
  ImGui::SetNextWindowSizeConstraints(ImVec2(60, height), ImVec2(FLT_MAX, height));
  ImGui::Begin("##elements", nullptr, kPanel & ~ImGuiWindowFlags_NoResize);
  gui::heading("Elements");
  gui::separator();
  ImGui::BeginChild("##element_scroll");
  // Labels beyond the capacity of the visibility set get no checkbox.
  for (std::size_t i = 0; i < labels.size() && i < app.visible_elements.bits; ++i) {
    bool on = app.visible_elements.test(i);
    // The index keeps elements with equal labels apart.
    ImGui::PushID(static_cast<int>(i));
    if (gui::checkbox(labels[i], on)) app.visible_elements.set(i, on);
    ImGui::PopID();
  }
  ImGui::EndChild();
  // Must be read before End, while this is still the current window.
  width = ImGui::GetWindowWidth();
  ImGui::End();
}

void processing_window(ChartViewerApp& app) {
  if (begin_tool("⚙ Processor", &app.show_advanced_processing, 350, 420, ImVec2(10, 60))) {
    // Clicks are only noted while the widgets are drawn and acted on afterwards, so no operation
    // changes the app halfway through the window.
    bool filter = false, limit = false, compute = false, reset = false;
    gui::label("Data Processing Operations");
    gui::separator();
    gui::label("Filter");
    // Narrow enough that its label and "Apply" stay inside the window.
    ImGui::SetNextItemWidth(160);
    gui::slider_double("Threshold %", app.filter_threshold, 0.0, 100.0);
    gui::same_line();
    // Both buttons are called "Apply"; without an id scope of their own ImGui would take them for
    // the same widget.
    ImGui::PushID("filter");
    filter = gui::button("Apply");
    ImGui::PopID();
    gui::separator();
    gui::label("Limit");
    // Rebuilt from the limit each frame; text that does not parse leaves the limit alone.
    std::string text = std::to_string(app.limit);
    ImGui::SetNextItemWidth(120);
    if (gui::input_text("##limit", text))
      if (auto v = parse_limit(text)) app.limit = *v;
    gui::same_line();
    ImGui::PushID("limit");
    limit = gui::button("Apply");
    ImGui::PopID();
    gui::separator();
    gui::label("Statistics");
    compute = gui::button("Compute");
    gui::separator();
    reset = gui::button("Reset All");
    if (filter) apply_value_filter(app);
    if (limit) apply_limit(app);
    // update tests this flag after the processor has been drawn, so the statistics window opens in
    // the same frame.
    if (compute) app.show_statistics = true;
    if (reset) reset_all(app);
  }
  ImGui::End();
  // Outside the if, so it also runs while the window is collapsed.
  compute_statistics(app);
}

void statistics_window(ChartViewerApp& app) {
  if (begin_tool("📊 Statistics", &app.show_statistics, 300, 420, ImVec2(370, 60)))
    for (const std::string& line : statistics_lines(app)) gui::label(line);
  ImGui::End();
}

void transform_window(ChartViewerApp& app) {
  const auto types = plot::current_chart_group_types();
  if (begin_tool("Transform", &app.show_transform_data, 200, 420, ImVec2(680, 60))) {
    gui::label("Chart Types");
    gui::separator();
    for (const auto& [key, name] : types) {
      const std::string title = key == app.current_chart_kind ? "[" + name + "]" : name;
      if (gui::button(title)) {
        // The shared kind must be set too: update reads it at the start of the next frame and
        // would otherwise put the old one back.
        app.current_chart_kind = key;
        set_current_chart_kind(key);
      }
    }
  }
  ImGui::End();
}

void region_window(ChartViewerApp& app) {
  if (begin_tool("🗺 Region Filter", &app.show_region_filter, 250, 420, ImVec2(890, 60))) {
    const bool all = gui::button("All");
    gui::same_line();
    const bool none = gui::button("None");
    gui::same_line();
    const bool apply = gui::button("Apply");
    gui::separator();
    // Ticking a box changes only the flag; the chart follows once one of the three buttons runs
    // the filter.
    for (std::size_t c = 0; c < CONTINENTS.size(); ++c) gui::checkbox(CONTINENTS[c], app.region_enabled[c]);
    gui::separator();
    gui::label("Click a country on the map to toggle it");
    if (all) app.region_enabled.fill(true);
    if (none) app.region_enabled.fill(false);
    if (all || none || apply) apply_region_filter(app);
  }
  ImGui::End();
}

}  // namespace

void update(ChartViewerApp& app) {
  if (auto k = read_current_chart_kind()) app.current_chart_kind = *k;
  {
    bool map = false;
    // If the registry cannot be locked, map stays false and the region entry is hidden.
    if (auto g = plot::chart_registries().chart_groups.lock()) map = (*g)->current == "map";
    if (map) app.menu.hidden_kinds.erase(ViewerMenuKind::FilterByRegion);
    else app.menu.hidden_kinds.insert(ViewerMenuKind::FilterByRegion);
  }
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSizeConstraints(ImVec2(display.x, 0), ImVec2(display.x, display.y));
  ImGui::Begin("##top", nullptr, kPanel | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize);
  show_chart_view_controls(app);
  // Measured after the controls are drawn, since the bar sizes itself to its content.
  const float top = ImGui::GetWindowHeight();
  ImGui::End();

  float left = 0;
  if (app.show_display_elements) element_list(app, top, display.y - top, left);

  auto snapshot = app.chart_data ? app.chart_data->snapshot() : std::nullopt;
  ImGui::SetNextWindowPos(ImVec2(left, top));
  ImGui::SetNextWindowSize(ImVec2(display.x - left, display.y - top));
  ImGui::Begin("##central", nullptr, kPanel | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar);
  show_plot_3d_controller(std::move(snapshot), app);
  ImGui::End();

  if (app.show_advanced_processing) processing_window(app);
  if (app.show_statistics) statistics_window(app);
  if (app.show_transform_data) transform_window(app);
  if (app.show_api_docs) {
    if (begin_tool("📚 Korvanth Wiki - API Documentation", &app.show_api_docs, 400, 600, ImVec2(790, 50)))
      show_wiki_window(app.wiki);
    ImGui::End();
  }
  if (app.show_region_filter) region_window(app);
}

}  // namespace korv::viewer

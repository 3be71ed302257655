// The row of controls across the top: zoom, selection reset, the menu of
// toggles and the zoom read-out.
#include <imgui.h>

#include "services/docs/api_reference.hpp"
#include "viewer/chart/export.hpp"
#include "viewer/ui/viewer_ui.hpp"

namespace korv::viewer {
namespace {

// Draws the top bar and turns its clicks into changes of the app's state, which the panels drawn
// later in the frame read. show_chart_view_controls draws the menu first and applies its clicks
// afterwards; when the documentation is first opened it passes the reference through
// to_viewer_tree, which copies it level by level into the viewer's own types.
ApiReference to_viewer_tree(const docs::ApiReference& r) {
  ApiReference out{r.name, r.version, {}};
  for (const docs::ApiModule& m : r.modules) {
    ApiModuleDoc md{m.name, m.description, {}};
    for (const docs::ApiFunctionDoc& f : m.functions) {
      ApiFunctionDoc fd;
      fd.name = f.name;
      fd.description = f.description;
      for (const docs::ApiParam& p : f.params) fd.params.push_back({p.name, p.type, p.description});
      fd.signatures = f.signatures;
      fd.returns = f.returns;
      fd.examples = f.examples;
      md.functions.push_back(std::move(fd));
    }
    out.modules.push_back(std::move(md));
  }
  return out;
}

}  // namespace

void show_chart_view_controls(ChartViewerApp& app) {
  // Taken before the buttons run, so a zoom click shows in the read-out one frame later.
  const std::string readout = zoom_readout(app.zoom);
  // The same factor both ways, so one step back undoes one step in: 1.0, 1.2, 1.44.
  if (gui::button("➕")) app.zoom *= 1.2f;
  gui::same_line();
  if (gui::button("➖")) app.zoom /= 1.2f;
  gui::same_line();
  if (gui::button("⬜")) app.zoom = 1.0f;
  gui::same_line();
  if (gui::button("🔄 Reset Selection")) reset_selection(app);
  gui::row_separator();
  // One bit per menu kind, so kind values must stay below 32. Applying clicks after the loop keeps
  // show_labels from changing between two items of one row.
  std::uint32_t clicked = 0;
  auto bit = [](ViewerMenuKind k) { return 1u << static_cast<unsigned>(k); };
  for (const ViewerMenuItem& item : app.menu.items) {
    if (app.menu.hidden_kinds.contains(item.kind)) continue;
    gui::wrap_before(item.icon, false);
    ImGui::PushID(static_cast<int>(item.kind));
    if (gui::button(item.icon)) clicked |= bit(item.kind);
    ImGui::PopID();
    if (app.menu.show_labels) {
      gui::wrap_before(item.label, false);
      ImGui::AlignTextToFramePadding();
      gui::label(item.label);
    }
    gui::row_separator();
  }
  auto hit = [&](ViewerMenuKind k) { return (clicked & bit(k)) != 0; };
  if (hit(ViewerMenuKind::DisplayElements)) app.show_display_elements = !app.show_display_elements;
  if (hit(ViewerMenuKind::AdvancedProcessing)) app.show_advanced_processing = !app.show_advanced_processing;
  if (hit(ViewerMenuKind::TransformData)) app.show_transform_data = !app.show_transform_data;
  if (hit(ViewerMenuKind::SystemInformation)) {
    app.show_system_info = !app.show_system_info;
    app.menu.show_labels = app.show_system_info;
  }
  if (hit(ViewerMenuKind::ChangeOrientation)) app.orientation_flag = !app.orientation_flag;
  // Cycles through 0, 1, 2 and back to 0.
  if (hit(ViewerMenuKind::SortData)) app.sort_mode = (app.sort_mode + 1) % 3;
  if (hit(ViewerMenuKind::Mode3D)) app.mode_3d = !app.mode_3d;
  if (hit(ViewerMenuKind::FilterByRegion)) app.show_region_filter = !app.show_region_filter;
  if (hit(ViewerMenuKind::ApiDocumentation)) {
    const bool opening = !app.show_api_docs;
    app.show_api_docs = !app.show_api_docs;
    // The reference is built only when the window opens without a wiki state; closing keeps that
    // state for next time.
    if (opening && !app.wiki) {
      std::optional<ApiReference> tree;
      if (auto r = docs::build_api_reference()) tree = to_viewer_tree(*r);
      app.wiki = WikiViewerState::from(std::move(tree));
    }
  }
  if (hit(ViewerMenuKind::ExportHtml)) start_export(app);
  gui::wrap_before(readout, false);
  ImGui::AlignTextToFramePadding();
  gui::label(readout);
}

}  // namespace korv::viewer

// The central chart view: the title, then the 2D painter in a scroll area or
// the 3D view with its orbit camera, tooltip and hit test.
#include <imgui.h>

#include <cmath>

#include "services/plot/default/chart_types.hpp"
#include "services/plot/map/svg_parser.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/ui/viewer_ui.hpp"
#include "viewer/render/native3d.hpp"
#include "viewer/utils/image_loader.hpp"

namespace korv::viewer {
namespace {

using plot::Point2f;
using plot::Rect2f;
using plot::rgba;

// Draws the chart area for one frame from a snapshot of the chart. show_plot_3d_controller shows a
// message when there is nothing to draw, and otherwise hands over to view_3d or paint_chart_2d.
// Both draw with the hovered_index the previous frame left in the app and work out the new one at
// their end, so highlight and tooltip follow the pointer one frame late. Element indices point
// into the chart's values, labels and hover rows, whereas a slot k is a position in the display
// order; order[k] turns a slot into an element.
bool inside(const Rect2f& r, Point2f p) { return p.x >= r.min_x && p.x <= r.max_x && p.y >= r.min_y && p.y <= r.max_y; }

std::uint32_t colour_of(const Rgba8& c) { return rgba(c[0], c[1], c[2], c[3]); }

void camera_controls(ControllerCamera& cc) {
  struct B {
    const char* text;
    CameraButton b;
  } static const kButtons[] = {{"Rotation X", CameraButton::RotationX}, {"Rotation Y", CameraButton::RotationY},
                               {"Rotation Z", CameraButton::RotationZ}, {"Zoom In", CameraButton::ZoomIn},
                               {"Zoom Out", CameraButton::ZoomOut},     {"↺ Reset", CameraButton::Reset},
                               {"ℹInfo", CameraButton::Info}};
  bool first = true;
  for (const B& b : kButtons) {
    if (!first) gui::same_line();
    first = false;
    // The separator sets the zoom buttons apart from the rotations; the second same_line keeps
    // Zoom In on the row after it.
    if (b.b == CameraButton::ZoomIn) {
      gui::row_separator();
      gui::same_line();
    }
    if (gui::button(b.text)) camera_button(cc, b.b);
  }
}

// Picks the 3D type id and reads the 2D key list while the locks allow.
std::uint8_t current_3d_type(std::uint8_t kind) {
  auto& reg = plot::chart_registries();
  std::vector<std::uint8_t> kept;
  // The types registry is locked while the groups registry is still held, so code that needs both
  // should take them in this order. A lock that yields nothing leaves kept empty, and
  // choose_3d_type decides from that.
  if (auto g = reg.plot3d_groups.lock()) {
    if (auto list = plot::plot_3d_group_types(**g, (*g)->current)) {
      if (auto t = reg.plot3d_types.lock())
        for (std::uint8_t id : *list)
          if ((*t)->types.contains(id)) kept.push_back(id);
    }
  }
  // Both guards have been released by here, so the call below runs with neither registry held by
  // this function.
  std::vector<std::uint8_t> keys;
  for (const auto& [k, name] : plot::current_chart_group_types()) keys.push_back(k);
  return choose_3d_type(kind, kept, keys);
}

void view_3d(const ChartPayload& snap, ChartViewerApp& app) {
  ControllerCamera& cc = app.controller_camera;
  ImGui::BeginGroup();
  camera_controls(cc);
  ImGui::EndGroup();
  if (cc.show_info) gui::label(camera_help_text(cc.camera));
  const gui::PainterResponse resp = gui::allocate_painter("##plot3d", 800, 600);
  // Input is applied before anything is drawn, so the chart and the hit test below use the same,
  // already updated camera.
  camera_drag(cc, resp.drag_started, resp.drag_stopped, resp.interact_pos);
  camera_scroll(cc, gui::scroll_delta_y());
  // The guard avoids a division by zero when the area has no height; an area of 800 by 600 gives
  // an aspect of 1.33.
  if (resp.rect.height() > 0) cc.camera.aspect = resp.rect.width() / resp.rect.height();
  orbit_update(cc.camera);

  const std::vector<std::uint64_t> visible = display_order(app, snap);
  const double max_value = max_value_of(snap.values);
  const std::uint8_t t = current_3d_type(app.current_chart_kind);
  gui::ImGuiPainter painter = gui::window_painter();
  // Keeps the drawing inside the view, within any clip already set. It must be popped on every
  // path, which is why the early returns all come after PopClipRect.
  painter.draw_list()->PushClipRect(ImVec2(resp.rect.min_x, resp.rect.min_y), ImVec2(resp.rect.max_x, resp.rect.max_y),
                                    true);
  // The context points at the local painter and the app's camera, so a draw function must not keep
  // it after it returns.
  plot::Plot3DDrawContext ctx;
  ctx.hovered = app.hovered_index;
  ctx.painter = &painter;
  ctx.palette = app.palette;
  ctx.values = snap.values;
  ctx.visible = visible;
  ctx.camera = &cc.camera;
  ctx.labels = snap.labels;
  ctx.rect = resp.rect;
  ctx.max_value = max_value;
  {
    auto& reg = plot::chart_registries();
    if (auto types = reg.plot3d_types.lock()) {
      auto it = (*types)->types.find(t);
      // An unregistered type or an empty draw function leaves the area blank. The registry stays
      // locked while the draw function runs.
      if (it != (*types)->types.end() && it->second.draw) it->second.draw(ctx);
    }
  }
  // The index dates from the previous frame, so it is looked up in the visible list first: an
  // element hidden since then gets no tooltip.
  if (app.hovered_index)
    for (std::uint64_t i : visible)
      if (i == *app.hovered_index)
        if (auto p = gui::pointer_hover_pos()) draw_hover_tooltip(app, painter, p->x, p->y, resp.rect, i, snap);
  painter.draw_list()->PopClipRect();
  if (!resp.hovered) {
    app.hovered_index.reset();
    return;
  }
  const auto p = gui::pointer_hover_pos();
  if (!p) return;
  if (!inside(resp.rect, *p)) {
    app.hovered_index.reset();
    return;
  }
  std::vector<std::pair<Point2f, std::uint64_t>> cands;
  // Type 23 takes its candidates from globe_markers; the others use the positioner registered for
  // their type. Without one the list stays empty.
  if (t == 23) {
    cands = globe_markers(snap, visible, cc.camera, resp.rect);
  } else if (auto types = plot::chart_registries().plot3d_types.lock()) {
    auto it = (*types)->positioners.find(t);
    if (it != (*types)->positioners.end() && it->second)
      cands = it->second(snap.values, max_value, visible, cc.camera, resp.rect);
  }
  // The candidates were placed with the camera and rectangle just drawn, so the pick matches what
  // is on screen.
  app.hovered_index = nearest_candidate(cands, *p);
}

}  // namespace

// Walks the element's rows from the top of the box, moving yy down by each row's height. Two text
// rows and then an image start at top, top + 15 and top + 30.
void draw_hover_tooltip(ChartViewerApp& app, gui::ImGuiPainter& painter, float x, float y, const Rect2f& clip,
                        std::uint64_t index, const ChartPayload& chart) {
  // The hover rows may be fewer than the values, so the index is checked here and callers need not
  // do it.
  if (index >= chart.hover_data.size() || chart.hover_data[index].empty()) return;
  const HoverRows& rows = chart.hover_data[index];
  const TooltipBox box = tooltip_box(rows, x, y, clip);
  const std::uint32_t colour = colour_of(chart.text_color);
  float yy = box.top;
  for (const auto& [k, v] : rows) {
    if (k == "image") {
      // An image that cannot be loaded draws nothing and does not move yy, so the next row takes
      // its place.
      if (auto pic = load_image_element(app, v)) {
        painter.image(pic->rgba.data(), pic->width, pic->height, box.left, yy, box.left + 60, yy + 60);
        // 60 for the picture and 8 for the gap below it.
        yy += 68;
      }
    } else {
      painter.text(box.left, yy, plot::TextAnchor::LeftTop, 11, colour, k + ": " + v);
      yy += 15;
    }
  }
}

void paint_chart_2d(float w, float h, float m, float t, ChartViewerApp& app, bool vertical, double max_value,
                    const ChartPayload& chart, const std::vector<std::uint64_t>& order, std::uint8_t kind) {
  // The margins are added on both sides: a plot of 600 by 400 with m = 40 and t = 20 asks for 680
  // by 440. O is the plot's top left corner and E its bottom right; y grows downwards, so heights
  // are subtracted from E.y.
  const gui::PainterResponse resp = gui::allocate_painter("##plot2d", w + 2 * m, h + 2 * t);
  const Point2f O{resp.rect.min_x + m, resp.rect.min_y + t};
  const Point2f E{O.x + w, O.y + h};
  const Rect2f plot_rect{O.x, O.y, E.x, E.y};
  const std::size_t n = order.size();
  gui::ImGuiPainter painter = gui::window_painter();
  painter.line(O.x, E.y, E.x, E.y, 1.5f, rgba(200, 200, 200));
  painter.line(O.x, O.y, O.x, E.y, 1.5f, rgba(200, 200, 200));
  // Six ticks from zero to the maximum: for 50 they read 0.0, 10.0 and so on to 50.0. In a
  // vertical plot 400 high, tick 2 sits 160 above the base line.
  for (int i = 0; i <= 5; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", i * max_value / 5);
    const float fi = static_cast<float>(i);
    if (vertical) painter.text(O.x - 15, E.y - fi * h / 5, plot::TextAnchor::RightCentre, 11, rgba(100, 100, 100), buf);
    else painter.text(O.x + fi * w / 5, E.y + 15, plot::TextAnchor::TopCentre, 11, rgba(100, 100, 100), buf);
  }
  // The function pointer is copied out, so the renderer runs after the registry's lock is
  // released. If it stays null, the axes, selection and hover still work but no chart is drawn.
  plot::ChartRenderer renderer = nullptr;
  if (auto types = plot::chart_registries().chart_types.lock()) {
    auto it = (*types)->types.find(kind);
    if (it != (*types)->types.end()) renderer = it->second.renderer;
  }
  // Bars are hit where they are drawn; the other kinds by their slots.
  const bool bars = renderer == plot::draw_bar_type;
  // Takes a slot, not an element index. Rubber band and hover both use it, so they agree on where
  // an element is. An element without a value counts as 0.
  auto rect_of = [&](std::size_t k) {
    const std::uint64_t e = order[k];
    const double v = e < chart.values.size() ? chart.values[e] : 0.0;
    if (bars) return plot::bar_rect(k, n, v / max_value, plot_rect, vertical);
    return hit_rect(k, n, v, max_value, O, w, h, vertical);
  };
  std::vector<std::pair<std::size_t, Point2f>> anchors;
  // n elements span n - 1 gaps, so the first and last points lie on the plot's edges: five across
  // 600 fall at 0, 150, 300, 450 and 600. At least 1, so that a single element does not divide by
  // zero.
  const float D = static_cast<float>(std::max<std::size_t>(n > 0 ? n - 1 : 0, 1));
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t e = order[k];
    if (e >= chart.values.size()) continue;
    if (bars) {
      const Rect2f r = rect_of(k);
      // The tooltip hangs from the bar's value end: the middle of its top edge when vertical, of
      // its right edge otherwise.
      anchors.push_back({k, vertical ? Point2f{(r.min_x + r.max_x) / 2, r.min_y} : Point2f{r.max_x, (r.min_y + r.max_y) / 2}});
      continue;
    }
    const float f = static_cast<float>(chart.values[e] / max_value);
    const float fk = static_cast<float>(k);
    anchors.push_back({k, vertical ? Point2f{O.x + fk * w / D, E.y - f * h} : Point2f{O.x + f * w, O.y + fk * h / D}});
  }
  // Rubber band.
  if (resp.drag_started) {
    // The band is kept in the app because a drag lasts several frames. Without a pointer position
    // it starts from the plot's centre.
    const Point2f s = resp.interact_pos.value_or(Point2f{(O.x + E.x) / 2, (O.y + E.y) / 2});
    app.selection_start = app.selection_end = s;
    app.selecting = true;
    if (resp.interact_pos) app.selection_end = resp.interact_pos;
  } else if (app.selecting && resp.interact_pos) {
    app.selection_end = resp.interact_pos;
  }
  if (resp.drag_stopped) {
    if (app.selection_start && app.selection_end) {
      const Rect2f sel{std::min(app.selection_start->x, app.selection_end->x),
                       std::min(app.selection_start->y, app.selection_end->y),
                       std::max(app.selection_start->x, app.selection_end->x),
                       std::max(app.selection_start->y, app.selection_end->y)};
      // A band of 5 or less either way counts as a click and leaves the old selection as it was.
      if (sel.width() > 5 && sel.height() > 5) {
        // A new band replaces the selection instead of adding to it.
        app.selected_elements.fill(false);
        for (std::size_t k = 0; k < n; ++k) {
          const Rect2f r = rect_of(k);
          // Overlapping in part is enough; merely sharing an edge is not, as the comparisons are
          // strict.
          if (r.min_x < sel.max_x && r.max_x > sel.min_x && r.min_y < sel.max_y && r.max_y > sel.min_y)
            app.selected_elements.set(order[k], true);
        }
      }
    }
    app.selection_start.reset();
    app.selection_end.reset();
    app.selecting = false;
  }
  if (renderer) {
    plot::ChartDrawContext c;
    c.hovered = app.hovered_index;
    c.painter = &painter;
    c.palette = app.palette;
    c.values = chart.values;
    c.visible = order;
    c.labels = chart.labels;
    c.min_x = O.x, c.min_y = O.y, c.max_x = E.x, c.max_y = E.y;
    c.ceiling = max_value;
    c.vertical = vertical;
    renderer(c);
  }
  // Drawn after the chart so that the band lies over it; the low alpha of the fill lets the chart
  // show through.
  if (app.selecting && app.selection_start && app.selection_end) {
    const Point2f a = *app.selection_start, b = *app.selection_end;
    painter.stroke_rect(a.x, a.y, b.x, b.y, 2.0f, rgba(31, 119, 180));
    painter.fill_rect(a.x, a.y, b.x, b.y, rgba(31, 119, 180, 20));
  }
  for (const auto& [k, pt] : anchors)
    if (app.hovered_index && *app.hovered_index == order[k])
      draw_hover_tooltip(app, painter, pt.x, pt.y, plot_rect, order[k], chart);
  const bool map_kind = kind == 20 || kind == 21;
  const auto p = gui::pointer_hover_pos();
  if (map_kind) {
    if (app.hovered_index && p) draw_hover_tooltip(app, painter, p->x, p->y, plot_rect, *app.hovered_index, chart);
    if (resp.clicked && p && inside(plot_rect, *p)) {
      // A click searches all labels, not just the displayed ones, so that a hidden country can be
      // clicked back on. Hovering below searches only order.
      std::vector<std::size_t> all(chart.labels.size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
      // The point is passed as a fraction of the plot: 150 from the left edge of a plot 600 wide
      // is 0.25.
      if (auto i = plot::map::country_label_at_point((p->x - O.x) / w, (p->y - O.y) / h, chart.labels, all)) {
        const bool on = !app.visible_elements.test(*i);
        app.visible_elements.set(*i, on);
        app.selected_elements.set(*i, on);
      }
    }
  }
  if (!resp.hovered || app.selecting) {
    app.hovered_index.reset();
    return;
  }
  if (!p) return;
  if (!inside(plot_rect, *p)) {
    app.hovered_index.reset();
    return;
  }
  if (map_kind) {
    app.hovered_index = plot::map::country_label_at_point((p->x - O.x) / w, (p->y - O.y) / h, chart.labels, order);
    return;
  }
  // Cleared first so that a pointer between slots hovers nothing; where rectangles overlap, the
  // first in display order wins.
  app.hovered_index.reset();
  for (std::size_t k = 0; k < n; ++k)
    if (inside(rect_of(k), *p)) {
      app.hovered_index = order[k];
      break;
    }
}

void show_plot_3d_controller(std::optional<ChartPayload> snap, ChartViewerApp& app) {
  if (!snap) {
    gui::label("Waiting for data...");
  } else {
    gui::centred_heading(snap->title);
    gui::separator();
    if (snap->values.empty()) {
      gui::label("No data");
    } else if (app.mode_3d) {
      view_3d(*snap, app);
    } else {
      const bool v = app.orientation_flag;
      // Turning the chart swaps its sides. At zoom 1.2 a vertical plot is 720 by 480; the margins
      // do not scale.
      const float w = (v ? 600.0f : 400.0f) * app.zoom, h = (v ? 400.0f : 600.0f) * app.zoom;
      const float m = v ? 40.0f : 80.0f;
      const std::vector<std::uint64_t> order = display_order(app, *snap);
      if (order.empty()) {
        gui::label("No visible data");
      } else {
        // Kind, orientation and sort mode each get their own bits: kind 3, vertical, sort mode 2
        // gives 768 + 16 + 2 = 786. ImGui keys the child's state by this id, so each combination
        // keeps its own scroll position.
        const int id = app.current_chart_kind << 8 | (v ? 1 : 0) << 4 | (app.sort_mode & 0xf);
        ImGui::PushID(id);
        ImGui::BeginChild("##scroll2d", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
        paint_chart_2d(w, h, m, 20.0f, app, v, max_value_of(snap->values), *snap, order, app.current_chart_kind);
        ImGui::EndChild();
        ImGui::PopID();
      }
    }
  }
  // The event loop draws again within 16 ms whatever happens here.
}

}  // namespace korv::viewer

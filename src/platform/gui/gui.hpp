#pragma once
// The window toolkit as the viewer uses it: one GLFW window with an OpenGL
// context drawn by Dear ImGui, and facades for the few widget calls the
// viewer makes. Every text a facade draws can be logged, so that panels can be
// checked in a headless ImGui context; scripted clicks by label drive them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/painter.hpp"

struct ImDrawList;
struct ImFont;

namespace korv::gui {

struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WindowOptions {
  int width = 1200, height = 600;
  std::string title = "Korvanth";
  std::optional<Icon> icon;
  float clear[4] = {9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 180 / 255.0f};
  // Benchmarks: stop after this many frames (0 runs until closed) and add
  // up the time spent drawing, without the wait for events.
  int frame_limit = 0;
  double* busy_seconds = nullptr;
  // Asked once the window's graphics stack is up, before the window is
  // shown: false closes it unshown (what is left cannot hold the chart; the
  // asker says so).
  std::function<bool()> fits;
};

// Why a window did not open, when it did not; Lost: it opened, and its
// connection to the display server broke; Refused: `fits` said no;
// OutOfMemory: memory ran out while it was drawn; Ended: the process that
// ran it ended before it closed.
enum class OpenResult : std::uint8_t { Closed, OtherThread, NoDisplay, NoWindow, Lost, Refused, OutOfMemory, Ended };

// Runs the event loop on this thread until the window closes; it draws a
// frame at least every 16 ms. Only the thread that loaded the library may run it.
OpenResult run_window(const WindowOptions& opt, const std::function<void()>& frame);
bool on_loader_thread();
// True on that thread; on any other, false, after the line that says so the
// first time that thread asks.
bool window_thread_or_say();

// Fonts of the viewer: proportional and monospace, with the symbols the
// viewer's texts use. Called once per ImGui context, before the first frame.
void load_fonts();
ImFont* proportional_font();
ImFont* mono_font();

// ---- test seams
void set_text_log(std::vector<std::string>* log);
void log_text(std::string_view s);
// The next widget titled exactly `label` reports a click.
void queue_click(std::string label);
// A text for the toolkit's own calls (window titles), pictographs as the
// fonts hold them.
std::string glyph_text(std::string_view s);
// Lists the current window's rectangle under its title in the widget trace.
void trace_window(std::string_view title);

// ---- facades
void heading(std::string_view s);
void label(std::string_view s);
void mono_label(std::string_view s);
bool button(std::string_view s);
bool selectable(std::string_view s, bool selected);
bool checkbox(std::string_view s, bool& value);
bool slider_double(std::string_view s, double& v, double lo, double hi);
// Returns true when the text changed.
bool input_text(std::string_view id, std::string& text);
void separator();
// A vertical line between items of one row (6 points of spacing).
void row_separator();
void same_line();
// Places the next item of a wrapping row: beside the last one when it fits.
void wrap_before(std::string_view next_text, bool first);
void centred_heading(std::string_view s);

struct PainterResponse {
  gfx::Rect2f rect;
  bool hovered = false, clicked = false, drag_started = false, drag_stopped = false;
  std::optional<gfx::Point2f> interact_pos;
};
// Reserves an area of the given size that senses clicks and drags; a drag
// starts once the pointer moved past the toolkit's threshold.
PainterResponse allocate_painter(std::string_view id, float w, float h);
std::optional<gfx::Point2f> pointer_hover_pos();
float scroll_delta_y();

// A painter over the current window's draw list.
class ImGuiPainter : public gfx::ChartPainter {
 public:
  explicit ImGuiPainter(ImDrawList* dl) : dl_(dl) {}
  void fill_rect(float x0, float y0, float x1, float y1, std::uint32_t colour) override;
  void fill_circle(float cx, float cy, float r, std::uint32_t colour) override;
  void line(float x0, float y0, float x1, float y1, float width, std::uint32_t colour) override;
  void text(float x, float y, gfx::TextAnchor anchor, float size, std::uint32_t colour, std::string_view s) override;
  void closed_path(std::span<const gfx::PainterPoint> points, std::uint32_t fill, float outline_width,
                   std::uint32_t outline) override;
  void stroke_circle(float cx, float cy, float r, float width, std::uint32_t colour) override;
  void stroke_rect(float x0, float y0, float x1, float y1, float width, std::uint32_t colour) override;
  void mono_text(float x, float y, gfx::TextAnchor anchor, float size, std::uint32_t colour,
                 std::string_view s) override;
  // Draws a picture into a rectangle; the texture lives until the frame ends.
  void image(const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h, float x0, float y0, float x1, float y1);
  ImDrawList* draw_list() const { return dl_; }

 private:
  void put_text(ImFont* font, float x, float y, gfx::TextAnchor anchor, float size, std::uint32_t colour,
                std::string_view s);
  ImDrawList* dl_;
  bool has_last_ = false;
  float last_x0_ = 0, last_x1_ = 0, last_y_ = 0;
};

ImGuiPainter window_painter();

}  // namespace korv::gui

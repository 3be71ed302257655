#pragma once
// The viewer's whole window state and the toolkit-free operations on it:
// element masks and display order, statistics, the processing and region
// operations, zoom read-out and camera buttons. The GUI layer draws from and
// writes to this record; nothing here touches the toolkit.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "services/plot/registry/plot3d_record.hpp"

namespace korv::viewer {

using Rgba8 = std::array<std::uint8_t, 4>;
using HoverRows = std::vector<std::pair<std::string, std::string>>;

struct ChartPayload {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::string title;
  std::vector<HoverRows> hover_data;
  Rgba8 background{255, 255, 255, 255};
  Rgba8 text_color{0, 0, 0, 255};
};

// One locked slot: no chart, or a chart. Readers copy under the lock.
struct ViewerChartData {
  std::mutex mu;
  std::optional<ChartPayload> chart;
  std::optional<ChartPayload> snapshot() {
    std::lock_guard<std::mutex> lk(mu);
    return chart;
  }
};
using ChartDataHandle = std::shared_ptr<ViewerChartData>;

// Bit i of word i / 64 stands for element i.
struct BitSet {
  std::vector<std::uint64_t> words;
  std::size_t bits = 0;
  static BitSet all_ones(std::size_t n) { return {std::vector<std::uint64_t>((n + 63) / 64, ~0ull), n}; }
  bool test(std::size_t i) const { return i / 64 < words.size() && (words[i / 64] >> (i % 64) & 1u); }
  // A bit whose word does not exist is not stored.
  void set(std::size_t i, bool on) {
    if (i / 64 >= words.size()) return;
    if (on) words[i / 64] |= 1ull << (i % 64);
    else words[i / 64] &= ~(1ull << (i % 64));
  }
  void fill(bool on) {
    for (auto& w : words) w = on ? ~0ull : 0;
  }
};

enum class ViewerMenuKind : std::uint8_t {
  DisplayElements = 2,
  ChangeOrientation = 3,
  SortData = 4,
  Mode3D = 5,
  FilterByRegion = 6,
  AdvancedProcessing = 7,
  TransformData = 8,
  ApiDocumentation = 9,
  ExportHtml = 10,
  SystemInformation = 11,
};

struct ViewerMenuItem {
  std::string icon, label;
  ViewerMenuKind kind;
};

struct MenuEntryRow {
  ViewerMenuKind kind;
  const char* icon;
  const char* label;
};
extern const MenuEntryRow VIEWER_MENU_ENTRIES[10];

struct ViewerMenuState {
  std::vector<ViewerMenuItem> items;
  std::unordered_set<ViewerMenuKind> hidden_kinds;
  bool show_labels = false;
};

struct ApiParamDoc {
  std::string name, type, description;
};
struct ApiFunctionDoc {
  std::string name, description;
  std::vector<ApiParamDoc> params;
  std::array<std::string, 4> signatures;
  std::optional<std::string> returns;
  std::vector<std::array<std::string, 4>> examples;
};
struct ApiModuleDoc {
  std::string name, description;
  std::vector<ApiFunctionDoc> functions;
};
struct ApiReference {
  std::string name, version;
  std::vector<ApiModuleDoc> modules;
};

enum class ExampleLanguage : std::uint8_t { Python = 0, CSharp = 1, Cpp = 2, Rust = 3 };

struct WikiViewerState {
  std::vector<bool> module_open;
  std::vector<std::vector<bool>> function_open;
  std::string search;
  std::optional<ApiReference> reference;
  ExampleLanguage language = ExampleLanguage::Python;
  static WikiViewerState from(std::optional<ApiReference> r);
};

// A decoded picture: unmultiplied RGBA bytes.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct TextureCache {
  std::mutex mu;
  std::unordered_map<std::string, Picture> pictures;
  // Sources that failed once: not tried again while the window lives.
  std::unordered_set<std::string> failed;
};

struct ControllerCamera {
  std::optional<plot::Point2f> last_drag_pos;
  plot::Camera3D camera;
  bool dragging = false;
  bool show_info = false;
};

struct ChartViewerApp {
  ChartDataHandle chart_data;
  std::optional<std::uint64_t> hovered_index;
  BitSet visible_elements, selected_elements;
  std::uint8_t current_chart_kind = 1;
  std::string image_cache_dir;
  std::shared_ptr<TextureCache> texture_cache = std::make_shared<TextureCache>();
  std::array<std::uint32_t, 10> palette{};
  ViewerMenuState menu;
  std::array<bool, 5> region_enabled{true, true, true, true, true};
  std::optional<WikiViewerState> wiki;
  ControllerCamera controller_camera;
  std::unordered_map<std::string, double> stats;
  double filter_threshold = 0.0;
  std::uint64_t limit = 50;
  std::optional<plot::Point2f> selection_start, selection_end;
  float zoom = 1.0f;
  std::int32_t sort_mode = 0;
  bool show_display_elements = false;
  bool orientation_flag = true;
  bool mode_3d = false;
  bool show_statistics = false;
  bool show_advanced_processing = false;
  bool show_transform_data = false;
  bool show_api_docs = false;
  bool show_system_info = false;
  bool selecting = false;
  bool show_region_filter = false;
};

ChartViewerApp create_viewer_app(ChartDataHandle data, std::size_t element_count);

// What drawing the chart in a window takes on top of the chart itself
// (measured under Xvfb with Mesa's software OpenGL): about 5 KB a value for
// its marks and labels in the draw lists, three copies of every label and
// hover row in the frame's snapshots, the export and the tooltip, and 64 MB
// for the toolkit's fonts, shaders and buffers.
std::size_t window_bytes(const ChartPayload& chart) noexcept;
// Whether the window of chart fits in what this process can still get
// (alloc::available_bytes()); when not, says so on one line. `beside_stack`:
// the graphics stack is loaded already, and counted in what is left.
bool window_fits(const ChartPayload& chart, bool beside_stack);
// The image cache folder: TEMP, else TMPDIR, else /tmp, plus "/.korvanth_cache".
std::string image_cache_folder();

// Elements set in both masks, below the value count, arranged by sort mode
// (stable; NaN after every number).
std::vector<std::uint64_t> display_order(const ChartViewerApp& app, const ChartPayload& chart);

// Statistics of the shown values into app.stats.
void compute_statistics(ChartViewerApp& app);
// The statistics window's lines, "Name: v.vv" each, or "No statistics computed".
std::vector<std::string> statistics_lines(const ChartViewerApp& app);

void apply_value_filter(ChartViewerApp& app);
void apply_limit(ChartViewerApp& app);
void reset_all(ChartViewerApp& app);
// Reads a limit text: digits with one optional leading "+", no overflow.
std::optional<std::uint64_t> parse_limit(std::string_view text);

extern const std::array<const char*, 5> CONTINENTS;
// The upper-case codes of one continent (by name, any case).
std::span<const char* const> continent_codes(std::string_view continent);
void apply_region_filter(ChartViewerApp& app);

std::string zoom_readout(float zoom);
void reset_selection(ChartViewerApp& app);

enum class CameraButton : std::uint8_t { RotationX, RotationY, RotationZ, ZoomIn, ZoomOut, Reset, Info };
void camera_button(ControllerCamera& cc, CameraButton b);
std::string camera_help_text(const plot::Camera3D& c);
// One frame of pointer input on the 3D area.
void camera_drag(ControllerCamera& cc, bool drag_started, bool drag_stopped, std::optional<plot::Point2f> pointer);
void camera_scroll(ControllerCamera& cc, float delta);

// The nearest candidate strictly below 25 px; ties keep the earlier.
std::optional<std::uint64_t> nearest_candidate(const std::vector<std::pair<plot::Point2f, std::uint64_t>>& cands,
                                               plot::Point2f p);

// Greatest non-NaN value, from 0; 1.0 when not above 1.0.
double max_value_of(const std::vector<double>& values);

// The 3D type id shown for the current 2D kind.
std::uint8_t choose_3d_type(std::uint8_t current_kind, const std::vector<std::uint8_t>& kept_3d,
                            const std::vector<std::uint8_t>& current_2d_keys);

// Screen points of the globe's elements (type 23).
std::vector<std::pair<plot::Point2f, std::uint64_t>> globe_markers(const ChartPayload& chart,
                                                                   const std::vector<std::uint64_t>& visible,
                                                                   const plot::Camera3D& cam, const plot::Rect2f& rect);

// Tooltip geometry: where the rows start, their total height and width.
struct TooltipBox {
  float left = 0, top = 0, width = 0, height = 0;
};
TooltipBox tooltip_box(const HoverRows& rows, float x, float y, const plot::Rect2f& clip);

// Hit rectangle of display entry k of n in the 2D painter.
plot::Rect2f hit_rect(std::size_t k, std::size_t n, double value, double max_value, plot::Point2f origin, float w,
                      float h, bool vertical);

}  // namespace korv::viewer

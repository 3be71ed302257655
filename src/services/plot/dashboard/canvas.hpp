#pragma once
// The canvas record and the operations of the dashboard canvas.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "services/canvas/elements/element.hpp"

namespace korv::canvas {

// Exactly "bg" is the back layer; every other word the front one.
inline Layer layer_from_word(std::string_view w) noexcept { return w == "bg" ? Layer::Bg : Layer::Fg; }

// The hover-group field of the five variants that carry one, else nullptr.
inline std::string* el_group(El& e) noexcept {
  return std::visit(
      [](auto& v) -> std::string* {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, el::Chart> || std::is_same_v<T, el::Text> || std::is_same_v<T, el::Line> ||
                      std::is_same_v<T, el::Circle> || std::is_same_v<T, el::Rect>)
          return &v.group;
        else return nullptr;
      },
      e);
}
inline const std::string* el_group(const El& e) noexcept { return el_group(const_cast<El&>(e)); }

struct Rect4 {
  double x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect4&, const Rect4&) = default;
};

struct PlacedChart {
  std::optional<Rect4> frame;  // plot rectangle the page declares (left, top, width, height)
  double x = 0, y = 0, w = 0, h = 0;
  double native_w = 0, native_h = 0;
  double rotation = 0;
  std::uint64_t element = 0;
};

struct Canvas {
  std::uint32_t width = 0, height = 0;
  std::string background = "#0a0a0f";
  std::vector<El> elements;
  std::unordered_map<std::string, Point> pins;
  std::unordered_map<std::string, std::uint64_t> names;
  std::unordered_map<std::string, std::vector<std::string>> groups;
  std::vector<std::pair<std::string, std::string>> custom_css;
  std::vector<std::string> custom_js;
  std::unordered_map<std::string, Rect4> slots;
  std::vector<PlacedChart> charts;
};

// The element a name finds, or nullptr: absent names and indexes past the
// list (a loaded file may hold them) both act as no element.
El* named_element(Canvas& c, std::string_view name, std::uint64_t* index = nullptr);
const El* named_element(const Canvas& c, std::string_view name);
PlacedChart* chart_entry(Canvas& c, std::uint64_t ref);

// Appends e, registering its name; returns its index. Whole or not at all.
std::uint64_t add_element(Canvas& c, El e, const std::string& name);
// Room for `more` items past a list's end, grown by doubling: the one step
// of an append that can fail, taken before anything changes.
template <class List>
void make_room(List& list, std::size_t more) {
  const std::size_t need = list.size() + more;
  if (need > list.capacity()) list.reserve(std::max(need, list.capacity() * 2));
}

// Moves each entry of `staged` into `into`, replacing the entry of its key:
// all of them or none. The table's room is taken first (the one step that
// can fail); the moves after it neither allocate nor throw.
template <class Map>
void commit_entries(Map& into, Map&& staged) {
  into.reserve(into.size() + staged.size());
  while (!staged.empty()) {
    auto node = staged.extract(staged.begin());
    if (auto it = into.find(node.key()); it != into.end()) it->second = std::move(node.mapped());
    else into.insert(std::move(node));
  }
}

// ---- geometry
std::pair<double, double> polar_point(double cx, double cy, double r, double deg) noexcept;
// The cell of each site inside the rectangle (fewer than three points:
// none). `exhaustive` clips each by every other site's bisector, the
// reference the neighbour-only form must match.
std::vector<Points> voronoi_cells(const Points& sites, double x, double y, double w, double h, bool exhaustive);
std::vector<std::uint64_t> voronoi(Canvas& c, const Points& sites, double x, double y, double w, double h,
                                   const std::vector<std::string>& fills, const std::string& stroke, double sw,
                                   double opacity, Layer layer, const std::string& prefix);
// A grid makes at most this many cells, each at least 1 px each way;
// others are refused with a ValueError.
inline constexpr std::uint64_t kMaxGridCells = 1'000'000;
std::vector<std::string> grid(Canvas& c, double x, double y, double w, double h, std::uint64_t rows,
                              std::uint64_t cols, double gap_x, double gap_y);

// ---- placement
struct ChartPageFacts {
  std::optional<Rect4> frame;
  double native_w = 1, native_h = 1;
};
std::optional<std::string_view> tag_attribute(std::string_view tag, std::string_view name) noexcept;
ChartPageFacts read_chart_page(std::string_view page, double fw, double fh) noexcept;
std::uint64_t place_chart(Canvas& c, std::string_view page, double x, double y, double w, double h,
                          double rotation, double opacity, const std::string& clip, const std::string& group,
                          const std::string& name);
bool refill(Canvas& c, std::string_view name, std::string_view page);
void rebuild_chart_table(Canvas& c);
// Every file a canvas reads (documents, their index, images) is a regular
// file of at most this size: a device or a FIFO would be read until memory
// runs out, or waited on for ever.
inline constexpr std::uint64_t kMaxCanvasReadBytes = 256ull << 20;
// The whole file at path under that rule; nullopt when it does not exist.
// Anything else is refused with an OSError saying why.
std::optional<std::string> read_canvas_file(const std::string& path);
// The source text of an image element: addresses as given, files embedded.
std::string embed_image_source(const std::string& src);
// A number a call stores must be finite: every later save would fail on it.
// ValueError "<call>: <name> is <v>, not a finite number; <hint>".
void need_finite(std::string_view call, std::string_view name, double v,
                 std::string_view hint = "give a finite number");

// ---- pins
std::string pin_key(std::uint64_t ref, std::string_view name);
void set_pin(Canvas& c, std::uint64_t ref, std::string_view name, double lx, double ly);
// Where the chart-local point (lx, ly) of chart ref lies on the canvas;
// nullopt for no such chart.
std::optional<Point> pin_point(const Canvas& c, std::uint64_t ref, double lx, double ly);
void attach_bar(Canvas& c, std::uint64_t ref, const std::vector<double>& values, double cw, double ch,
                bool has_groups, bool has_ylabel, bool has_xlabel);
void attach_scatter(Canvas& c, std::uint64_t ref, const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::vector<std::string>& labels, double cw, double ch, bool has_groups);
void connect_pins(Canvas& c, std::uint64_t from_ref, std::string_view from_name, std::uint64_t to_ref,
                  std::string_view to_name, const std::string& color, double width, double opacity, double bend,
                  Layer layer, const std::string& name);

// ---- edits
bool apply_delta(Canvas& c, std::string_view name, double dx, double dy, double dw, double dh);
std::uint64_t move_group(Canvas& c, std::string_view group, double dx, double dy);
std::uint64_t link(Canvas& c, const std::string& group, const std::vector<std::string>& members);
// Throws json::Error on a malformed document; nothing changes then.
std::uint64_t apply_deltas_json(Canvas& c, std::string_view text);
Canvas template_of(const Canvas& c);

// ---- writers
inline std::atomic<std::uint64_t> ARROW_MARKER_COUNTER{0};
std::string curve_path_data(const Points& pts, double tension);
void write_canvas_svg(const El& e, std::string& defs, std::string& body);
std::string clip_preset(std::string_view word);
std::string build_canvas_page(const Canvas& c);
std::string build_dev_page(const Canvas& c);

// ---- store
// Throws NonFinite naming the element, pin or slot and its field.
std::string write_canvas_state(const Canvas& c);
// Throws json::Error.
Canvas parse_canvas_state(std::string_view text);
std::string canvas_dir();

}  // namespace korv::canvas

#pragma once
// The canvas element record: one drawn thing of a canvas dashboard, with the
// strict reader of its stored JSON and the writer of the saved form.
//
// Stored form: {"<Tag>": {<every field>}} (written) or {"<Tag>": [<fields in
// declaration order>]} (read too). Every field is required; null is never a
// value. Readers throw json::Error with " at line L column C".
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.hpp"

namespace korv::canvas {

// Nesting budget a canvas document is read with.
inline constexpr int kElementDepthBudget = 128;

// Drawing layer: Bg behind the chart and image boxes, Fg over them.
enum class Layer : std::uint8_t { Bg = 0, Fg = 1 };

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
using Points = std::vector<Point>;

namespace el {

// Embedded content, text and gradients.
struct Chart {
  std::string html;
  double x = 0, y = 0, w = 0, h = 0;
  double native_w = 0, native_h = 0;
  double rotation = 0, opacity = 0;
  std::string clip, group, name;
  std::uint64_t ref_id = 0;
  friend bool operator==(const Chart&, const Chart&) = default;
};
struct Image {
  std::string src;
  double x = 0, y = 0, w = 0, h = 0;
  double rotation = 0, opacity = 0;
  std::string clip, group, name;
  friend bool operator==(const Image&, const Image&) = default;
};
struct Text {
  std::string content;
  double x = 0, y = 0, size = 0;
  std::string color;
  double opacity = 0, rotation = 0;
  std::string anchor, weight;
  double ls = 0;
  std::string font;
  Layer layer = Layer::Fg;
  std::string name, group;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Annotate {
  std::string text;
  double ax = 0, ay = 0, tx = 0, ty = 0;
  std::string color;
  double size = 0;
  std::string line_dash;
  double lw = 0;
  std::string bg;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Annotate&, const Annotate&) = default;
};
struct GradDef {
  std::string id, from_color, to_color;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const GradDef&, const GradDef&) = default;
};
struct RadialGradDef {
  std::string id, from_color, to_color;
  double cx = 0, cy = 0, r = 0;
  friend bool operator==(const RadialGradDef&, const RadialGradDef&) = default;
};

// Strokes.
struct Line {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string color;
  double width = 0;
  std::string dash;
  double opacity = 0;
  std::string cap;
  Layer layer = Layer::Fg;
  std::string group, name;
  friend bool operator==(const Line&, const Line&) = default;
};
struct Curve {
  Points pts;
  std::string color;
  double width = 0, opacity = 0, tension = 0;
  std::string fill;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Curve&, const Curve&) = default;
};
struct Connector {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string color;
  double width = 0, opacity = 0, bend = 0;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Connector&, const Connector&) = default;
};
struct Arrow {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string color;
  double width = 0, head_size = 0, opacity = 0;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Arrow&, const Arrow&) = default;
};
struct Arc {
  double cx = 0, cy = 0, r = 0, start_deg = 0, end_deg = 0;
  std::string color;
  double width = 0, opacity = 0;
  std::string cap;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Arc&, const Arc&) = default;
};
struct RawPath {
  std::string d, fill, stroke;
  double sw = 0, opacity = 0;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const RawPath&, const RawPath&) = default;
};

// Filled shapes.
struct Circle {
  double cx = 0, cy = 0, r = 0;
  std::string fill, stroke;
  double sw = 0, opacity = 0;
  Layer layer = Layer::Fg;
  std::string group, name;
  friend bool operator==(const Circle&, const Circle&) = default;
};
struct Ring {
  double cx = 0, cy = 0, r_inner = 0, r_outer = 0;
  std::string fill, stroke;
  double sw = 0, opacity = 0;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Ring&, const Ring&) = default;
};
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  std::string fill, stroke;
  double sw = 0, rx = 0, opacity = 0, rotation = 0;
  Layer layer = Layer::Fg;
  std::string name, group;
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct Polygon {
  Points pts;
  std::string fill, stroke;
  double sw = 0, opacity = 0;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};
struct Wedge {
  double cx = 0, cy = 0, r_inner = 0, r_outer = 0, start_deg = 0, end_deg = 0;
  std::string fill, stroke;
  double sw = 0, opacity = 0;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Wedge&, const Wedge&) = default;
};
struct Ribbon {
  double cx = 0, cy = 0, r = 0, a_start = 0, a_end = 0, b_start = 0, b_end = 0;
  std::string fill;
  double opacity = 0;
  Layer layer = Layer::Fg;
  std::string name;
  friend bool operator==(const Ribbon&, const Ribbon&) = default;
};

}  // namespace el

// The variant index is the element's order (0 Chart ... 17 RadialGradDef),
// the order of the tag list in the unknown-variant message.
using El = std::variant<el::Chart, el::Image, el::Text, el::Line, el::Curve, el::Connector, el::Circle, el::Ring,
                        el::Rect, el::Polygon, el::RawPath, el::Arrow, el::Annotate, el::GradDef, el::Arc, el::Wedge,
                        el::Ribbon, el::RadialGradDef>;
inline constexpr std::size_t kElementVariants = std::variant_size_v<El>;

// Tag of variant order i (0..17), and of an element.
std::string_view element_tag(std::size_t order) noexcept;
inline std::string_view element_tag(const El& e) noexcept { return element_tag(e.index()); }
// Number of fields of variant order i.
std::size_t element_field_count(std::size_t order) noexcept;

// ---------------------------------------------------------------- reading
// Each reader skips whitespace itself and throws json::Error (positioned).

// "[" elements "]"; the cursor is left after the closing bracket. On failure
// nothing of the list survives.
std::vector<El> read_element_list(json::Cursor& c);
// One element whose opening brace has been consumed, up to (not including)
// its closing brace: the tag key, its colon and the body in object or array
// form.
El read_element(json::Cursor& c);
// A tag string: its variant order.
std::size_t read_element_tag(json::Cursor& c);
// "Bg", "Fg", or {"Bg": null} / {"Fg": null}.
Layer read_layer(json::Cursor& c);
Layer read_layer_tag(json::Cursor& c);
Points read_point_list(json::Cursor& c);
Point read_point(json::Cursor& c);

// A whole document holding only an element list (whitespace around it),
// read with the canvas nesting budget.
std::vector<El> parse_element_list(std::string_view text);

// ---------------------------------------------------------------- writing
// The saved form, pretty-printed with two spaces per level: the element's
// own lines are indented for nesting `level` (its opening brace is written
// where the output stands). Numbers in the shortest round-trip form ("5.0",
// "1e+16"); texts JSON-escaped; layers "Bg"/"Fg"; points as pairs.
//
// A stored number must read back, and no number field accepts null, so a
// non-finite number is refused: write_element throws std::invalid_argument
// naming the field. Callers check with non_finite_field first.
void write_element(std::string& out, const El& e, int level = 0);
void write_element_list(std::string& out, const std::vector<El>& list, int level = 0);
// The key of the first field holding NaN or an infinity, or "" when every
// number is finite.
std::string_view non_finite_field(const El& e) noexcept;

std::string_view layer_tag(Layer l) noexcept;

}  // namespace korv::canvas

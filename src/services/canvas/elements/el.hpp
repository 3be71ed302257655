/*
 * Records for the things a canvas can hold are gathered in one variant, El. Each record is plain
 * data plus a `tag` and a static `fields`, which calls a given visitor once per member with the
 * JSON key and a reference to that member. el_json.cpp passes in a writer or a reader as the
 * visitor, so an entry added to `fields` changes what is written and what is demanded on reading
 * at the same time. The tags and their order in El must match the name list in el_json.cpp, which
 * turns a tag into a variant index. el_name and el_group visit the variant so that callers need
 * not know the type.
 */
#pragma once
// One canvas element: a tagged value of 18 variants. Each variant lists its
// fields once (`fields`), in the key order of its JSON form, so the writer,
// the reader and the editors walk the same table.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace korv::canvas {

// The stored JSON spells these "Bg" and "Fg", while layer_from_word tests for the lower-case "bg".
// The two spellings are not interchangeable: layer_from_word("Bg") gives Fg.
enum class Layer : std::uint8_t { Bg, Fg };

// Exactly "bg" is the back layer; every other word the front one.
inline Layer layer_from_word(std::string_view w) noexcept { return w == "bg" ? Layer::Bg : Layer::Fg; }

// A point has no `fields` table because it is stored as a bare pair, so {3, 4} becomes an array of
// two numbers without keys.
struct Pt {
  double x = 0, y = 0;
  friend bool operator==(const Pt&, const Pt&) = default;
};
using Pts = std::vector<Pt>;

// Equality is member by member over all declared members, whether or not `fields` lists them.
// Numbers compare exactly, with no tolerance, so an element holding a NaN is unequal even to
// itself.
#define KORV_EL_EQ(T) friend bool operator==(const T&, const T&) = default

// Has no layer member, so its JSON has no "layer" key and the strict reader refuses one as an
// unknown field.
struct ElChart {
  std::string html;
  // Defaults matter only to elements built in code. A successful JSON read replaces every one,
  // since a missing key is an error.
  double x = 0, y = 0, w = 0, h = 0, native_w = 0, native_h = 0, rotation = 0, opacity = 1;
  std::string clip, group, name;
  // Kept as an integer rather than a double, so ids above 2^53 such as 9007199254740993 survive a
  // save and a load unchanged.
  std::uint64_t ref_id = 0;
  static constexpr const char* tag = "Chart";
  // S is deduced as const when writing and as non-const when reading, so one table hands out
  // read-only or assignable references as needed. The visitor may be called on a default-built
  // record just to collect the keys.
  template <class S, class F>
  static void fields(S& s, F&& f) {
    // The comma operator runs these calls strictly left to right, and that order is the key order
    // in the output. A key renamed here makes documents saved with the old key unreadable.
    f("html", s.html), f("x", s.x), f("y", s.y), f("w", s.w), f("h", s.h), f("native_w", s.native_w),
        f("native_h", s.native_h), f("rotation", s.rotation), f("opacity", s.opacity), f("clip", s.clip),
        f("group", s.group), f("name", s.name), f("ref_id", s.ref_id);
  }
  KORV_EL_EQ(ElChart);
};

// The same box, clip, group and name members as ElChart, but without native_w, native_h and
// ref_id.
struct ElImage {
  std::string src;
  double x = 0, y = 0, w = 0, h = 0, rotation = 0, opacity = 1;
  std::string clip, group, name;
  static constexpr const char* tag = "Image";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("src", s.src), f("x", s.x), f("y", s.y), f("w", s.w), f("h", s.h), f("rotation", s.rotation),
        f("opacity", s.opacity), f("clip", s.clip), f("group", s.group), f("name", s.name);
  }
  KORV_EL_EQ(ElImage);
};

// Has the longest table of all, 14 entries. The reader in el_json.cpp collects keys into an array
// of 16, so a table growing past that needs the array enlarged too.
struct ElText {
  std::string content;
  double x = 0, y = 0, size = 24;
  std::string color;
  double opacity = 1, rotation = 0;
  std::string anchor, weight;
  double ls = 0;
  std::string font;
  Layer layer = Layer::Fg;
  std::string name, group;
  static constexpr const char* tag = "Text";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("content", s.content), f("x", s.x), f("y", s.y), f("size", s.size), f("color", s.color),
        f("opacity", s.opacity), f("rotation", s.rotation), f("anchor", s.anchor), f("weight", s.weight),
        f("ls", s.ls), f("font", s.font), f("layer", s.layer), f("name", s.name), f("group", s.group);
  }
  KORV_EL_EQ(ElText);
};

// Here `group` comes before `name`, while ElText and ElRect have them the other way round. Keep
// each type's own order, because it decides the saved layout.
struct ElLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string color;
  double width = 1.5;
  std::string dash;
  double opacity = 1;
  std::string cap;
  Layer layer = Layer::Fg;
  std::string group, name;
  static constexpr const char* tag = "Line";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("x1", s.x1), f("y1", s.y1), f("x2", s.x2), f("y2", s.y2), f("color", s.color), f("width", s.width),
        f("dash", s.dash), f("opacity", s.opacity), f("cap", s.cap), f("layer", s.layer), f("group", s.group),
        f("name", s.name);
  }
  KORV_EL_EQ(ElLine);
};

// `pts` may be empty: neither the writer nor the reader asks for a minimum number of points, so
// code using a curve has to cope with none or one.
struct ElCurve {
  Pts pts;
  std::string color;
  double width = 1.5, opacity = 1, tension = 1;
  std::string fill;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Curve";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("pts", s.pts), f("color", s.color), f("width", s.width), f("opacity", s.opacity), f("tension", s.tension),
        f("fill", s.fill), f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElCurve);
};

// Has the endpoints of ElLine but no dash, cap or group; those keys are refused when read.
struct ElConnector {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string color;
  double width = 1.5, opacity = 1, bend = 0.5;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Connector";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("x1", s.x1), f("y1", s.y1), f("x2", s.x2), f("y2", s.y2), f("color", s.color), f("width", s.width),
        f("opacity", s.opacity), f("bend", s.bend), f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElConnector);
};

// One of the types whose `group` el_group hands out for editing.
struct ElCircle {
  double cx = 0, cy = 0, r = 0;
  std::string fill, stroke;
  double sw = 1.5, opacity = 1;
  Layer layer = Layer::Fg;
  std::string group, name;
  static constexpr const char* tag = "Circle";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("cx", s.cx), f("cy", s.cy), f("r", s.r), f("fill", s.fill), f("stroke", s.stroke), f("sw", s.sw),
        f("opacity", s.opacity), f("layer", s.layer), f("group", s.group), f("name", s.name);
  }
  KORV_EL_EQ(ElCircle);
};

// `sw` starts at 0 here, against 1.5 in ElCircle. Nothing in this record or its reader orders the
// radii, so r_inner may exceed r_outer.
struct ElRing {
  double cx = 0, cy = 0, r_inner = 0, r_outer = 0;
  std::string fill, stroke;
  double sw = 0, opacity = 1;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Ring";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("cx", s.cx), f("cy", s.cy), f("r_inner", s.r_inner), f("r_outer", s.r_outer), f("fill", s.fill),
        f("stroke", s.stroke), f("sw", s.sw), f("opacity", s.opacity), f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElRing);
};

// Corner radius, rotation and stroke width are stored as given; negative sizes are neither refused
// nor normalised on reading.
struct ElRect {
  double x = 0, y = 0, w = 0, h = 0;
  std::string fill, stroke;
  double sw = 1.5, rx = 0, opacity = 1, rotation = 0;
  Layer layer = Layer::Fg;
  std::string name, group;
  static constexpr const char* tag = "Rect";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("x", s.x), f("y", s.y), f("w", s.w), f("h", s.h), f("fill", s.fill), f("stroke", s.stroke), f("sw", s.sw),
        f("rx", s.rx), f("opacity", s.opacity), f("rotation", s.rotation), f("layer", s.layer), f("name", s.name),
        f("group", s.group);
  }
  KORV_EL_EQ(ElRect);
};

// Shares the point list form of ElCurve, and nothing here requires the last point to repeat the
// first.
struct ElPolygon {
  Pts pts;
  std::string fill, stroke;
  double sw = 1.5, opacity = 1;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Polygon";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("pts", s.pts), f("fill", s.fill), f("stroke", s.stroke), f("sw", s.sw), f("opacity", s.opacity),
        f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElPolygon);
};

// `d` is carried as plain text. It is not parsed on reading or writing, so a malformed path passes
// through unchanged.
struct ElRawPath {
  std::string d, fill, stroke;
  double sw = 1.5, opacity = 1;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "RawPath";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("d", s.d), f("fill", s.fill), f("stroke", s.stroke), f("sw", s.sw), f("opacity", s.opacity),
        f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElRawPath);
};

struct ElArrow {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string color;
  double width = 1.5, head_size = 4, opacity = 1;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Arrow";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("x1", s.x1), f("y1", s.y1), f("x2", s.x2), f("y2", s.y2), f("color", s.color), f("width", s.width),
        f("head_size", s.head_size), f("opacity", s.opacity), f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElArrow);
};

// Unlike the other types with a layer, this one has no opacity member.
struct ElAnnotate {
  std::string text;
  double ax = 0, ay = 0, tx = 0, ty = 0;
  std::string color;
  double size = 13;
  std::string line_dash;
  double lw = 1;
  std::string bg;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Annotate";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("text", s.text), f("ax", s.ax), f("ay", s.ay), f("tx", s.tx), f("ty", s.ty), f("color", s.color),
        f("size", s.size), f("line_dash", s.line_dash), f("lw", s.lw), f("bg", s.bg), f("layer", s.layer),
        f("name", s.name);
  }
  KORV_EL_EQ(ElAnnotate);
};

// Has neither name nor layer, so el_name returns nullptr for it. A new record starts with the
// vector (0, 0) to (1, 0).
struct ElGradDef {
  std::string id, from_color, to_color;
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  static constexpr const char* tag = "GradDef";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id), f("from_color", s.from_color), f("to_color", s.to_color), f("x1", s.x1), f("y1", s.y1),
        f("x2", s.x2), f("y2", s.y2);
  }
  KORV_EL_EQ(ElGradDef);
};

struct ElArc {
  double cx = 0, cy = 0, r = 0, start_deg = 0, end_deg = 0;
  std::string color;
  double width = 1.5, opacity = 1;
  std::string cap;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Arc";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("cx", s.cx), f("cy", s.cy), f("r", s.r), f("start_deg", s.start_deg), f("end_deg", s.end_deg),
        f("color", s.color), f("width", s.width), f("opacity", s.opacity), f("cap", s.cap), f("layer", s.layer),
        f("name", s.name);
  }
  KORV_EL_EQ(ElArc);
};

// The members of ElRing with two angles placed between the radii and the fill. Angles are not
// wrapped, so 370 is saved and read back as 370.
struct ElWedge {
  double cx = 0, cy = 0, r_inner = 0, r_outer = 0, start_deg = 0, end_deg = 0;
  std::string fill, stroke;
  double sw = 0, opacity = 1;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Wedge";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("cx", s.cx), f("cy", s.cy), f("r_inner", s.r_inner), f("r_outer", s.r_outer), f("start_deg", s.start_deg),
        f("end_deg", s.end_deg), f("fill", s.fill), f("stroke", s.stroke), f("sw", s.sw), f("opacity", s.opacity),
        f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElWedge);
};

// The only record whose opacity starts below 1, at 0.7. The four a_ and b_ values are independent;
// no order between a start and its end is enforced.
struct ElRibbon {
  double cx = 0, cy = 0, r = 0, a_start = 0, a_end = 0, b_start = 0, b_end = 0;
  std::string fill;
  double opacity = 0.7;
  Layer layer = Layer::Fg;
  std::string name;
  static constexpr const char* tag = "Ribbon";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("cx", s.cx), f("cy", s.cy), f("r", s.r), f("a_start", s.a_start), f("a_end", s.a_end),
        f("b_start", s.b_start), f("b_end", s.b_end), f("fill", s.fill), f("opacity", s.opacity),
        f("layer", s.layer), f("name", s.name);
  }
  KORV_EL_EQ(ElRibbon);
};

// Last in El, with index 17. Appending a new type after it leaves the existing indices alone,
// whereas inserting one earlier shifts all that follow.
struct ElRadialGradDef {
  std::string id, from_color, to_color;
  double cx = 0.5, cy = 0.5, r = 0.5;
  static constexpr const char* tag = "RadialGradDef";
  template <class S, class F>
  static void fields(S& s, F&& f) {
    f("id", s.id), f("from_color", s.from_color), f("to_color", s.to_color), f("cx", s.cx), f("cy", s.cy),
        f("r", s.r);
  }
  KORV_EL_EQ(ElRadialGradDef);
};

#undef KORV_EL_EQ

// Variant order is the variant number.
using El = std::variant<ElChart, ElImage, ElText, ElLine, ElCurve, ElConnector, ElCircle, ElRing, ElRect, ElPolygon,
                        ElRawPath, ElArrow, ElAnnotate, ElGradDef, ElArc, ElWedge, ElRibbon, ElRadialGradDef>;

// The element's name, or nullptr for the two gradient definitions.
inline const std::string* el_name(const El& e) noexcept {
  // The pointer refers into the element itself, so it dangles once the element is destroyed or
  // given another type, or when a vector holding it reallocates.
  return std::visit(
      [](const auto& v) -> const std::string* {
        // Chosen at compile time by whether the type has a `name` member, so a new record with one
        // is picked up without a change here.
        if constexpr (requires { v.name; }) return &v.name;
        else return nullptr;
      },
      e);
}

// The hover-group field of the five variants that carry one.
inline std::string* el_group(El& e) noexcept {
  // Returns a writable pointer into the element, letting a caller change the group in place. The
  // result can be null and must be tested before use.
  return std::visit(
      [](auto& v) -> std::string* {
        using T = std::remove_cvref_t<decltype(v)>;
        // Types are matched by name rather than by member, so a type outside this list yields
        // nullptr.
        if constexpr (std::is_same_v<T, ElChart> || std::is_same_v<T, ElText> || std::is_same_v<T, ElLine> ||
                      std::is_same_v<T, ElCircle> || std::is_same_v<T, ElRect>)
          return &v.group;
        else return nullptr;
      },
      e);
}
// Reuses the visitor above by casting const away. This is sound because the visitor only takes an
// address, and the result is const again.
inline const std::string* el_group(const El& e) noexcept { return el_group(const_cast<El&>(e)); }

}  // namespace korv::canvas

/*
 * Describes each canvas element struct as a constexpr table, so that reading and writing run as
 * loops over rows instead of code per element. An f overload turns a stored name and a member
 * pointer into a FieldDef, and KORV_EL_SPEC gathers these rows with the element's tag into
 * Spec<T>. The reader and writer walk Spec<T>::list, switch on each row's form and reach the value
 * through the matching pointer, as in out.*f.num. Both sides take names, order and count from the
 * same rows, so a change to a row changes both at once.
 */
#pragma once
// Field lists of the element variants, in declaration order: the order the
// writer writes and the array form reads. Shared by the reader and writer.
#include <array>
#include <cstdint>
#include <string_view>

#include "services/canvas/elements/element.hpp"

namespace korv::canvas::fields {

// Tells the reader and writer which member pointer of a row to use. Both switch on it without a
// default, so a new form needs a case in read_field and write_body as well as a slot and an f
// overload here.
enum class Form : std::uint8_t { Number, Text, Layer, Points, Unsigned };

// One row of a table. Only the pointer that form names is set and the rest stay null; going
// through a null member pointer is undefined, so form and pointer must agree. Building rows
// through f keeps them in step.
template <class T>
struct FieldDef {
  // Serves as the stored key and also as the field name in error messages. It is a view, so the
  // text must outlive the row; the tables below pass string literals.
  std::string_view name;
  Form form;
  double T::*num = nullptr;
  std::string T::*text = nullptr;
  Layer T::*layer = nullptr;
  Points T::*pts = nullptr;
  std::uint64_t T::*u64 = nullptr;
};

// The member's type picks the overload: f("x", &T::x) with a double x gives a Number row with num
// set. A member of a type without an overload does not compile.
template <class T>
constexpr FieldDef<T> f(std::string_view n, double T::*m) {
  return {n, Form::Number, m, nullptr, nullptr, nullptr, nullptr};
}
// The braces fill FieldDef by position. A pointer put in the wrong slot fails to compile because
// the slot types differ, but a wrong Form beside it would compile.
template <class T>
constexpr FieldDef<T> f(std::string_view n, std::string T::*m) {
  return {n, Form::Text, nullptr, m, nullptr, nullptr, nullptr};
}
template <class T>
constexpr FieldDef<T> f(std::string_view n, Layer T::*m) {
  return {n, Form::Layer, nullptr, nullptr, m, nullptr, nullptr};
}
template <class T>
constexpr FieldDef<T> f(std::string_view n, Points T::*m) {
  return {n, Form::Points, nullptr, nullptr, nullptr, m, nullptr};
}
// A separate integer form keeps all 64 bits, where a double would round some values above 2^53.
template <class T>
constexpr FieldDef<T> f(std::string_view n, std::uint64_t T::*m) {
  return {n, Form::Unsigned, nullptr, nullptr, nullptr, nullptr, m};
}

// Declared but not defined, so an element type added to the variant without a table below stops
// the build when the reader collects its tag.
template <class T>
struct Spec;

// The field arguments are expanded inside the specialization, where T already names the element
// struct; that is why they can say &T::x. std::to_array works out the row count, so nobody has to
// keep a number in step with the list.
#define KORV_EL_SPEC(Type, Tag, ...)                                      \
  template <>                                                             \
  struct Spec<el::Type> {                                                 \
    using T = el::Type;                                                   \
    static constexpr std::string_view tag = Tag;                          \
    static constexpr auto list = std::to_array<FieldDef<T>>({__VA_ARGS__}); \
  };

// Row order matters to the array form, where position alone decides which member gets a value: the
// second value of a Chart array is x. The object form finds members by name in any order. A
// renamed or added row makes elements saved without that name fail as missing a field, and a
// reordered one shifts the values of saved arrays.
KORV_EL_SPEC(Chart, "Chart", f("html", &T::html), f("x", &T::x), f("y", &T::y), f("w", &T::w), f("h", &T::h),
             f("native_w", &T::native_w), f("native_h", &T::native_h), f("rotation", &T::rotation),
             f("opacity", &T::opacity), f("clip", &T::clip), f("group", &T::group), f("name", &T::name),
             f("ref_id", &T::ref_id))
KORV_EL_SPEC(Image, "Image", f("src", &T::src), f("x", &T::x), f("y", &T::y), f("w", &T::w), f("h", &T::h),
             f("rotation", &T::rotation), f("opacity", &T::opacity), f("clip", &T::clip), f("group", &T::group),
             f("name", &T::name))
KORV_EL_SPEC(Text, "Text", f("content", &T::content), f("x", &T::x), f("y", &T::y), f("size", &T::size),
             f("color", &T::color), f("opacity", &T::opacity), f("rotation", &T::rotation), f("anchor", &T::anchor),
             f("weight", &T::weight), f("ls", &T::ls), f("font", &T::font), f("layer", &T::layer),
             f("name", &T::name), f("group", &T::group))
KORV_EL_SPEC(Line, "Line", f("x1", &T::x1), f("y1", &T::y1), f("x2", &T::x2), f("y2", &T::y2), f("color", &T::color),
             f("width", &T::width), f("dash", &T::dash), f("opacity", &T::opacity), f("cap", &T::cap),
             f("layer", &T::layer), f("group", &T::group), f("name", &T::name))
KORV_EL_SPEC(Curve, "Curve", f("pts", &T::pts), f("color", &T::color), f("width", &T::width),
             f("opacity", &T::opacity), f("tension", &T::tension), f("fill", &T::fill), f("layer", &T::layer),
             f("name", &T::name))
KORV_EL_SPEC(Connector, "Connector", f("x1", &T::x1), f("y1", &T::y1), f("x2", &T::x2), f("y2", &T::y2),
             f("color", &T::color), f("width", &T::width), f("opacity", &T::opacity), f("bend", &T::bend),
             f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(Circle, "Circle", f("cx", &T::cx), f("cy", &T::cy), f("r", &T::r), f("fill", &T::fill),
             f("stroke", &T::stroke), f("sw", &T::sw), f("opacity", &T::opacity), f("layer", &T::layer),
             f("group", &T::group), f("name", &T::name))
KORV_EL_SPEC(Ring, "Ring", f("cx", &T::cx), f("cy", &T::cy), f("r_inner", &T::r_inner), f("r_outer", &T::r_outer),
             f("fill", &T::fill), f("stroke", &T::stroke), f("sw", &T::sw), f("opacity", &T::opacity),
             f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(Rect, "Rect", f("x", &T::x), f("y", &T::y), f("w", &T::w), f("h", &T::h), f("fill", &T::fill),
             f("stroke", &T::stroke), f("sw", &T::sw), f("rx", &T::rx), f("opacity", &T::opacity),
             f("rotation", &T::rotation), f("layer", &T::layer), f("name", &T::name), f("group", &T::group))
KORV_EL_SPEC(Polygon, "Polygon", f("pts", &T::pts), f("fill", &T::fill), f("stroke", &T::stroke), f("sw", &T::sw),
             f("opacity", &T::opacity), f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(RawPath, "RawPath", f("d", &T::d), f("fill", &T::fill), f("stroke", &T::stroke), f("sw", &T::sw),
             f("opacity", &T::opacity), f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(Arrow, "Arrow", f("x1", &T::x1), f("y1", &T::y1), f("x2", &T::x2), f("y2", &T::y2),
             f("color", &T::color), f("width", &T::width), f("head_size", &T::head_size), f("opacity", &T::opacity),
             f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(Annotate, "Annotate", f("text", &T::text), f("ax", &T::ax), f("ay", &T::ay), f("tx", &T::tx),
             f("ty", &T::ty), f("color", &T::color), f("size", &T::size), f("line_dash", &T::line_dash),
             f("lw", &T::lw), f("bg", &T::bg), f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(GradDef, "GradDef", f("id", &T::id), f("from_color", &T::from_color), f("to_color", &T::to_color),
             f("x1", &T::x1), f("y1", &T::y1), f("x2", &T::x2), f("y2", &T::y2))
KORV_EL_SPEC(Arc, "Arc", f("cx", &T::cx), f("cy", &T::cy), f("r", &T::r), f("start_deg", &T::start_deg),
             f("end_deg", &T::end_deg), f("color", &T::color), f("width", &T::width), f("opacity", &T::opacity),
             f("cap", &T::cap), f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(Wedge, "Wedge", f("cx", &T::cx), f("cy", &T::cy), f("r_inner", &T::r_inner), f("r_outer", &T::r_outer),
             f("start_deg", &T::start_deg), f("end_deg", &T::end_deg), f("fill", &T::fill), f("stroke", &T::stroke),
             f("sw", &T::sw), f("opacity", &T::opacity), f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(Ribbon, "Ribbon", f("cx", &T::cx), f("cy", &T::cy), f("r", &T::r), f("a_start", &T::a_start),
             f("a_end", &T::a_end), f("b_start", &T::b_start), f("b_end", &T::b_end), f("fill", &T::fill),
             f("opacity", &T::opacity), f("layer", &T::layer), f("name", &T::name))
KORV_EL_SPEC(RadialGradDef, "RadialGradDef", f("id", &T::id), f("from_color", &T::from_color),
             f("to_color", &T::to_color), f("cx", &T::cx), f("cy", &T::cy), f("r", &T::r))

#undef KORV_EL_SPEC

}  // namespace korv::canvas::fields

// Saved form of canvas elements: the tag key over an object of every field,
// pretty-printed two spaces per level.
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/text/numtext.hpp"
#include "services/canvas/elements/element_fields.hpp"

namespace korv::canvas {

namespace {

using fields::Form;
using fields::Spec;

// Starts a new line rather than ending one, so callers write separators first. Level 2 gives a
// newline and four spaces.
void indent(std::string& out, int level) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// JSON has no form for NaN or infinity, so these throw with the field's name. Text appended before
// the throw stays in out; non_finite_field can find such a value beforehand.
void write_number(std::string& out, double v, std::string_view field) {
  if (!std::isfinite(v)) {
    std::string m = "canvas element field `";
    m += field;
    m += "` is not a finite number";
    throw std::invalid_argument(m);
  }
  json::write_f64(out, v, json::FloatForm::SignedExp);
}

// The level is that of the line holding the opening bracket: at level 2 each pair's brackets are
// indented four levels less one, that is three, and its coordinates four.
void write_points(std::string& out, const Points& pts, int level, std::string_view field) {
  if (pts.empty()) {
    out += "[]";
    return;
  }
  out.push_back('[');
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i) out.push_back(',');
    indent(out, level + 1);
    out.push_back('[');
    indent(out, level + 2);
    write_number(out, pts[i].x, field);
    out.push_back(',');
    indent(out, level + 2);
    write_number(out, pts[i].y, field);
    indent(out, level + 1);
    out.push_back(']');
  }
  indent(out, level);
  out.push_back(']');
}

// Writes every row, defaults included, because the reader refuses a missing field.
template <class T>
void write_body(std::string& out, const T& e, int level) {
  constexpr auto& list = Spec<T>::list;
  out.push_back('{');
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& f = list[i];
    if (i) out.push_back(',');
    indent(out, level + 1);
    json::write_string(out, f.name);
    out += ": ";
    switch (f.form) {
      case Form::Number: write_number(out, e.*f.num, f.name); break;
      case Form::Text: json::write_string(out, e.*f.text); break;
      case Form::Layer: json::write_string(out, layer_tag(e.*f.layer)); break;
      // The field's own line is one level deeper than the body, so its points count from there.
      case Form::Points: write_points(out, e.*f.pts, level + 1, f.name); break;
      case Form::Unsigned: text::append_uint(out, e.*f.u64); break;
    }
  }
  indent(out, level);
  out.push_back('}');
}

// Makes the same checks as write_number without writing. It returns the first bad field in list
// order, or an empty view when all are finite.
template <class T>
std::string_view first_non_finite(const T& e) noexcept {
  for (const auto& f : Spec<T>::list) {
    if (f.form == Form::Number && !std::isfinite(e.*f.num)) return f.name;
    if (f.form == Form::Points)
      for (const Point& p : e.*f.pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return f.name;
  }
  return {};
}

}  // namespace

std::string_view layer_tag(Layer l) noexcept { return l == Layer::Bg ? "Bg" : "Fg"; }

std::string_view non_finite_field(const El& e) noexcept {
  return std::visit([](const auto& v) { return first_non_finite(v); }, e);
}

// Adds no indent before the opening brace; the caller has placed it. At level 0 the tag stands two
// spaces in and the fields four.
void write_element(std::string& out, const El& e, int level) {
  out.push_back('{');
  indent(out, level + 1);
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        json::write_string(out, Spec<T>::tag);
        out += ": ";
        write_body(out, v, level + 1);
      },
      e);
  indent(out, level);
  out.push_back('}');
}

// An empty list stays on one line as "[]". No newline follows the closing bracket, so the caller
// can go on with the same line.
void write_element_list(std::string& out, const std::vector<El>& list, int level) {
  if (list.empty()) {
    out += "[]";
    return;
  }
  out.push_back('[');
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.push_back(',');
    indent(out, level + 1);
    write_element(out, list[i], level + 1);
  }
  indent(out, level);
  out.push_back(']');
}

}  // namespace korv::canvas

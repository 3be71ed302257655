/*
 * Reads annotations from JSON with one field table, which also answers which position a key has.
 * read_annotations checks for an array and passes its elements to read_annotation, which fills a
 * record through the table. The annotation_field_id overloads use the same order, so moving a row
 * changes both the array form and the ids.
 */
#include <array>

#include "services/plot/chart_input/annotate/annotation_reader.hpp"

namespace korv::plot {
namespace {

using json::Bool;
using json::F64;
using json::Opt;
using json::Text;

// Declaration order is also the element order of the array form.
constexpr std::array<json::Field<Annotation>, ANNOTATION_FIELD_COUNT> ANNOTATION_FIELDS = {
    json::field<&Annotation::kind, Text>("kind"),
    json::field<&Annotation::x, Opt<F64>>("x"),
    json::field<&Annotation::y, Opt<F64>>("y"),
    json::field<&Annotation::x2, Opt<F64>>("x2"),
    json::field<&Annotation::y2, Opt<F64>>("y2"),
    json::field<&Annotation::text, Opt<Text>>("text"),
    json::field<&Annotation::color, Opt<Text>>("color"),
    json::field<&Annotation::stroke_width, Opt<F64>>("stroke_width"),
    json::field<&Annotation::dash, Opt<Text>>("dash"),
    json::field<&Annotation::frac, Opt<Bool>>("frac"),
    json::field<&Annotation::font_size, Opt<F64>>("font_size"),
    json::field<&Annotation::fill, Opt<Text>>("fill"),
    json::field<&Annotation::opacity, Opt<F64>>("opacity"),
};

constexpr json::RecordSpec<Annotation> ANNOTATION_SPEC{"Annotation", ANNOTATION_FIELDS, json::Unknown::Ignore};

}  // namespace

// A linear scan of the table: "x2" gives 3, and an unknown key gives 13.
std::uint8_t annotation_field_id(std::string_view key) noexcept {
  for (std::uint8_t i = 0; i < ANNOTATION_FIELD_COUNT; ++i)
    if (ANNOTATION_FIELDS[i].name == key) return i;
  return ANNOTATION_FIELD_COUNT;
}

std::uint8_t annotation_field_id(std::span<const std::uint8_t> key) noexcept {
  return annotation_field_id(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

// The range is checked before narrowing, since 256 cast to eight bits would become 0 and pass for
// "kind".
std::uint8_t annotation_field_id(std::uint64_t n) noexcept {
  return n < ANNOTATION_FIELD_COUNT ? static_cast<std::uint8_t>(n) : ANNOTATION_FIELD_COUNT;
}

Annotation read_annotation(const json::Value& element) {
  Annotation a;
  json::read_record(element, a, ANNOTATION_SPEC);
  return a;
}

std::vector<Annotation> read_annotations(const json::Value& v) {
  // Checked first, because items() below is read as a list.
  if (!v.is_array()) throw json::invalid_type(v, "a sequence");
  std::vector<Annotation> list;
  list.reserve(v.items().size());
  for (const json::Value& e : v.items()) list.push_back(read_annotation(e));
  return list;
}

}  // namespace korv::plot

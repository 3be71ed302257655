/*
 * Turns the JSON text of a chart state into a ChartState, and writes a shorter JSON summary from
 * one. Reading is table driven: spec() ties each member to its key and a reader, with HoverKind
 * and BoolList as the two list and map readers defined here. A reader reports a mismatch by
 * throwing a json error, which parse_chart_state turns into an absent result. Writing walks the
 * record directly and does not use the table.
 */
#include "bindings/utils/chart_state.hpp"

#include "bindings/utils/c_frame.hpp"
#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"

namespace korv::capi {

namespace {

namespace j = json;

// An object whose values are all strings; a repeated key keeps its last value.
struct HoverKind {
  using type = HoverMap;
  static constexpr std::string_view expected = "a map";
  static constexpr bool required = true;
  static type read(const j::Value& v) {
    if (!v.is_object()) throw j::invalid_type(v, expected);
    HoverMap m;
    m.reserve(v.members().size());
    for (const j::Member& e : v.members()) {
      if (!e.value.is_string()) throw j::invalid_type(e.value, j::Text::expected);
      m.insert_or_assign(e.key, e.value.str());
    }
    return m;
  }
};

// Reads into std::vector<bool>, whose elements are packed bits, so values are appended one by one.
// An error thrown for one element abandons the whole list.
struct BoolList {
  using type = std::vector<bool>;
  static constexpr std::string_view expected = "a sequence";
  static constexpr bool required = true;
  static type read(const j::Value& v) {
    if (!v.is_array()) throw j::invalid_type(v, expected);
    type out;
    out.reserve(v.items().size());
    for (const j::Value& e : v.items()) out.push_back(j::Bool::read(e));
    return out;
  }
};

using Rgba = j::Tuple<j::U8, 4>;

const j::RecordSpec<ChartState>& spec() {
  // Static storage keeps the table valid for as long as s, which is built from it once and handed
  // out by reference. The entries follow the order in which ChartState declares its members.
  static constexpr j::Field<ChartState> fields[] = {
      j::field<&ChartState::labels, j::List<j::Text>>("labels"),
      j::field<&ChartState::values, j::List<j::F64>>("values"),
      j::field<&ChartState::title, j::Text>("title"),
      j::field<&ChartState::hover_data, j::List<HoverKind>>("hover_data"),
      j::field<&ChartState::tooltip_bg_color, Rgba>("tooltip_bg_color"),
      j::field<&ChartState::tooltip_text_color, Rgba>("tooltip_text_color"),
      j::field<&ChartState::orientation, j::Bool>("orientation"),
      j::field<&ChartState::sort_mode, j::I32>("sort_mode"),
      j::field<&ChartState::current_chart_kind, j::U8>("current_chart_kind"),
      j::field<&ChartState::is_3d_mode, j::Bool>("is_3d_mode"),
      j::field<&ChartState::zoom, j::F32>("zoom"),
      j::field<&ChartState::filter_threshold, j::F64>("filter_threshold"),
      j::field<&ChartState::visible_elements, BoolList>("visible_elements"),
      j::field<&ChartState::limit_value, j::U64>("limit_value"),
      j::field<&ChartState::images_base64, j::List<j::Text>>("images_base64"),
  };
  static const j::RecordSpec<ChartState> s{"ChartState", fields, j::Unknown::Ignore};
  return s;
}

}  // namespace

std::optional<ChartState> parse_chart_state(std::string_view text) {
  try {
    j::Cursor c(text);
    c.skip_ws();
    // A text that starts a scalar, such as 12 or null, is turned away before the record reader
    // runs.
    if (c.peek() != '{' && c.peek() != '[') return std::nullopt;
    ChartState s;
    j::read_record(c, s, spec());
    // Without this step, text left over after the record would go unnoticed.
    c.finish();
    return s;
  } catch (const j::Error&) {
    // Members already filled are dropped with the local s. Other exceptions, such as
    // std::bad_alloc, pass through to the caller.
    return std::nullopt;
  }
}

std::string write_chart_state_summary(const ChartState& s) {
  std::string out;
  // Only a first guess that saves regrowth: 10 labels and 10 values reserve 500 + 200 + 32 = 732
  // bytes. Hover maps are not counted.
  out.reserve(50 * s.labels.size() + 20 * s.values.size() + 32);
  out += "{\"labels\":[";
  for (std::size_t i = 0; i < s.labels.size(); ++i) {
    if (i) out.push_back(',');
    append_c_json_string(out, s.labels[i]);
  }
  out += "],\"values\":[";
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (i) out.push_back(',');
    text::append_shortest(out, s.values[i]);
  }
  out.push_back(']');
  // An empty map inside the list still gets its entry: {"a":"1"} followed by {} gives
  // "hover_data":{"0":{"a":"1"},"1":{}}.
  if (!s.hover_data.empty()) {
    out += ",\"hover_data\":{";
    for (std::size_t i = 0; i < s.hover_data.size(); ++i) {
      if (i) out.push_back(',');
      out.push_back('"');
      text::append_uint(out, i);
      out += "\":{";
      bool first = true;
      // The map is unordered, so the order of keys within one entry is unspecified.
      for (const auto& [k, v] : s.hover_data[i]) {
        if (!first) out.push_back(',');
        first = false;
        append_c_json_string(out, k);
        out.push_back(':');
        append_c_json_string(out, v);
      }
      out.push_back('}');
    }
    out.push_back('}');
  }
  out.push_back('}');
  return out;
}

}  // namespace korv::capi

// The quick generic chart: a small record of its own turned into the
// payload of the line chart or the scatter chart, whose page it returns.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/sanitize.hpp"
#include "services/registry/call_registry.hpp"

namespace korv::plot {
namespace {

// Reads a loosely typed request into a record of optional fields, then rewrites it as the JSON
// payload of another registered call. read_in parses the text and hands each value to read_field,
// whose readers throw ReadError on a wrong type or range; the result is then a record with nothing
// set, not a failure. plot_chart picks the target, fills the payload with defaults for absent
// fields, and passes `out` to that call's handler, which writes the page.
struct In {
  std::optional<std::vector<double>> x, y;
  std::optional<std::string> kind, title;
  std::optional<std::uint32_t> color_hex;
  std::optional<std::int32_t> width, height;
  std::optional<std::string> x_label, y_label;
  std::optional<bool> gridlines;
  std::optional<std::vector<std::uint32_t>> palette;
  std::optional<std::string> background;
  std::optional<bool> show_points;
};

// The order is a contract: an index here is both the case number in read_field and the position in
// the array form of the request. A new field needs its case there and a larger `seen` in read_in.
constexpr std::array<std::string_view, 13> kFields{"x",       "y",       "kind",      "title",   "color_hex",
                                                   "width",   "height",  "x_label",   "y_label", "gridlines",
                                                   "palette", "background", "show_points"};

// Carries no detail because read_in catches it and answers an empty record.
struct ReadError {};

std::vector<double> floats(const json::Value& v) {
  if (!v.is_array()) throw ReadError{};
  std::vector<double> out;
  out.reserve(v.items().size());
  // null is a missing number, which the chart builder leaves out.
  for (const auto& e : v.items()) {
    if (e.is_null()) {
      // NaN holds the place, so later x and y entries stay paired by index: [1, null, 3] keeps 3
      // at index 2.
      out.push_back(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    if (!e.is_number()) throw ReadError{};
    out.push_back(e.number());
  }
  return out;
}

std::uint32_t u32(const json::Value& v) {
  // A negative number is refused, not wrapped, and so is one above 4294967295.
  if (v.kind() != json::Kind::U64 || v.as_u64() > 0xFFFFFFFFull) throw ReadError{};
  return std::uint32_t(v.as_u64());
}

std::int32_t i32(const json::Value& v) {
  // Non-negative numbers pass here up to 2147483647, negative ones on the next branch down to
  // -2147483648; 3000000000 matches neither and throws.
  if (v.kind() == json::Kind::U64 && v.as_u64() <= std::uint64_t(std::numeric_limits<std::int32_t>::max()))
    return std::int32_t(v.as_u64());
  if (v.kind() == json::Kind::I64 && v.as_i64() >= std::numeric_limits<std::int32_t>::min()) return std::int32_t(v.as_i64());
  throw ReadError{};
}

std::string str(const json::Value& v) {
  if (!v.is_string()) throw ReadError{};
  return v.str();
}

bool flag(const json::Value& v) {
  if (!v.is_bool()) throw ReadError{};
  return v.as_bool();
}

void read_field(In& r, std::size_t i, const json::Value& v) {
  // An explicit null acts like a missing key, so the default applies later.
  if (v.is_null()) return;
  switch (i) {
    case 0: r.x = floats(v); break;
    case 1: r.y = floats(v); break;
    case 2: r.kind = str(v); break;
    case 3: r.title = str(v); break;
    case 4: r.color_hex = u32(v); break;
    case 5: r.width = i32(v); break;
    case 6: r.height = i32(v); break;
    case 7: r.x_label = str(v); break;
    case 8: r.y_label = str(v); break;
    case 9: r.gridlines = flag(v); break;
    case 10: {
      if (!v.is_array()) throw ReadError{};
      std::vector<std::uint32_t> p;
      p.reserve(v.items().size());
      for (const auto& e : v.items()) p.push_back(u32(e));
      r.palette = std::move(p);
      break;
    }
    case 11: r.background = str(v); break;
    case 12: r.show_points = flag(v); break;
  }
}

// Any error leaves the whole record absent.
In read_in(std::string_view json_in) {
  json::Value v;
  if (!json::try_parse(sanitize_json_numbers_keeping_missing(json_in), v)) return {};
  In r;
  try {
    if (v.is_object()) {
      std::array<bool, 13> seen{};
      for (const auto& m : v.members()) {
        std::size_t i = 0;
        while (i < kFields.size() && kFields[i] != m.key) ++i;
        if (i == kFields.size()) continue;
        // A repeated known key rejects the whole request, even if its first value was null;
        // unknown keys are skipped above and may repeat.
        if (seen[i]) throw ReadError{};
        seen[i] = true;
        read_field(r, i, m.value);
      }
    } else if (v.is_array() && v.items().size() == kFields.size()) {
      // The array form needs exactly 13 entries, with null for those left out.
      for (std::size_t i = 0; i < kFields.size(); ++i) read_field(r, i, v.items()[i]);
    } else {
      return {};
    }
  } catch (const ReadError&) {
    // A fresh record, so fields read before the error are dropped too.
    return {};
  }
  return r;
}

json::Value numbers(const std::vector<double>& v) {
  json::Value a = json::Value::array();
  a.items().reserve(v.size());
  for (double d : v) a.push(json::Value(d));
  return a;
}

// Writes the keys both targets share. An absent palette or background is sent as null, while an
// empty palette list stays an empty list.
void common(json::Value& p, const In& r) {
  p.set("color_hex", json::Value(std::uint64_t(r.color_hex.value_or(0x636EFAu))));
  p.set("width", json::Value(std::int64_t(r.width.value_or(900))));
  p.set("height", json::Value(std::int64_t(r.height.value_or(480))));
  p.set("x_label", json::Value(r.x_label.value_or("")));
  p.set("y_label", json::Value(r.y_label.value_or("")));
  p.set("gridlines", json::Value(r.gridlines.value_or(false)));
  if (r.palette) {
    json::Value a = json::Value::array();
    for (std::uint32_t c : *r.palette) a.push(json::Value(std::uint64_t(c)));
    p.set("palette", std::move(a));
  } else {
    p.set("palette", json::Value());
  }
  p.set("background", r.background ? json::Value(*r.background) : json::Value());
}

// An x value as its label: its shortest digits; never hundreds of digits
// that a tick cuts: from 1e16 the compact label's leading digits and
// exponent ("5.67e307"), below 1e-15 the value form's ("1e-300").
std::string x_text(double v) {
  const double a = std::fabs(v);
  // The a > 0 test keeps zero on this path, so it prints as plain digits and not in the
  // tiny-number form.
  if (a < 1e16 && !(a < 1e-15 && a > 0)) return text::shortest(v);
  if (a < 1e16) return text::value_text(v);
  char buf[text::kValueMax];
  // The writer returns the end of its text, which gives the length without a terminator.
  return std::string(buf, static_cast<std::size_t>(text::write_compact_label(buf, v) - buf));
}

void plot_chart(std::string_view json_in, std::string& out) {
  const In r = read_in(json_in);
  const std::vector<double> x = r.x.value_or(std::vector<double>{});
  json::Value p = json::Value::object();
  p.set("title", json::Value(r.title.value_or("")));
  const char* target = "build_line_chart";
  // Scatter needs y and exactly this kind; everything else, including scatter without y, becomes a
  // line chart.
  if (r.y && r.kind && *r.kind == "scatter") {
    target = "build_scatter_chart";
    p.set("x", numbers(x));
    p.set("y", numbers(*r.y));
    common(p, r);
  } else {
    // A point whose x is missing is missing: no label text, no value.
    std::vector<double> values = r.y ? *r.y : x;
    json::Value labels = json::Value::array();
    labels.items().reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      const bool gone = r.y && !std::isfinite(x[i]);
      // y may be shorter than x, hence the bounds check. With x = [1, null, 3] and y = [4, 5, 6]
      // the labels are "1", "", "3" and the values 4, NaN, 6.
      if (gone && i < values.size()) values[i] = std::numeric_limits<double>::quiet_NaN();
      // Without y the x numbers are the values and the labels count from 0: x = [5, 7] gives "0"
      // and "1".
      labels.push(json::Value(gone ? std::string() : r.y ? x_text(x[i]) : std::to_string(i)));
    }
    p.set("labels", std::move(labels));
    p.set("values", numbers(values));
    common(p, r);
    p.set("show_points", json::Value(r.show_points.value_or(true)));
  }
  std::string payload;
  json::write(p, payload);
  // The target is looked up by name at run time; if it is not registered, `out` stays as it was.
  if (const CallEntry* e = find_call(target)) e->handler(payload, out);
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(plot_chart, ::korv::plot::plot_chart)

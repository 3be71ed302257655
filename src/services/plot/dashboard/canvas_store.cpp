// The canvas state document: writer and reader.
#include <algorithm>
#include <cmath>

#include "platform/fs.hpp"
#include "services/plot/dashboard/pretty.hpp"
#include "services/plot/dashboard/canvas.hpp"

namespace korv::canvas {

namespace {

// Map members in key order, so that equal canvases write equal documents.
template <class M>
std::vector<const typename M::value_type*> sorted(const M& m) {
  // The result holds pointers into m itself, so it is usable only while the map lives and stays
  // unmodified.
  std::vector<const typename M::value_type*> out;
  out.reserve(m.size());
  for (const auto& kv : m) out.push_back(&kv);
  std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return out;
}

// JSON has no notation for NaN or infinity, so such a value stops the write. The message names the
// culprit, for example "pin 'a' x is not a finite number".
void check(double v, const std::string& what) {
  if (!std::isfinite(v)) throw NonFinite(what + " is not a finite number");
}

}  // namespace

// Members go out in the order of kKeys. The three lists keep their stored order because order
// carries meaning there, while the maps pass through sorted. When check throws part way, the
// half-built text is a local and goes away with the exception.
std::string write_canvas_state(const Canvas& c) {
  std::string out;
  // The estimate only saves reallocations, since the string still grows when it is short. One
  // chart with 10000 bytes of html and two other elements give 256 + 10600 + 1200 = 12056.
  std::size_t guess = 256;
  for (const El& e : c.elements)
    guess += std::holds_alternative<el::Chart>(e) ? std::get<el::Chart>(e).html.size() + 600 : 600;
  out.reserve(guess);
  Pretty w(out);
  w.begin_object();
  w.key("version"), w.uint(1);
  w.key("width"), w.uint(c.width);
  w.key("height"), w.uint(c.height);
  w.key("background"), w.str(c.background);
  w.key("elements");
  w.begin_array();
  for (std::size_t i = 0; i < c.elements.size(); ++i) w.element(c.elements[i], i);
  w.end_array();
  w.key("pins");
  w.begin_object();
  for (const auto* kv : sorted(c.pins)) {
    const auto& [k, p] = *kv;
    check(p.x, "pin '" + k + "' x");
    check(p.y, "pin '" + k + "' y");
    w.key(k);
    w.begin_array();
    w.num(p.x), w.num(p.y);
    w.end_array();
  }
  w.end_object();
  w.key("names");
  w.begin_object();
  for (const auto* kv : sorted(c.names)) w.key(kv->first), w.uint(kv->second);
  w.end_object();
  w.key("groups");
  w.begin_object();
  for (const auto* kv : sorted(c.groups)) {
    const auto& [k, m] = *kv;
    w.key(k);
    w.begin_array();
    for (const std::string& s : m) w.str(s);
    w.end_array();
  }
  w.end_object();
  w.key("custom_css");
  w.begin_array();
  // Each entry becomes a two-element array, which keeps the iteration order of custom_css in the
  // document, as an object sorted by name would not.
  for (const auto& [n, css] : c.custom_css) {
    w.begin_array();
    w.str(n), w.str(css);
    w.end_array();
  }
  w.end_array();
  w.key("custom_js");
  w.begin_array();
  for (const std::string& s : c.custom_js) w.str(s);
  w.end_array();
  w.key("slots");
  w.begin_object();
  for (const auto* kv : sorted(c.slots)) {
    const auto& [k, r] = *kv;
    static constexpr const char* kF[] = {"x", "y", "w", "h"};
    // The order here must match kF, for the error text, and the Rect4 built in read_value, for the
    // way back.
    const double v[4] = {r.x, r.y, r.w, r.h};
    for (int i = 0; i < 4; ++i) check(v[i], "slot '" + k + "' " + kF[i]);
    w.key(k);
    w.begin_array();
    for (double d : v) w.num(d);
    w.end_array();
  }
  w.end_object();
  w.end_object();
  return out;
}

namespace {

// A key's index does triple duty: it is the case in read_value, the bit in seen and the position
// in the array form. Reordering the list therefore changes which documents can be read. Only the
// last one, index 10, may be absent.
constexpr std::string_view kKeys[] = {"version", "width",      "height",    "background", "elements", "pins",
                                      "names",   "groups",     "custom_css", "custom_js", "slots"};

// Reads an object whose values are arrays of n numbers. The buffer v has room for four, so n must
// not exceed 4. The pointer given to store is valid only during that call, and store decides what
// a repeated key does.
void read_point_map(json::Cursor& c, std::size_t n, const auto& store) {
  if (!c.begin_object()) c.invalid_here("a map");
  bool first = true;
  std::string scratch;
  const std::string expected = "a tuple of size " + std::to_string(n);
  while (c.next_member(first)) {
    std::string key(c.read_key(scratch));
    double v[4] = {};
    if (!c.begin_array()) c.invalid_here(expected);
    bool f = true;
    for (std::size_t i = 0; i < n; ++i) {
      // An array that ends early is reported with the count reached: three numbers where n is 4
      // fail with length 3.
      if (!c.next_element(f)) c.fail(json::invalid_length(i, expected).message());
      if (!c.read_number(v[i])) c.invalid_here("f64");
    }
    c.end_tuple();
    store(std::move(key), v);
  }
  c.end_object();
}

// The cursor must stand at the value that belongs to kKeys[k]; both document forms come through
// here.
void read_value(json::Cursor& c, std::size_t k, Canvas& cv) {
  switch (k) {
    // The version has to be a valid U32 but its value is dropped, so 1 and 7 read alike.
    case 0: (void)c.read_as<json::U32>(); break;
    case 1: cv.width = c.read_as<json::U32>(); break;
    case 2: cv.height = c.read_as<json::U32>(); break;
    case 3: c.read_string(cv.background); break;
    case 4: cv.elements = read_element_list(c); break;
    case 5:
      // Clearing first means that only the document's pins remain. A pin key that occurs twice
      // keeps its later value.
      cv.pins.clear();
      read_point_map(c, 2, [&](std::string key, const double* v) { cv.pins.insert_or_assign(std::move(key), Point{v[0], v[1]}); });
      break;
    case 6: cv.names = read_canvas_names(c); break;
    case 7: {
      cv.groups.clear();
      if (!c.begin_object()) c.invalid_here("a map");
      bool first = true;
      std::string scratch;
      while (c.next_member(first)) {
        std::string key(c.read_key(scratch));
        std::vector<std::string> members;
        if (!c.begin_array()) c.invalid_here("a sequence");
        bool f = true;
        if (!c.read_string_run(members, f, c.offset())) c.invalid_here("a string");
        cv.groups.insert_or_assign(std::move(key), std::move(members));
      }
      c.end_object();
      break;
    }
    case 8: cv.custom_css = read_canvas_custom_css(c); break;
    case 9: {
      cv.custom_js.clear();
      if (!c.begin_array()) c.invalid_here("a sequence");
      bool f = true;
      if (!c.read_string_run(cv.custom_js, f, c.offset())) c.invalid_here("a string");
      break;
    }
    case 10:
      cv.slots.clear();
      read_point_map(c, 4, [&](std::string key, const double* v) {
        cv.slots.insert_or_assign(std::move(key), Rect4{v[0], v[1], v[2], v[3]});
      });
      break;
  }
}

}  // namespace

// Accepts an object with members in any order, or an array with the values in kKeys order.
Canvas parse_canvas_state(std::string_view text) {
  Canvas cv;
  json::Cursor c(text);
  c.skip_ws();
  if (c.at_end()) c.fail("EOF while parsing a value");
  if (c.peek() == '{') {
    c.begin_object();
    bool first = true;
    std::string scratch;
    unsigned seen = 0;
    while (c.next_member(first)) {
      std::string key(c.read_key(scratch));
      std::size_t k = 0;
      while (k < std::size(kKeys) && kKeys[k] != key) ++k;
      // Unknown members are skipped and leave no bit in seen, so they may also repeat.
      if (k == std::size(kKeys)) {
        c.skip_value();
        continue;
      }
      // A repeat is refused before its value is read. For "pins", index 5, the bit is 32.
      if (seen & (1u << k)) c.fail(json::duplicate_field(key).message());
      seen |= 1u << k;
      read_value(c, k, cv);
    }
    c.end_object();
    // Indexes 0 to 9 are required and the first one absent is named. A document without "slots" is
    // accepted and leaves cv.slots as constructed.
    for (std::size_t k = 0; k < 10; ++k)
      if (!(seen & (1u << k))) c.fail(json::missing_field(kKeys[k]).message());
  } else if (c.peek() == '[') {
    c.begin_array();
    bool first = true;
    std::size_t k = 0;
    for (; k < std::size(kKeys); ++k) {
      if (!c.next_element(first)) {
        // Ten values are enough, as "slots" may be left out here too; nine fail with length 9.
        if (k < 10) c.fail(json::invalid_length(k, "struct CanvasState with 11 elements").message());
        break;
      }
      read_value(c, k, cv);
    }
    if (k == std::size(kKeys)) c.end_tuple();
    else c.end_array();
  } else {
    c.invalid_here("struct CanvasState");
  }
  c.finish();
  // Runs last because the elements may come anywhere in the document and are complete only now.
  rebuild_chart_table(cv);
  return cv;
}

std::string canvas_dir() { return fs::join(fs::home_base(), {".korvanth", "canvas"}); }

}  // namespace korv::canvas

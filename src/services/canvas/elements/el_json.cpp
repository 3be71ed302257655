// Element JSON: writer in the state layout, strict readers.
#include "services/canvas/elements/el_json.hpp"

#include <cmath>

namespace korv::canvas {

// ------------------------------------------------------------------ writer

void Pretty::item() {
  // A value right after its key stays on the key's line, so the flag is used up here and no comma
  // or line break is written.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value gets no separator, so the text starts directly with its bracket.
  if (depth_ == 0) return;
  // One flag serves all depths: only the innermost open container can still be empty, since
  // opening a child already counted as an item of its parent.
  if (empty_) empty_ = false;
  else out_ += ',';
  out_ += '\n';
  out_.append(std::size_t(depth_) * 2, ' ');
}

// item() must run before the depth grows, so that the bracket is placed as an item of the parent
// and not indented as its own content.
void Pretty::open(char c) {
  item();
  out_ += c;
  ++depth_;
  empty_ = true;
}

// Needs a matching open() before it. An empty container gets no line break and closes as [] or {}.
void Pretty::close(char c) {
  --depth_;
  if (!empty_) {
    out_ += '\n';
    out_.append(std::size_t(depth_) * 2, ' ');
  }
  // The parent now holds at least the container just closed, so its next item must begin with a
  // comma.
  empty_ = false;
  out_ += c;
}

// Each key must be followed by exactly one value or container, which clears after_key_.
void Pretty::key(std::string_view k) {
  item();
  json::write_string(out_, k);
  out_ += ": ";
  after_key_ = true;
}

void Pretty::str(std::string_view s) {
  item();
  json::write_string(out_, s);
}

void Pretty::num(double v) {
  item();
  json::write_f64(out_, v, json::FloatForm::SignedExp);
}

void Pretty::uint(std::uint64_t v) {
  item();
  out_ += std::to_string(v);
}

namespace {

[[noreturn]] void non_finite(std::size_t index, const char* variant, const char* field) {
  throw NonFinite("element " + std::to_string(index) + " (" + variant + ") field `" + field +
                  "` is not a finite number");
}

// The visitor given to `fields` when writing; overload resolution on the member's type picks the
// JSON form.
struct FieldWriter {
  Pretty& w;
  std::size_t index;
  const char* variant;
  void operator()(const char* k, const std::string& s) const {
    w.key(k);
    w.str(s);
  }
  void operator()(const char* k, double v) const {
    // Checked before the key goes out, but fields written earlier stay in the output, so after a
    // throw the caller should discard the text.
    if (!std::isfinite(v)) non_finite(index, variant, k);
    w.key(k);
    w.num(v);
  }
  void operator()(const char* k, std::uint64_t v) const {
    w.key(k);
    w.uint(v);
  }
  void operator()(const char* k, Layer l) const {
    w.key(k);
    w.str(l == Layer::Bg ? "Bg" : "Fg");
  }
  void operator()(const char* k, const Pts& pts) const {
    w.key(k);
    w.begin_array();
    for (const Pt& p : pts) {
      // The error names the list's key, not the position of the offending point within it.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) non_finite(index, variant, k);
      w.begin_array();
      w.num(p.x);
      w.num(p.y);
      w.end_array();
    }
    w.end_array();
  }
};

}  // namespace

// Writes two nested objects, the outer one holding the tag as its single key. `index` serves only
// the error text.
void write_element_json(const El& e, std::size_t index, Pretty& w) {
  std::visit(
      [&](const auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        w.begin_object();
        w.key(T::tag);
        w.begin_object();
        T::fields(v, FieldWriter{w, index, T::tag});
        w.end_object();
        w.end_object();
      },
      e);
}

// ------------------------------------------------------------------ readers

namespace {

// Must follow the order of El, because a position found here selects the reader: "Text" is 2, and
// alternative 2 is ElText.
constexpr std::string_view kVariants[] = {"Chart",   "Image",   "Text",     "Line",    "Curve",  "Connector",
                                          "Circle",  "Ring",    "Rect",     "Polygon", "RawPath", "Arrow",
                                          "Annotate", "GradDef", "Arc",     "Wedge",   "Ribbon", "RadialGradDef"};

double read_num(json::Cursor& c) {
  double d;
  if (!c.read_number(d)) c.invalid_here("f64");
  return d;
}

// The visitor given to `fields` when reading. It is offered every member in turn and reads the
// cursor only for the one whose key matches.
struct FieldReader {
  json::Cursor& c;
  std::string_view key;
  int& index;  // field position that matched, -1 until one does
  int pos = 0;
  std::string tmp;
  template <class V>
  void operator()(const char* k, V& v) {
    const int here = pos++;
    // Once a field has matched, later ones are passed over, so a single value is consumed per
    // pass.
    if (index >= 0 || key != k) return;
    index = here;
    read(v);
  }
  void read(std::string& s) { c.read_string(s); }
  void read(double& d) { d = read_num(c); }
  void read(std::uint64_t& u) { u = c.read_as<json::U64>(); }
  void read(Layer& l) {
    c.skip_ws();
    if (c.peek() != '"') c.invalid_here("enum Layer");
    c.read_string(tmp);
    // Matching is exact, so "bg" is refused with an error listing the two accepted words.
    if (tmp == "Bg") l = Layer::Bg;
    else if (tmp == "Fg") l = Layer::Fg;
    else {
      static constexpr std::string_view kLayers[] = {"Bg", "Fg"};
      json::Error e = json::unknown_variant(tmp, kLayers);
      throw c.locate(e);
    }
  }
  // Expects pairs such as [[0, 1], [2, 3]]; a pair with fewer than two numbers is reported with
  // the count it had.
  void read(Pts& pts) {
    pts.clear();
    if (!c.begin_array()) c.invalid_here("a sequence");
    bool first = true;
    while (c.next_element(first)) {
      if (!c.begin_array()) c.invalid_here("a tuple of size 2");
      bool f2 = true;
      Pt p;
      if (!c.next_element(f2)) c.fail(json::invalid_length(0, "a tuple of size 2").message());
      p.x = read_num(c);
      if (!c.next_element(f2)) c.fail(json::invalid_length(1, "a tuple of size 2").message());
      p.y = read_num(c);
      c.end_tuple();
      pts.push_back(p);
    }
    c.end_array();
  }
};

// Reads the body object of one element. Keys may come in any order, but each must appear exactly
// once.
template <class T>
El read_variant(json::Cursor& c) {
  T v{};
  static constexpr int kMaxFields = 16;
  std::string_view names[kMaxFields];
  int n = 0;
  // A dry run over the table that only gathers the key names; a key's place in `names` is its
  // field number below.
  T::fields(v, [&](const char* k, auto&) { names[n++] = k; });
  // Bit i marks field i as read. For ElChart, "x" is field 1 and sets the value 2; a second "x"
  // finds that bit set.
  std::uint32_t seen = 0;
  if (!c.begin_object()) c.invalid_here(std::string("struct variant El::") + T::tag);
  bool first = true;
  std::string scratch;
  while (c.next_member(first)) {
    std::string_view key = c.read_key(scratch);
    std::string owned(key);
    int index = -1;
    FieldReader r{c, owned, index, 0, {}};
    // Look the key up before reading so duplicates are refused first.
    for (int i = 0; i < n; ++i)
      if (names[i] == owned) index = i;
    if (index < 0) {
      json::Error e = json::unknown_field(owned, std::span<const std::string_view>(names, std::size_t(n)));
      throw c.locate(e);
    }
    if (seen & (1u << index)) {
      json::Error e = json::duplicate_field(owned);
      throw c.locate(e);
    }
    seen |= 1u << index;
    // The reader starts matching only while this is negative, so the lookup result must be cleared
    // or the value would never be read.
    index = -1;
    T::fields(v, r);
  }
  c.end_object();
  // Of several absent fields, the first in table order is the one reported.
  for (int i = 0; i < n; ++i)
    if (!(seen & (1u << i))) {
      json::Error e = json::missing_field(names[i]);
      throw c.locate(e);
    }
  return El(std::move(v));
}

using VariantReader = El (*)(json::Cursor&);
template <std::size_t... I>
constexpr std::array<VariantReader, sizeof...(I)> make_readers(std::index_sequence<I...>) {
  return {&read_variant<std::variant_alternative_t<I, El>>...};
}
// One reader per alternative of El, built from the variant itself, so this table cannot fall out
// of order with it.
constexpr auto kReaders = make_readers(std::make_index_sequence<std::variant_size_v<El>>{});

}  // namespace

// Each entry is an object with exactly one member, the tag and its body. Any error leaves by
// exception, so no partial list is returned.
std::vector<El> read_element_list(json::Cursor& c) {
  std::vector<El> out;
  if (!c.begin_array()) c.invalid_here("a sequence");
  bool first = true;
  std::string scratch;
  while (c.next_element(first)) {
    c.skip_ws();
    if (c.peek() != '{') c.invalid_here("enum El");
    c.begin_object();
    bool f = true;
    if (!c.next_member(f)) c.fail("invalid length 0, expected enum El with one member");
    std::string_view tag = c.read_key(scratch);
    std::size_t vi;
    try {
      vi = json::variant_index(tag, kVariants);
    } catch (json::Error& e) {
      throw c.locate(e);
    }
    out.push_back(kReaders[vi](c));
    // Asking for another member after the body both detects a second tag and refuses it.
    if (c.next_member(f)) c.fail("invalid length 2, expected enum El with one member");
    c.end_object();
  }
  c.end_array();
  return out;
}

// A repeated name is not an error here: the last value wins.
std::unordered_map<std::string, std::uint64_t> read_canvas_names(json::Cursor& c) {
  std::unordered_map<std::string, std::uint64_t> out;
  if (!c.begin_object()) c.invalid_here("a map");
  bool first = true;
  std::string scratch;
  while (c.next_member(first)) {
    std::string key(c.read_key(scratch));
    out.insert_or_assign(std::move(key), c.read_as<json::Usize>());
  }
  c.end_object();
  return out;
}

// Returns a vector of pairs, so document order and repeated first strings are kept.
std::vector<std::pair<std::string, std::string>> read_canvas_custom_css(json::Cursor& c) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!c.begin_array()) c.invalid_here("a sequence");
  bool first = true;
  while (c.next_element(first)) {
    if (!c.begin_array()) c.invalid_here("a tuple of size 2");
    bool f2 = true;
    std::pair<std::string, std::string> p;
    if (!c.next_element(f2)) c.fail(json::invalid_length(0, "a tuple of size 2").message());
    c.read_string(p.first);
    if (!c.next_element(f2)) c.fail(json::invalid_length(1, "a tuple of size 2").message());
    c.read_string(p.second);
    c.end_tuple();
    out.push_back(std::move(p));
  }
  c.end_array();
  return out;
}

std::unordered_map<std::string, CanvasIndexEntry> read_canvas_index_entry(json::Cursor& c) {
  std::unordered_map<std::string, CanvasIndexEntry> out;
  if (!c.begin_object()) c.invalid_here("a map");
  bool first = true;
  std::string scratch;
  while (c.next_member(first)) {
    std::string name(c.read_key(scratch));
    CanvasIndexEntry e;
    c.skip_ws();
    // An entry may be an array in fixed order, ["a", 5], or an object with the keys "path" and
    // "updated_at" in either order.
    if (c.peek() == '[') {
      c.begin_array();
      bool f = true;
      if (!c.next_element(f)) c.fail(json::invalid_length(0, "struct CanvasIndexEntry with 2 elements").message());
      c.read_string(e.path);
      if (!c.next_element(f)) c.fail(json::invalid_length(1, "struct CanvasIndexEntry with 2 elements").message());
      e.updated_at = c.read_as<json::U64>();
      c.end_tuple();
    } else {
      if (!c.begin_object()) c.invalid_here("struct CanvasIndexEntry");
      bool f = true, has_path = false, has_time = false;
      std::string ks;
      while (c.next_member(f)) {
        std::string key(c.read_key(ks));
        if (key == "path") {
          if (has_path) c.fail(json::duplicate_field("path").message());
          has_path = true;
          c.read_string(e.path);
        } else if (key == "updated_at") {
          if (has_time) c.fail(json::duplicate_field("updated_at").message());
          has_time = true;
          e.updated_at = c.read_as<json::U64>();
        } else {
          // Unknown keys are skipped here, unlike in elements, where they are errors.
          c.skip_value();
        }
      }
      c.end_object();
      // The array form needs no such check, as a short array has already failed above.
      if (!has_path) c.fail(json::missing_field("path").message());
      if (!has_time) c.fail(json::missing_field("updated_at").message());
    }
    out.insert_or_assign(std::move(name), std::move(e));
  }
  c.end_object();
  return out;
}

}  // namespace korv::canvas

// The options record reader: one switch over the field table, one small
// reader per value kind.
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/annotate/annotation_reader.hpp"
#include "services/plot/chart_input/parse/array_source.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/chart_input/parse/record_builders.hpp"

namespace korv::plot {
namespace detail {
namespace {

constexpr std::string_view SEQUENCE = "a sequence";

// ---- element readers of the special list kinds

// `images`: null elements are kept as absent.
struct ImageElem {
  using type = std::optional<std::string>;
  static type read(json::Value& v) {
    if (v.is_null()) return std::nullopt;
    return take_text(v);
  }
};
// `descriptions`: a group of entries of texts; no level takes null.
struct DescriptionGroupElem {
  using type = std::vector<std::vector<std::string>>;
  static type read(json::Value& v) {
    if (!v.is_array()) throw json::invalid_type(v, SEQUENCE);
    type group;
    group.reserve(v.items().size());
    for (json::Value& entry : v.items()) {
      if (!entry.is_array()) throw json::invalid_type(entry, SEQUENCE);
      std::vector<std::string> texts;
      texts.reserve(entry.items().size());
      for (json::Value& t : entry.items()) texts.push_back(take_text(t));
      group.push_back(std::move(texts));
    }
    return group;
  }
};
struct AnnotationElem {
  using type = Annotation;
  static type read(json::Value& v) { return read_annotation(v); }
};

// `priority` from an array: non-negative integers are kept, everything else
// passed over.
template <class Src>
void read_priority_list(Src& src, std::optional<std::vector<std::uint64_t>>& out) {
  std::vector<std::uint64_t> list;
  list.reserve(src.size_hint());
  for_each_element(src, [&](json::Value& e) {
    if (e.kind() == json::Kind::U64) list.push_back(e.as_u64());
  });
  out = std::move(list);
}

// ---- priority from a string

// Length of the White_Space code point at p (ASCII or UTF-8), else 0.
std::size_t white_space_len(const unsigned char* p, const unsigned char* end) noexcept {
  const unsigned char c = p[0];
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  if (c < 0x80) return 0;
  const std::size_t left = static_cast<std::size_t>(end - p);
  if (c == 0xc2 && left >= 2 && (p[1] == 0x85 || p[1] == 0xa0)) return 2;
  if (left < 3) return 0;
  if (c == 0xe1 && p[1] == 0x9a && p[2] == 0x80) return 3;  // U+1680
  if (c == 0xe2 && p[1] == 0x80 && ((p[2] >= 0x80 && p[2] <= 0x8a) || p[2] == 0xa8 || p[2] == 0xa9 || p[2] == 0xaf))
    return 3;                                                 // U+2000..200A, 2028, 2029, 202F
  if (c == 0xe2 && p[1] == 0x81 && p[2] == 0x9f) return 3;  // U+205F
  if (c == 0xe3 && p[1] == 0x80 && p[2] == 0x80) return 3;  // U+3000
  return 0;
}

// "+"? digits, at most the u64 maximum.
bool parse_priority_piece(std::string_view s, std::uint64_t& out) noexcept {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    const std::uint64_t d = static_cast<std::uint64_t>(ch - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

std::vector<std::uint64_t> priority_from_text(std::string_view s) {
  std::vector<std::uint64_t> list;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  const auto* piece = p;
  auto flush = [&](const unsigned char* stop) {
    std::uint64_t v;
    if (parse_priority_piece(std::string_view(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(stop - piece)), v))
      list.push_back(v);
  };
  while (p < end) {
    std::size_t sep = (*p == ',') ? 1 : white_space_len(p, end);
    if (sep) {
      flush(p);
      p += sep;
      piece = p;
    } else {
      ++p;
    }
  }
  flush(end);
  return list;
}

void read_priority(json::Value& v, std::optional<std::vector<std::uint64_t>>& out) {
  switch (v.kind()) {
    case json::Kind::String: out = priority_from_text(v.str()); break;
    case json::Kind::Array: {
      ValueElems src(v.items());
      read_priority_list(src, out);
      break;
    }
    case json::Kind::U64: out = std::vector<std::uint64_t>{v.as_u64()}; break;
    default: break;  // negative, fractional, boolean, object: absent
  }
}

// ---- fill_opacity: any value; fractions up to 1 are percentages

void read_fill_opacity(const json::Value& v, std::optional<std::int32_t>& out) {
  constexpr std::uint64_t I64_MAX = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  auto from_float = [](double x) {
    if (x > 0.0 && x <= 1.0) x *= 100.0;
    return text::to_px(x);  // clamps to i32, drops the fraction
  };
  switch (v.kind()) {
    case json::Kind::I64:
      out = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.as_i64())));
      break;
    case json::Kind::U64:
      if (v.as_u64() <= I64_MAX)
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.as_u64()));
      else
        out = from_float(static_cast<double>(v.as_u64()));
      break;
    case json::Kind::F64: out = from_float(v.as_f64()); break;
    default: break;  // booleans, texts, arrays, objects: absent
  }
}

// The number lists of the options that run item by item beside the data: a
// missing number there is missing, as in the data lists, and each family
// reads it as that item's default (or leaves the item undrawn where the list
// is its data), never as 0.
constexpr bool holds_item_numbers(ChartOptionId id) noexcept {
  switch (id) {
    case ChartOptionId::edges_w:
    case ChartOptionId::targets:
    case ChartOptionId::max_vals:
    case ChartOptionId::ranges:
    case ChartOptionId::comparisons:
    case ChartOptionId::color_values:
    case ChartOptionId::history:
    case ChartOptionId::widths:
    case ChartOptionId::pull:
    case ChartOptionId::secondary_values:
    case ChartOptionId::points_x:
    case ChartOptionId::points_y: return true;
    default: return false;
  }
}

// The index lists that run item by item (an edge's ends, an item's
// category): a missing index reads as -1, an index of no item, so the edge is
// not drawn and the item takes the default category.
constexpr bool holds_item_indices(ChartOptionId id) noexcept {
  return id == ChartOptionId::edges_i || id == ChartOptionId::edges_j || id == ChartOptionId::category_indices;
}
constexpr std::int32_t MISSING_INDEX = INDEX_MISSING;
struct MissingIndexElem {
  using type = std::int32_t;
  static type read(json::Value& v) { return v.is_null() ? MISSING_INDEX : json::I32::read(v); }
};
// A missing palette colour: that series' default colour (resolve_palette).
struct MissingColourElem {
  using type = std::uint32_t;
  static type read(json::Value& v) { return v.is_null() ? PALETTE_MISSING : json::U32::read(v); }
};

// ---- dispatch by kind

#define KORV_OPT_VALUE_I32(key) out_.key = json::I32::read(v)
#define KORV_OPT_VALUE_U32(key) out_.key = json::U32::read(v)
#define KORV_OPT_VALUE_U64(key) out_.key = json::Usize::read(v)
#define KORV_OPT_VALUE_U8(key) out_.key = json::U8::read(v)
#define KORV_OPT_VALUE_F64(key) out_.key = json::F64::read(v)
#define KORV_OPT_VALUE_BOOL(key) out_.key = json::Bool::read(v)
#define KORV_OPT_VALUE_TEXT(key) out_.key = take_text(v)
#define KORV_OPT_VALUE_F64_LIST(key)                                 \
  if (holds_item_numbers(ChartOptionId::key))                        \
    read_list_value<MissingNumElem>(v, out_.key);                    \
  else                                                               \
    read_list_value<KindElem<json::F64>>(v, out_.key)
#define KORV_OPT_VALUE_TEXT_LIST(key) read_list_value<TextElem>(v, out_.key)
#define KORV_OPT_VALUE_I32_LIST(key)                                 \
  if (holds_item_indices(ChartOptionId::key))                        \
    read_list_value<MissingIndexElem>(v, out_.key);                  \
  else                                                               \
    read_list_value<KindElem<json::I32>>(v, out_.key)
#define KORV_OPT_VALUE_U32_LIST(key) read_list_value<MissingColourElem>(v, out_.key)
#define KORV_OPT_VALUE_U64_LIST(key) read_list_value<KindElem<json::Usize>>(v, out_.key)
#define KORV_OPT_VALUE_IMAGES(key) read_list_value<ImageElem>(v, out_.key)
#define KORV_OPT_VALUE_DESCRIPTIONS(key) read_list_value<DescriptionGroupElem>(v, out_.key)
#define KORV_OPT_VALUE_ANNOTATIONS(key) out_.key = read_annotations(v)
#define KORV_OPT_VALUE_FILL_OPACITY(key) read_fill_opacity(v, out_.key)
#define KORV_OPT_VALUE_PRIORITY(key) read_priority(v, out_.key)

// Kinds whose arrays are read element by element from the cursor.
#define KORV_OPT_STREAM_F64_LIST(key) read_f64_list(src, out_.key, id)
#define KORV_OPT_STREAM_TEXT_LIST(key) read_list<TextElem>(src, out_.key)
#define KORV_OPT_STREAM_I32_LIST(key) read_i32_list(src, out_.key, id)
#define KORV_OPT_STREAM_U32_LIST(key) read_missing_as<MissingColourElem>(src, out_.key, PALETTE_MISSING)
#define KORV_OPT_STREAM_U64_LIST(key) read_list<KindElem<json::Usize>>(src, out_.key)
#define KORV_OPT_STREAM_IMAGES(key) read_list<ImageElem>(src, out_.key)
#define KORV_OPT_STREAM_DESCRIPTIONS(key) read_list<DescriptionGroupElem>(src, out_.key)
#define KORV_OPT_STREAM_ANNOTATIONS(key) read_list<AnnotationElem>(src, out_.key)
#define KORV_OPT_STREAM_PRIORITY(key) read_priority_list(src, out_.key)
#define KORV_OPT_STREAM_I32(key) (void)0
#define KORV_OPT_STREAM_U32(key) (void)0
#define KORV_OPT_STREAM_U64(key) (void)0
#define KORV_OPT_STREAM_U8(key) (void)0
#define KORV_OPT_STREAM_F64(key) (void)0
#define KORV_OPT_STREAM_BOOL(key) (void)0
#define KORV_OPT_STREAM_TEXT(key) (void)0
#define KORV_OPT_STREAM_FILL_OPACITY(key) (void)0

constexpr bool streams(OptionKind k) noexcept {
  switch (k) {
    case OptionKind::F64_LIST:
    case OptionKind::TEXT_LIST:
    case OptionKind::I32_LIST:
    case OptionKind::U32_LIST:
    case OptionKind::U64_LIST:
    case OptionKind::IMAGES:
    case OptionKind::DESCRIPTIONS:
    case OptionKind::ANNOTATIONS:
    case OptionKind::PRIORITY: return true;
    default: return false;
  }
}

}  // namespace

void OptionsBuilder::read_f64_list(CursorElems& src, std::optional<std::vector<double>>& out, std::uint8_t id) {
  if (!holds_item_numbers(static_cast<ChartOptionId>(id))) {
    read_list<KindElem<json::F64>>(src, out);
    return;
  }
  WordTrack words(words_, next_word_);
  std::vector<double> list;
  list.reserve(src.size_hint());
  read_numbers(src, list, words);
  out = std::move(list);
}

template <class Elem>
void OptionsBuilder::read_missing_as(CursorElems& src, std::optional<std::vector<typename Elem::type>>& out,
                                     typename Elem::type missing) {
  WordTrack words(words_, next_word_);
  std::vector<typename Elem::type> list;
  list.reserve(src.size_hint());
  json::Cursor& c = src.cursor();
  while (src.advance()) {
    double word;
    if (words.ahead() && words.take(c.text(), c.offset(), word)) {
      double zero;
      c.read_number(zero);  // the pre-pass's stand-in for the word
      list.push_back(missing);
      continue;
    }
    json::Value v = c.read_value();
    try {
      list.push_back(Elem::read(v));
    } catch (json::Error&) {
      src.skip_rest();
      throw;
    }
  }
  out = std::move(list);
}

void OptionsBuilder::read_i32_list(CursorElems& src, std::optional<std::vector<std::int32_t>>& out, std::uint8_t id) {
  if (holds_item_indices(static_cast<ChartOptionId>(id))) read_missing_as<MissingIndexElem>(src, out, MISSING_INDEX);
  else read_list<KindElem<json::I32>>(src, out);
}

void OptionsBuilder::mark(std::uint8_t id) {
  if (seen_[id]) throw json::duplicate_field(CHART_OPTION_KEYS[id]);
  seen_[id] = true;
}

void OptionsBuilder::take_value(std::uint8_t id, json::Value& v) {
  mark(id);
  if (v.is_null()) return;
  switch (static_cast<ChartOptionId>(id)) {
#define KORV_OPTION(key, kind)   \
  case ChartOptionId::key:       \
    KORV_OPT_VALUE_##kind(key);  \
    break;
#include "services/plot/chart_input/parse/chart_options_fields.inc"
#undef KORV_OPTION
  }
}

void OptionsBuilder::take_from_cursor(std::uint8_t id, json::Cursor& c) {
  c.skip_ws();
  if (streams(CHART_OPTION_KINDS[id]) && c.peek() == '[') {
    mark(id);
    if (!c.begin_array()) return;  // not reached: '[' is next
    CursorElems src(c);
    switch (static_cast<ChartOptionId>(id)) {
#define KORV_OPTION(key, kind)   \
  case ChartOptionId::key:       \
    KORV_OPT_STREAM_##kind(key); \
    break;
#include "services/plot/chart_input/parse/chart_options_fields.inc"
#undef KORV_OPTION
    }
    return;
  }
  // Number words are kept for the float options and for the page's size,
  // whose line names the word the payload wrote.
  if (CHART_OPTION_KINDS[id] == OptionKind::F64 || id == static_cast<std::uint8_t>(ChartOptionId::width) ||
      id == static_cast<std::uint8_t>(ChartOptionId::height)) {
    WordTrack words(words_, next_word_);
    double word;
    if (words.ahead() && words.take(c.text(), c.offset(), word)) out_.number_words.emplace_back(id, word);
  }
  json::Value v = c.read_value();
  take_value(id, v);
}

}  // namespace detail

ChartOptions read_chart_options(PendingPairs& pairs) {
  detail::OptionsBuilder b;
  for (PendingPair& p : pairs) {
    if (p.taken) continue;
    const std::uint8_t id = chart_option_field_id(p.key);
    if (id == CHART_OPTION_NONE) continue;
    p.taken = true;
    json::Value v = std::move(p.value);
    b.take_value(id, v);
  }
  return std::move(b.record());
}

}  // namespace korv::plot

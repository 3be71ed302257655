// The data record reader: six value kinds, null as absent, one occurrence per
// field whichever of its keys is used. Inside number lists and matrix rows a
// missing number (null, or a bare NaN / Infinity / -Infinity) is kept as the
// non-finite value, so renderers can leave it out instead of drawing 0.
#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "services/plot/chart_input/parse/array_source.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/chart_input/parse/record_builders.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

// Both keys of a field give the same number, so the duplicate check that runs on numbers also
// catches a field given once under each key. A field this build does not read answers
// CHART_DATA_NONE, just as an unknown key does, so callers need no separate case for it. The table
// is built on the first call and kept.
std::uint8_t chart_data_field_id(std::string_view key) noexcept {
  // The fields this build reads; the keys of the others are ignored.
  static const std::array<bool, CHART_DATA_FIELD_COUNT> read =
      build::keys_read(CHART_DATA_KEYS, build::absent_data_keys(build::this_build()));
  // The empty test matters: without it a member whose key is "" would match the first field that
  // has no second key.
  for (std::uint8_t i = 0; i < CHART_DATA_FIELD_COUNT; ++i)
    if (CHART_DATA_KEYS[i] == key || (!CHART_DATA_ALT_KEYS[i].empty() && CHART_DATA_ALT_KEYS[i] == key))
      return read[i] ? i : CHART_DATA_NONE;
  return CHART_DATA_NONE;
}

namespace detail {
namespace {

constexpr std::string_view SEQUENCE = "a sequence";

using IntElem = KindElem<json::I64>;

using NumElem = MissingNumElem;

}  // namespace

// Numbers go straight to their doubles; only while a replaced word may lie
// ahead is each element's place looked at.
void read_numbers(CursorElems& src, std::vector<double>& list, WordTrack& words) {
  json::Cursor& c = src.cursor();
  // Each pass ends the array, adds one element, or has a run stop at something that is not a plain
  // number. For [1, null, 3] the run adds 1 and stops, null is read below as a missing number, and
  // the next run adds 3 and consumes the bracket.
  for (;;) {
    if (!words.ahead()) {
      if (c.read_number_run(list, src.first(), src.open())) return;
    } else {
      if (!src.advance()) return;
      double d;
      if (words.take(c.text(), c.offset(), d)) {
        double zero;
        c.read_number(zero);
        list.push_back(d);
        continue;
      }
      if (c.read_number(d)) {
        list.push_back(d);
        continue;
      }
    }
    json::Value v = c.read_value();
    try {
      list.push_back(NumElem::read(v));
    } catch (json::Error&) {
      // The caller may keep a data error and go on with the next member, so the cursor must stand
      // behind this array first.
      src.skip_rest();
      throw;
    }
  }
}

namespace {

void read_number_list(json::Cursor& c, std::optional<std::vector<double>>& out, WordTrack& words) {
  CursorElems src(c);
  std::vector<double> list;
  read_numbers(src, list, words);
  out = std::move(list);
}

void read_number_matrix(json::Cursor& c, std::optional<std::vector<std::vector<double>>>& out, WordTrack& words) {
  CursorElems src(c);
  std::vector<std::vector<double>> rows;
  while (src.advance()) {
    // A row must be an array: null is accepted as a number inside a row but refused as a row.
    if (c.peek() != '[') {
      json::Value v = c.read_value();
      src.skip_rest();
      throw json::invalid_type(v, SEQUENCE);
    }
    c.begin_array();
    CursorElems row_src(c);
    std::vector<double>& row = rows.emplace_back();
    try {
      read_numbers(row_src, row, words);
    } catch (json::Error& e) {
      // Without a position the error is about data, and read_numbers has already consumed the row,
      // so only the outer array is left to finish. For [[1,"a"],[2]] that passes over [2] and the
      // last bracket. After a syntax error there is nothing sound to read over.
      if (!e.has_position()) src.skip_rest();
      throw;
    }
  }
  out = std::move(rows);
}

// Converts a row already read as a value, so an error here needs no skipping; the loop over the
// outer array does that.
template <class E>
struct RowElem {
  using type = std::vector<typename E::type>;
  static type read(json::Value& v) {
    if (!v.is_array()) throw json::invalid_type(v, SEQUENCE);
    type row;
    row.reserve(v.items().size());
    for (json::Value& e : v.items()) row.push_back(E::read(e));
    return row;
  }
};

template <class E>
void read_list_cursor(json::Cursor& c, std::optional<std::vector<typename E::type>>& out) {
  CursorElems src(c);
  read_list<E>(src, out);
}

// Built from the same list as the key and kind tables, so a field number can be cast to DataId and
// also index those tables.
enum class DataId : std::uint8_t {
#define KORV_DATA(key, kind, alt) key,
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
};

}  // namespace

void DataBuilder::mark(std::uint8_t id) {
  if (seen_[id]) throw json::duplicate_field(CHART_DATA_KEYS[id]);
  seen_[id] = true;
}

void DataBuilder::take_value(std::uint8_t id, json::Value& v) {
  // Marking comes before the null test, so a null counts as the field's one occurrence although
  // the field stays absent.
  mark(id);
  if (v.is_null()) return;
  switch (static_cast<DataId>(id)) {
#define KORV_DATA_READ_TEXT_LIST(key) read_list_value<TextElem>(v, out_.key)
#define KORV_DATA_READ_NUM_LIST(key) read_list_value<NumElem>(v, out_.key)
#define KORV_DATA_READ_INT_LIST(key) read_list_value<IntElem>(v, out_.key)
#define KORV_DATA_READ_NUM_MATRIX(key) read_list_value<RowElem<NumElem>>(v, out_.key)
#define KORV_DATA_READ_TEXT_MATRIX(key) read_list_value<RowElem<TextElem>>(v, out_.key)
#define KORV_DATA_READ_NUMBER(key) out_.key = json::F64::read(v)
#define KORV_DATA(key, kind, alt)   \
  case DataId::key:                 \
    KORV_DATA_READ_##kind(key);     \
    break;
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
  }
}

void DataBuilder::take_from_cursor(std::uint8_t id, json::Cursor& c) {
  c.skip_ws();
  if (CHART_DATA_KINDS[id] != DataKind::NUMBER && c.peek() == '[') {
    // A duplicate throws here with the array still unread, which is why take_member asks seen()
    // first and skips the value itself.
    mark(id);
    if (!c.begin_array()) return;  // not reached: '[' is next
    WordTrack words(words_, next_word_);
    switch (static_cast<DataId>(id)) {
#define KORV_DATA_STREAM_TEXT_LIST(key) read_list_cursor<TextElem>(c, out_.key)
#define KORV_DATA_STREAM_NUM_LIST(key) read_number_list(c, out_.key, words)
#define KORV_DATA_STREAM_INT_LIST(key) read_list_cursor<IntElem>(c, out_.key)
#define KORV_DATA_STREAM_NUM_MATRIX(key) read_number_matrix(c, out_.key, words)
#define KORV_DATA_STREAM_TEXT_MATRIX(key) read_list_cursor<RowElem<TextElem>>(c, out_.key)
// The switch has a case for every field, so this kind needs a body too; the test above keeps it
// from being reached.
#define KORV_DATA_STREAM_NUMBER(key) (void)0
#define KORV_DATA(key, kind, alt)   \
  case DataId::key:                 \
    KORV_DATA_STREAM_##kind(key);   \
    break;
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
    }
    return;
  }
  if (CHART_DATA_KINDS[id] == DataKind::NUMBER) {
    // The single value reads a bare NaN or Infinity as that non-finite
    // number: the value is missing, not 0.
    WordTrack words(words_, next_word_);
    double d;
    if (words.take(c.text(), c.offset(), d)) {
      // Marked only once a word was taken; otherwise take_value below does it, and marking twice
      // would report a false duplicate.
      mark(id);
      double zero;
      c.read_number(zero);
      switch (static_cast<DataId>(id)) {
#define KORV_DATA_WORD_NUMBER(key) out_.key = d
#define KORV_DATA_WORD_TEXT_LIST(key) (void)0
#define KORV_DATA_WORD_NUM_LIST(key) (void)0
#define KORV_DATA_WORD_INT_LIST(key) (void)0
#define KORV_DATA_WORD_NUM_MATRIX(key) (void)0
#define KORV_DATA_WORD_TEXT_MATRIX(key) (void)0
#define KORV_DATA(key, kind, alt) \
  case DataId::key:               \
    KORV_DATA_WORD_##kind(key);   \
    break;
#include "services/plot/chart_input/parse/chart_data_fields.inc"
#undef KORV_DATA
      }
      return;
    }
  }
  json::Value v = c.read_value();
  take_value(id, v);
}

}  // namespace detail

ChartData read_chart_data(PendingPairs& pairs) {
  detail::DataBuilder b;
  for (PendingPair& p : pairs) {
    if (p.taken) continue;
    const std::uint8_t id = chart_data_field_id(p.key);
    if (id == CHART_DATA_NONE) continue;
    // Set before the value is read, so the pair stays taken even if reading fails. Pairs with
    // other keys are left for the options reader.
    p.taken = true;
    json::Value v = std::move(p.value);
    b.take_value(id, v);
  }
  return std::move(b.record());
}

}  // namespace korv::plot

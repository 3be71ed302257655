// The data record reader: six value kinds, null as absent, one occurrence per
// field whichever of its keys is used.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "services/plot/chart_input/parse/array_source.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/chart_input/parse/record_builders.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::plot {

std::uint8_t chart_data_field_id(std::string_view key) noexcept {
  // The fields this build reads; the keys of the others are ignored.
  static const std::array<bool, CHART_DATA_FIELD_COUNT> read =
      build::keys_read(CHART_DATA_KEYS, build::absent_data_keys(build::this_build()));
  for (std::uint8_t i = 0; i < CHART_DATA_FIELD_COUNT; ++i)
    if (CHART_DATA_KEYS[i] == key || (!CHART_DATA_ALT_KEYS[i].empty() && CHART_DATA_ALT_KEYS[i] == key))
      return read[i] ? i : CHART_DATA_NONE;
  return CHART_DATA_NONE;
}

namespace detail {
namespace {

constexpr std::string_view SEQUENCE = "a sequence";

using NumElem = KindElem<json::F64>;
using IntElem = KindElem<json::I64>;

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

#define KORV_DATA_ELEM_TEXT_LIST TextElem
#define KORV_DATA_ELEM_NUM_LIST NumElem
#define KORV_DATA_ELEM_INT_LIST IntElem
#define KORV_DATA_ELEM_NUM_MATRIX RowElem<NumElem>
#define KORV_DATA_ELEM_TEXT_MATRIX RowElem<TextElem>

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
    mark(id);
    if (!c.begin_array()) return;  // not reached: '[' is next
    switch (static_cast<DataId>(id)) {
#define KORV_DATA_STREAM_TEXT_LIST(key) read_list_cursor<TextElem>(c, out_.key)
#define KORV_DATA_STREAM_NUM_LIST(key) read_list_cursor<NumElem>(c, out_.key)
#define KORV_DATA_STREAM_INT_LIST(key) read_list_cursor<IntElem>(c, out_.key)
#define KORV_DATA_STREAM_NUM_MATRIX(key) read_list_cursor<RowElem<NumElem>>(c, out_.key)
#define KORV_DATA_STREAM_TEXT_MATRIX(key) read_list_cursor<RowElem<TextElem>>(c, out_.key)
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
    p.taken = true;
    json::Value v = std::move(p.value);
    b.take_value(id, v);
  }
  return std::move(b.record());
}

}  // namespace korv::plot

/*
 * Turns a request's text into training and test matrices, labels and options, and appends replies
 * to a caller's string. Matrix reading tries one direct pass over the text first and falls back to
 * the parsed tree when that pass declines, so a change to row, width or key rules has to be made
 * in both readers. Label and option readers work on the request value left by that step and look
 * members up through one function. Bad options fall back to defaults, while shape errors travel as
 * text, where an empty string means no error.
 */
#include "services/ml/bindings/helpers.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"

namespace korv::ml {

namespace {
const json::Value kNull;
}

// The pointer points into the request and lasts no longer than it. A member holding null is still
// found, so callers can tell it from an absent one.
const json::Value* request_key(const json::Value& request, std::string_view key) noexcept {
  if (!request.is_object()) return nullptr;
  const json::Value* found = nullptr;
  // The scan runs to the end instead of stopping at a match: with a repeated key the last member
  // wins, as it does in the direct pass.
  for (const json::Member& m : request.members())
    if (m.key == key) found = &m.value;
  return found;
}

json::Value parse_request(std::string_view text) {
  json::Value v;
  // Returns a new value rather than v, which a failed parse may have left half filled.
  if (!json::try_parse(text, v)) return json::Value();
  return v;
}

namespace {

bool all_numbers(const json::Array& a) noexcept {
  for (const json::Value& e : a)
    if (!e.is_number()) return false;
  return true;
}

void read_matrix(const json::Value& v, KeyMatrix& m) {
  if (!v.is_array()) return;
  const json::Array& rows = v.items();
  // Every row has to be a list of numbers for the nested form. An empty outer list passes too and
  // gives 0 rows of width 0.
  bool nested = true;
  for (const json::Value& r : rows)
    if (!r.is_array() || !all_numbers(r.items())) {
      nested = false;
      break;
    }
  if (nested) {
    std::size_t total = 0;
    for (const json::Value& r : rows) total += r.items().size();
    m.values.reserve(total);
    m.rows = rows.size();
    m.width = rows.empty() ? 0 : rows[0].items().size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const json::Array& r = rows[i].items();
      // The first row sets the width and only the first row that differs is recorded.
      // [[1,2],[3],[4,5,6]] gives width 2, ragged_row 1 and ragged_len 1, with all six values
      // still appended.
      if (r.size() != m.width && m.ragged_row < 0) {
        m.ragged_row = std::int64_t(i);
        m.ragged_len = r.size();
      }
      for (const json::Value& e : r) m.values.push_back(e.number());
    }
    return;
  }
  // A plain list of numbers is one column: [1,2,3] becomes 3 rows of width 1. A mixed list such as
  // [[1],2] leaves m without rows.
  if (!all_numbers(rows)) return;
  m.rows = rows.size();
  m.width = rows.empty() ? 0 : 1;
  m.values.reserve(rows.size());
  for (const json::Value& e : rows) m.values.push_back(e.number());
}

// Row numbers count from 0: key "x", row 2, length 1 and width 3 give "x row 2 has 1 value,
// expected 3".
std::string row_error(std::string_view key, std::uint64_t row, std::uint64_t len, std::uint64_t expect) {
  std::string s(key);
  s += " row ";
  text::append_uint(s, row);
  s += " has ";
  text::append_uint(s, len);
  s += len == 1 ? " value, expected " : " values, expected ";
  text::append_uint(s, expect);
  return s;
}

}  // namespace

// The fallback is tried only when key is absent. A key that is present but unreadable still gives
// its name to the result, with no rows.
KeyMatrix ml_input_key_matrix(const json::Value& request, std::string_view key, std::string_view fallback) {
  KeyMatrix m;
  const json::Value* v = request_key(request, key);
  if (v) m.key = key;
  else if ((v = request_key(request, fallback))) m.key = fallback;
  if (v) read_matrix(*v, m);
  return m;
}

namespace {

constexpr std::string_view kMatrixKeys[4] = {"x_train", "x", "x_test", "test_x"};

// One pass over the request that reads the four matrix keys straight into
// flat lists (no tree of values for them) and every other member into the
// request value. False for any shape it does not take (a request that is no
// object, a matrix value in neither list form, a syntax error): the tree
// reader then reads the text again and decides, so both give one answer.
bool fast_input(std::string_view text, json::Value& request, KeyMatrix (&m)[4], bool (&present)[4]) {
  try {
    json::Cursor c(text);
    if (!c.begin_object()) return false;
    json::Object members;
    std::string scratch;
    bool first = true;
    while (c.next_member(first)) {
      const std::string_view key = c.read_key(scratch);
      int slot = -1;
      for (int k = 0; k < 4; ++k)
        if (key == kMatrixKeys[k]) slot = k;
      // Members outside the four matrix keys go into the request in text order, repeats included,
      // so request_key still finds the last one.
      if (slot < 0) {
        std::string name(key);
        members.push_back(json::Member{std::move(name), c.read_value()});
        continue;
      }
      KeyMatrix& km = m[slot];
      // A repeated matrix key starts again from empty; otherwise the rows of both lists would run
      // together.
      km = KeyMatrix{};
      km.key = kMatrixKeys[slot];
      present[slot] = true;
      if (!c.begin_array()) return false;
      const std::size_t open = c.offset();
      bool outer = true;
      c.skip_ws();
      if (c.peek() == '[') {
        while (c.next_element(outer)) {
          if (!c.begin_array()) return false;
          const std::size_t before = km.values.size();
          bool row_first = true;
          if (!c.read_number_run(km.values, row_first, open)) return false;
          const std::uint64_t len = km.values.size() - before;
          // Tests the row count, not the width, so an empty first row fixes the width at 0 and a
          // later row of one value counts as ragged.
          if (km.rows == 0) km.width = len;
          else if (len != km.width && km.ragged_row < 0) {
            km.ragged_row = std::int64_t(km.rows);
            km.ragged_len = len;
          }
          ++km.rows;
        }
        c.end_array();
      } else {
        if (!c.read_number_run(km.values, outer, open)) return false;
        km.rows = km.values.size();
        km.width = km.rows ? 1 : 0;
      }
    }
    c.end_object();
    c.finish();
    // The request is assigned only once the whole text has been read. On this path it lacks the
    // matrix members, so nothing downstream may look for x_train or x in it.
    request = json::Value(std::move(members));
    return true;
  } catch (const json::Error&) {
    return false;
  }
}

}  // namespace

MlInput ml_input_matrices(std::string_view text) {
  MlInput in;
  KeyMatrix m[4];
  bool present[4] = {false, false, false, false};
  KeyMatrix tr, te;
  // After a false return, m and present may be partly filled, so the other branch uses neither.
  // Presence decides, not content: an empty x_train still wins over a filled x.
  if (fast_input(text, in.request, m, present)) {
    tr = present[0] ? std::move(m[0]) : present[1] ? std::move(m[1]) : KeyMatrix{};
    te = present[2] ? std::move(m[2]) : present[3] ? std::move(m[3]) : KeyMatrix{};
  } else {
    in.request = parse_request(text);
    tr = ml_input_key_matrix(in.request, "x_train", "x");
    te = ml_input_key_matrix(in.request, "x_test", "test_x");
  }
  in.n_train = tr.rows;
  in.cols = tr.width;
  in.n_test = te.rows;
  in.train_key = tr.key;
  in.test_key = te.key;
  // One error at most is reported, training rows first. The values are handed over even then, and
  // with ragged rows, row * cols does not find a row's start, so error has to be checked before
  // indexing.
  if (tr.ragged_row >= 0) {
    in.error = row_error(tr.key, std::uint64_t(tr.ragged_row), tr.ragged_len, tr.width);
  } else if (in.n_train > 0 && te.rows > 0) {
    // Test rows are read at the training width; with no training rows the
    // width is 0 and every test row is an empty run.
    if (te.width != in.cols) in.error = row_error(te.key, 0, te.width, in.cols);
    else if (te.ragged_row >= 0) in.error = row_error(te.key, std::uint64_t(te.ragged_row), te.ragged_len, in.cols);
  }
  in.train = std::move(tr.values);
  in.test = std::move(te.values);
  return in;
}

namespace {

// Key tells two empty results apart: it is empty when neither member exists, and set when the list
// was empty or unreadable. An unreadable y_train does not fall back to y.
template <class T, class Read>
std::vector<T> read_label_list(const json::Value& request, std::string_view& key, std::string_view what, Read&& read) {
  const json::Value* v = request_key(request, "y_train");
  key = "y_train";
  if (!v) {
    v = request_key(request, "y");
    key = v ? "y" : "";
  }
  if (!v) return {};
  std::vector<T> out;
  try {
    if (!v->is_array()) throw json::invalid_type(*v, "a sequence");
    out.reserve(v->items().size());
    for (const json::Value& e : v->items()) out.push_back(read(e));
  } catch (const json::Error& e) {
    std::string line = "korvanth ml: y_train/y present but failed to parse as ";
    line += what;
    line += ": ";
    line += e.text();
    line += '\n';
    diag::write_line(line);
    // One bad element drops the whole list, since a shortened one would no longer line up with the
    // rows.
    out.clear();
  }
  return out;
}

}  // namespace

Targets ml_input_labels(const json::Value& request) {
  Targets t;
  t.values = read_label_list<double>(request, t.key, "numeric labels", [](const json::Value& e) { return json::F64::read(e); });
  return t;
}

ClassLabels ml_input_class_labels(const json::Value& request) {
  ClassLabels t;
  t.values = read_label_list<std::int32_t>(request, t.key, "integer labels",
                                           [](const json::Value& e) { return json::I32::read(e); });
  return t;
}

// An empty key is reported as y_train: count 1 against 3 rows gives "y_train has 1 value for 3
// training rows".
std::string count_mismatch(std::string_view key, std::uint64_t count, std::uint64_t rows) {
  if (count == rows) return {};
  std::string s(key.empty() ? std::string_view("y_train") : key);
  s += " has ";
  text::append_uint(s, count);
  s += count == 1 ? " value for " : " values for ";
  text::append_uint(s, rows);
  s += rows == 1 ? " training row" : " training rows";
  return s;
}

double opt_f64(const json::Value& request, std::string_view key, double def) noexcept {
  const json::Value* v = request_key(request, key);
  return v && v->is_number() ? v->number() : def;
}

// Only numbers held as U64 count; a negative or fractional one yields def, with no error.
std::uint64_t opt_count(const json::Value& request, std::string_view key, std::uint64_t def) noexcept {
  const json::Value* v = request_key(request, key);
  return v && v->kind() == json::Kind::U64 ? v->as_u64() : def;
}

bool opt_flag(const json::Value& request, std::string_view key, bool def) noexcept {
  const json::Value* v = request_key(request, key);
  return v && v->is_bool() ? v->as_bool() : def;
}

std::string opt_text(const json::Value& request, std::string_view key, std::string_view def) {
  const json::Value* v = request_key(request, key);
  return v && v->is_string() ? v->str() : std::string(def);
}

// An absent member, unknown text or a value of another type gives the default MaxFeatures. A
// number not held as U64, such as 0.5, gives fixed with 0.
MaxFeatures resolve_max_features(const json::Value& request) noexcept {
  const json::Value* v = request_key(request, "max_features");
  if (!v) return {};
  if (v->is_string()) {
    const std::string& s = v->str();
    if (s == "log2") return {MaxFeaturesKind::log2, 0};
    if (s == "all" || s == "none") return {MaxFeaturesKind::all, 0};
    return {};
  }
  if (v->kind() == json::Kind::U64) return {MaxFeaturesKind::fixed, v->as_u64()};
  if (v->is_number()) return {MaxFeaturesKind::fixed, 0};
  return {};
}

void put_f64_array(std::string& out, std::span<const double> v) {
  // Twenty characters a number is only an estimate to limit regrowth; the string still grows if
  // needed.
  out.reserve(out.size() + v.size() * 20 + 2);
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    json::write_f64(out, v[i]);
  }
  out += ']';
}

void put_scalar(std::string& out, double v) {
  // JSON has no NaN or infinity, so both are written as null.
  if (!std::isfinite(v)) out += "null";
  else text::append_shortest(out, v);
}

void put_int_array(std::string& out, std::span<const std::int32_t> v) {
  out.reserve(out.size() + v.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    text::append_int(out, v[i]);
  }
  out += ']';
}

void put_string(std::string& out, std::string_view s) { json::write_string(out, s); }

void matrix_to_rows(std::string& out, std::span<const double> flat, std::uint64_t rows, std::uint64_t cols) {
  out.reserve(out.size() + rows * (cols * 20 + 3) + 2);
  out += '[';
  for (std::uint64_t r = 0; r < rows; ++r) {
    if (r) out += ',';
    const std::uint64_t at = r * cols;
    // A row that would run past the end of flat is written as []: with 5 values and 2 columns, row
    // 2 starts at 4 and would need 6.
    put_f64_array(out, at + cols <= flat.size() ? flat.subspan(at, cols) : std::span<const double>{});
  }
  out += ']';
}

void put_error(std::string& out, std::string_view text) {
  out += "{\"error\":";
  put_string(out, text);
  out += '}';
}

// Call only from inside a catch handler: the bare throw below rethrows the current exception, and
// without one the program terminates.
void put_failure(std::string& out) noexcept {
  // The partial reply's memory goes back first, so the short reply fits.
  std::string().swap(out);
  std::string_view why = "internal fault";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    why = "not enough memory for this request";
  } catch (const std::length_error&) {
    why = "not enough memory for this request";
  } catch (const std::exception& e) {
    // The text belongs to the exception, which the caller's handler keeps alive until this
    // function returns.
    why = e.what();
  } catch (...) {
  }
  try {
    put_error(out, why);
  } catch (...) {
    // If even the short reply cannot be built, the reply is left empty rather than cut off.
    out.clear();
  }
}

std::string cap_error(std::string_view key, std::uint64_t v, std::uint64_t cap) {
  std::string s(key);
  s += ' ';
  text::append_uint(s, v);
  s += " is above the cap of ";
  text::append_uint(s, cap);
  return s;
}

// No value means the error reply is already in out, so the caller should return without writing
// more. The default is held to the cap too.
std::optional<std::uint64_t> capped_count(const json::Value& request, std::string_view key, std::uint64_t def,
                                          std::uint64_t cap, std::string& out) {
  const std::uint64_t v = opt_count(request, key, def);
  if (v <= cap) return v;
  put_error(out, cap_error(key, v, cap));
  return std::nullopt;
}

}  // namespace korv::ml

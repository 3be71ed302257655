#include "services/ml/requests/helpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/alloc/alloc.hpp"
#include "platform/diag.hpp"
#include "platform/json/number_words.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/nearest.hpp"
#include "platform/text/numtext.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "platform/alloc/shortage.hpp"
#include "services/registry/call_audit.hpp"

namespace korv::ml {

namespace {
const json::Value kNull;
}

void note_request_keys(std::string_view text, const json::Value& request) noexcept {
  audit::CallAudit* a = audit::for_payload(text);
  if (!a || a->request_read) return;
  a->request_read = true;
  if (request.is_object())
    for (const json::Member& m : request.members()) a->given.add(m.key);
}

void note_looked_up(std::string_view key) noexcept {
  // Once per key, however often an operation looks it up.
  if (audit::CallAudit* a = audit::request_audit(); a && !a->looked_up.contains(key)) a->looked_up.add(key);
}

const json::Value* request_key(const json::Value& request, std::string_view key) noexcept {
  note_looked_up(key);
  if (!request.is_object()) return nullptr;
  const json::Value* found = nullptr;
  for (const json::Member& m : request.members())
    if (m.key == key) found = &m.value;
  return found;
}

namespace {

// The word NaN, Infinity or -Infinity that a value holds, if any (the words
// as the pre-pass quotes them), searched in text order.
std::string_view word_in(const json::Value& v) {
  if (v.is_string()) {
    const std::string& w = v.str();
    return w == "NaN" || w == "Infinity" || w == "-Infinity" ? std::string_view(w) : std::string_view();
  }
  if (v.is_array())
    for (const json::Value& e : v.items())
      if (const std::string_view w = word_in(e); !w.empty()) return w;
  if (v.is_object())
    for (const json::Member& m : v.members())
      if (const std::string_view w = word_in(m.value); !w.empty()) return w;
  return {};
}

// A request that reads but for a bare NaN or Infinity, which JSON has no
// number for: the reader's "expected value at line 1 column 909" becomes
// the key that holds it.
void name_non_finite_word(std::string_view text, std::string& why) {
  std::string quoted;
  if (!json::quote_non_finite_words_if_needed(text, quoted)) return;
  json::Value v;
  if (!json::try_parse(quoted, v) || !v.is_object()) return;
  for (const json::Member& m : v.members()) {
    const std::string_view w = word_in(m.value);
    if (w.empty()) continue;
    why = "'" + m.key + "'";
    if (m.value.is_string()) {
      why += " is ";
      why += w;
      why += ", not a finite number";
    } else {
      why += " holds ";
      why += w;
      why += ": its values are finite numbers (drop or fill the missing values first)";
    }
    return;
  }
}

}  // namespace

json::Value parse_request(std::string_view text, std::string* why) {
  json::Value v;
  if (!json::try_parse(text, v, why)) {
    if (why) name_non_finite_word(text, *why);
    return json::Value();
  }
  note_request_keys(text, v);
  return v;
}

std::string unread_request_error(std::string_view why) {
  std::string s = "the request does not read: ";
  s += why;
  return s;
}

std::string named_in(std::string_view text) {
  std::string quoted;
  json::Value v;
  if (!json::try_parse(json::quote_non_finite_words_if_needed(text, quoted) ? std::string_view(quoted) : text, v))
    return {};
  const json::Value* name = v.is_object() ? v.find("name") : nullptr;
  return name && name->is_string() ? name->str() : std::string();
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
      if (r.size() != m.width && m.ragged_row < 0) {
        m.ragged_row = std::int64_t(i);
        m.ragged_len = r.size();
      }
      for (const json::Value& e : r) m.values.push_back(e.number());
    }
    return;
  }
  if (!all_numbers(rows)) return;
  m.rows = rows.size();
  m.width = rows.empty() ? 0 : 1;
  m.flat = true;
  m.values.reserve(rows.size());
  for (const json::Value& e : rows) m.values.push_back(e.number());
}

}  // namespace

std::string row_error(std::string_view key, std::uint64_t row, std::uint64_t len, std::uint64_t width) {
  std::string s(key);
  s += " row ";
  text::append_uint(s, row);
  s += " has ";
  text::append_uint(s, len);
  s += len == 1 ? " value, expected " : " values, expected ";
  text::append_uint(s, width);
  return s;
}

std::string above_count_error(std::string_view key, std::uint64_t v, std::uint64_t n, Counted of,
                              std::string_view why, bool by_default) {
  std::string e(key);
  e += ' ';
  text::append_uint(e, v);
  if (by_default) {
    e += ", the default,";
    if (audit::CallAudit* a = audit::request_audit()) a->value_missing = true;
  }
  e += " is above the ";
  text::append_uint(e, n);
  e += ' ';
  e += n == 1 ? of.one : of.many;
  e += ": ";
  e += why;
  return e;
}

std::string no_rows_error(std::string_view what, std::string_view key, std::string_view alt) {
  if (audit::CallAudit* a = audit::request_audit()) a->value_missing = true;
  std::string s = "no ";
  s += what;
  s += ": give '";
  s += key;
  s += '\'';
  if (!alt.empty()) {
    s += " (or '";
    s += alt;
    s += "')";
  }
  return s;
}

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

}  // namespace

// The matrix values go straight into flat lists (no tree of values for
// them). False for any shape this does not take (a request that is no
// object, a matrix value in neither list form, a syntax error): the tree
// reader then reads the text again and decides, so both give one answer.
bool read_matrix_request(std::string_view text, std::span<const std::string_view> keys, json::Value& request,
                         std::span<KeyMatrix> m, std::span<bool> present, bool once) {
  try {
    json::Cursor c(text);
    if (!c.begin_object()) return false;
    json::Object members;
    std::string scratch;
    // Long lists of rows are counted as they come and read together once
    // the request has been walked: the test rows share the training rows'
    // pass on the pool.
    struct Planned {
      int slot;
      json::Cursor::RowsPlan plan;
      std::vector<std::uint64_t> lens;
    };
    std::vector<Planned> planned;
    bool first = true;
    while (c.next_member(first)) {
      const std::string_view key = c.read_key(scratch);
      int slot = -1;
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (key == keys[k]) slot = int(k);
      if (slot < 0) {
        std::string name(key);
        members.push_back(json::Member{std::move(name), c.read_value()});
        continue;
      }
      KeyMatrix& km = m[slot];
      if (once && present[slot]) return false;
      // A key given twice: the last one holds.
      std::erase_if(planned, [slot](const Planned& p) { return p.slot == slot; });
      km = KeyMatrix{};
      km.key = keys[slot];
      present[slot] = true;
      if (!c.begin_array()) return false;
      const std::size_t open = c.offset();
      bool outer = true;
      c.skip_ws();
      Planned pl{slot, {}, {}};
      if (c.peek() == '[' && c.plan_number_rows(pl.plan)) {
        km.values.resize(pl.plan.values());
        pl.lens.resize(pl.plan.count());
        pl.plan.out = km.values.data();
        pl.plan.lens = pl.lens.data();
        c.pass_rows(pl.plan);
        planned.push_back(std::move(pl));
      } else if (c.peek() == '[') {
        while (c.next_element(outer)) {
          if (!c.begin_array()) return false;
          const std::size_t before = km.values.size();
          bool row_first = true;
          if (!c.read_number_run(km.values, row_first, open)) return false;
          const std::uint64_t len = km.values.size() - before;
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
        km.flat = true;
      }
    }
    c.end_object();
    c.finish();
    if (!planned.empty()) {
      std::vector<json::Cursor::RowsPlan*> plans;
      for (Planned& p : planned) plans.push_back(&p.plan);
      // Rows the pieces do not take (empty ones among them) go to the tree
      // reader with the rest of the request.
      if (!json::Cursor::read_planned(plans)) return false;
      for (const Planned& p : planned) {
        KeyMatrix& km = m[p.slot];
        km.rows = p.lens.size();
        km.width = p.lens.empty() ? 0 : p.lens[0];
        for (std::size_t r = 0; r < p.lens.size(); ++r)
          if (p.lens[r] != km.width) {
            km.ragged_row = std::int64_t(r);
            km.ragged_len = p.lens[r];
            break;
          }
      }
    }
    request = json::Value(std::move(members));
    if (audit::CallAudit* a = audit::for_payload(text); a && !a->request_read) {
      note_request_keys(text, request);
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (present[k]) a->given.add(keys[k]);
    }
    return true;
  } catch (const json::Error&) {
    return false;
  }
}

MlInput ml_input_matrices(std::string_view text) {
  MlInput in;
  KeyMatrix m[4];
  bool present[4] = {false, false, false, false};
  KeyMatrix tr, te;
  std::string unread;  // the reader's text for a request that is not JSON
  if (read_matrix_request(text, kMatrixKeys, in.request, m, present, false)) {
    tr = present[0] ? std::move(m[0]) : present[1] ? std::move(m[1]) : KeyMatrix{};
    te = present[2] ? std::move(m[2]) : present[3] ? std::move(m[3]) : KeyMatrix{};
  } else {
    in.request = parse_request(text, &unread);
    tr = ml_input_key_matrix(in.request, "x_train", "x");
    te = ml_input_key_matrix(in.request, "x_test", "test_x");
  }
  for (std::string_view k : kMatrixKeys) note_looked_up(k);
  in.n_train = tr.rows;
  in.cols = tr.width;
  in.n_test = te.rows;
  in.train_key = tr.key;
  in.test_key = te.key;
  if (tr.ragged_row >= 0) {
    in.error = row_error(tr.key, std::uint64_t(tr.ragged_row), tr.ragged_len, tr.width);
  } else if (in.n_train == 0) {
    // Every operation fits on the training rows.
    in.error = unread.empty() ? no_rows_error("training rows", "x_train", "x") : unread_request_error(unread);
  } else if (te.rows > 0) {
    // Test rows are read at the training width.
    if (te.width != in.cols) in.error = row_error(te.key, 0, te.width, in.cols);
    else if (te.ragged_row >= 0) in.error = row_error(te.key, std::uint64_t(te.ragged_row), te.ragged_len, in.cols);
  }
  in.train = std::move(tr.values);
  in.test = std::move(te.values);
  return in;
}

namespace {

// A float with no fraction stands for the whole number it equals: frames
// hold every number as a float.
bool is_whole(double d) noexcept { return std::isfinite(d) && d == std::trunc(d); }

// "<key> holds <value> at position <i>", or "<key> is <value>" for a value
// of its own (i = npos).
void append_position(std::string& s, std::string_view key, const json::Value& e, std::size_t i) {
  s += key;
  s += i == std::string::npos ? " is " : " holds ";
  if (e.kind() == json::Kind::F64) text::append_shortest(s, e.as_f64());
  else json::append_found(s, e);
  if (i == std::string::npos) return;
  s += " at position ";
  text::append_uint(s, i);
}

// Labels under y_train, else y. A list that does not read writes the line
// "korvanth ml: y_train/y present but failed to parse as <what>: <reader's
// description>" and ends the request with an error naming the key and the
// value at fault.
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
  std::string problem;
  try {
    if (!v->is_array()) {
      problem = std::string(key) + " is " + json::found(*v) + ", expected a list of numbers";
      throw json::invalid_type(*v, "a sequence");
    }
    out.reserve(v->items().size());
    for (std::size_t i = 0; i < v->items().size(); ++i) out.push_back(read(v->items()[i], key, i, problem));
  } catch (const json::Error& e) {
    std::string line = "korvanth ml: y_train/y present but failed to parse as ";
    line += what;
    line += ": ";
    line += e.text();
    line += '\n';
    diag::write_line(line);
    throw RequestError(problem);
  }
  return out;
}

}  // namespace

std::int32_t class_label(const json::Value& e, std::string_view key, std::size_t i, std::string& problem) {
  if (e.kind() == json::Kind::F64 && is_whole(e.as_f64()) && e.as_f64() >= -2147483648.0 && e.as_f64() <= 2147483647.0)
    return static_cast<std::int32_t>(e.as_f64());
  try {
    return json::I32::read(e);
  } catch (const json::Error&) {
    problem.clear();
    append_position(problem, key, e, i);
    if (!e.is_number()) problem += ", expected a whole number";
    else if (e.kind() == json::Kind::F64 && !is_whole(e.as_f64())) problem += ": class labels are whole numbers";
    else problem += ": class labels fit in 32 bits";
    throw;
  }
}

// Every number is kept for the count rule, which names the setting and
// says what it takes; other kinds fail the request as the integer kinds do.
json::Value CountValue::read(const json::Value& v) {
  if (!v.is_number()) (void)json::U64::read(v);
  return v;
}

json::Value LabelValue::read(const json::Value& v) {
  const bool fraction = v.kind() == json::Kind::F64 && !is_whole(v.as_f64());
  const bool fits = v.kind() == json::Kind::F64 && v.as_f64() >= -2147483648.0 && v.as_f64() <= 2147483647.0;
  if (!fraction && !fits) (void)json::I32::read(v);
  return v;
}

json::Value LabelListValue::read(const json::Value& v) {
  if (!v.is_array()) throw json::invalid_type(v, expected);
  for (const json::Value& e : v.items()) (void)LabelValue::read(e);
  return v;
}

std::int32_t class_label_value(const json::Value* v, std::string_view key, std::int32_t def) {
  if (!v || v->is_null()) return def;
  std::string problem;
  try {
    return class_label(*v, key, std::string::npos, problem);
  } catch (const json::Error&) {
    throw RequestError(problem);
  }
}

std::vector<std::int32_t> class_label_list(const json::Value& v, std::string_view key) {
  std::string problem;
  try {
    if (!v.is_array()) {
      problem = std::string(key) + " is " + json::found(v) + ", expected a list of class labels";
      throw json::invalid_type(v, "a sequence");
    }
    std::vector<std::int32_t> out;
    out.reserve(v.items().size());
    for (std::size_t i = 0; i < v.items().size(); ++i) out.push_back(class_label(v.items()[i], key, i, problem));
    return out;
  } catch (const json::Error&) {
    throw RequestError(problem);
  }
}

Targets ml_input_labels(const json::Value& request) {
  Targets t;
  t.values = read_label_list<double>(request, t.key, "numeric labels",
                                     [](const json::Value& e, std::string_view key, std::size_t i, std::string& problem) {
                                       if (e.is_number()) return e.number();
                                       problem.clear();
                                       append_position(problem, key, e, i);
                                       problem += ", expected a number";
                                       return json::F64::read(e);
                                     });
  return t;
}

ClassLabels ml_input_class_labels(const json::Value& request) {
  ClassLabels t;
  t.values = read_label_list<std::int32_t>(request, t.key, "integer labels", class_label);
  return t;
}

std::string count_mismatch(std::string_view key, std::uint64_t count, std::uint64_t rows, Counted of) {
  if (count == rows) return {};
  std::string s(key.empty() ? std::string_view("y_train") : key);
  s += " has ";
  text::append_uint(s, count);
  s += count == 1 ? " value for " : " values for ";
  text::append_uint(s, rows);
  s += ' ';
  s += rows == 1 ? of.one : of.many;
  return s;
}

namespace {

// A setting's number as a message shows it: plain while that is short,
// else with an exponent (-1e+308, not 309 digits).
void append_value(std::string& s, double v) {
  if (std::isnan(v)) s += "NaN";
  else if (std::isinf(v)) s += v > 0 ? "Infinity" : "-Infinity";
  else if (v == 0 || (std::fabs(v) >= 1e-5 && std::fabs(v) < 1e16)) text::append_shortest(s, v);
  else json::write_f64(s, v);
}

void append_bound(std::string& s, double v) { append_value(s, v); }

[[noreturn]] void refuse_kind(std::string_view key, const json::Value& v, std::string_view what) {
  std::string e(key);
  e += " is ";
  e += json::found(v);
  e += ", expected ";
  e += what;
  throw RequestError(e);
}

std::string out_of_range(std::string_view key, double v, std::string_view what) {
  std::string e(key);
  e += ' ';
  append_value(e, v);
  e += " is out of range: it takes ";
  e += what;
  return e;
}

[[noreturn]] void refuse_value(std::string_view key, double v, std::string_view what) {
  throw RequestError(out_of_range(key, v, what));
}

std::string count_text(std::uint64_t least) {
  std::string s = "a whole number of ";
  text::append_uint(s, least);
  s += " or more";
  return s;
}

}  // namespace

std::string range_text(const Range& r) {
  std::string s = r.finite ? "a finite number" : "a number";
  const bool low = std::isfinite(r.lo), high = std::isfinite(r.hi);
  if (low && high && r.lo_in && r.hi_in) {
    s += " from ";
    append_bound(s, r.lo);
    s += " to ";
    append_bound(s, r.hi);
    return s;
  }
  if (low) {
    s += r.lo_in ? " of " : " above ";
    append_bound(s, r.lo);
    if (r.lo_in) s += " or more";
  }
  if (high) {
    s += low ? (r.hi_in ? " and at most " : " and below ") : (r.hi_in ? " of at most " : " below ");
    append_bound(s, r.hi);
  }
  return s;
}

std::string range_error(std::string_view key, double v, const Range& r) {
  return r.holds(v) ? std::string() : out_of_range(key, v, range_text(r));
}

std::string count_error(std::string_view key, std::uint64_t v, std::uint64_t least) {
  return v >= least ? std::string() : out_of_range(key, double(v), count_text(least));
}

double in_range(double v, std::string_view key, const Range& r) {
  if (!r.holds(v)) refuse_value(key, v, range_text(r));
  return v;
}

double opt_f64(const json::Value& request, std::string_view key, double def, const Range& r) {
  const json::Value* v = request_key(request, key);
  if (!v || v->is_null()) return def;
  if (!v->is_number()) refuse_kind(key, *v, range_text(r));
  return in_range(v->number(), key, r);
}

std::optional<std::uint64_t> whole_count(const json::Value* v, std::string_view key, std::uint64_t least) {
  if (!v || v->is_null()) return std::nullopt;
  // The value as written when it is whole: -9223372036854775808, not
  // -9.2233720368547758e+18.
  const auto refuse_whole = [&](const auto& put, std::string_view upper) {
    std::string e(key);
    e += ' ';
    put(e);
    e += " is out of range: it takes ";
    e += count_text(least);
    e += upper;
    throw RequestError(e);
  };
  std::uint64_t n = 0;
  if (v->kind() == json::Kind::U64) {
    n = v->as_u64();
  } else if (v->kind() == json::Kind::I64) {
    refuse_whole([&](std::string& e) { text::append_int(e, v->as_i64()); }, "");
  } else if (v->kind() == json::Kind::F64) {
    const double d = v->as_f64();
    if (!is_whole(d)) {
      std::string e(key);
      e += " is ";
      text::append_shortest(e, d);
      e += ", not a whole number";
      throw RequestError(e);
    }
    // Whole numbers past 64 bits come as doubles; written in full.
    const auto put = [&](std::string& e) {
      char buf[400];
      const int len = std::snprintf(buf, sizeof buf, "%.0f", d);
      e.append(buf, len > 0 ? static_cast<std::size_t>(len) : 0);
    };
    if (!(d >= 0.0)) refuse_whole(put, "");
    if (!(d < 18446744073709551616.0)) refuse_whole(put, " up to 18446744073709551615");
    n = static_cast<std::uint64_t>(d);
  } else {
    refuse_kind(key, *v, count_text(least));
  }
  if (n < least) refuse_whole([&](std::string& e) { text::append_uint(e, n); }, "");
  return n;
}

std::uint64_t count_value(const json::Value* v, std::string_view key, std::uint64_t def, std::uint64_t least) {
  return whole_count(v, key, least).value_or(def);
}

std::uint64_t opt_count(const json::Value& request, std::string_view key, std::uint64_t def, std::uint64_t least) {
  return count_value(request_key(request, key), key, def, least);
}

bool opt_flag(const json::Value& request, std::string_view key, bool def) noexcept {
  const json::Value* v = request_key(request, key);
  return v && v->is_bool() ? v->as_bool() : def;
}

std::string opt_text(const json::Value& request, std::string_view key, std::string_view def) {
  const json::Value* v = request_key(request, key);
  return v && v->is_string() ? v->str() : std::string(def);
}

MaxFeatures resolve_max_features(const json::Value& request) {
  const json::Value* v = request_key(request, "max_features");
  if (!v) return {};
  if (v->is_null()) return {};
  if (v->is_string()) {
    const std::string& s = v->str();
    if (s == "log2") return {MaxFeaturesKind::log2, 0};
    if (s == "all" || s == "none") return {MaxFeaturesKind::all, 0};
    if (s == "sqrt") return {};
  } else if (v->is_number()) {
    return {MaxFeaturesKind::fixed, count_value(v, "max_features", 0, 1)};
  }
  // Any other word (a capitalised one too) is no setting: named, not read
  // as the square root.
  throw RequestError("max_features is " + json::found(*v) +
                     ", expected a whole number of 1 or more, or \"sqrt\", \"log2\", \"all\" or \"none\"");
}

namespace {

// "[a,b,...]" at p: at most n * (json::kF64Max + 1) + 2 bytes.
char* write_list(char* p, const double* v, std::size_t n) noexcept {
  *p++ = '[';
  for (std::size_t i = 0; i < n; ++i) {
    if (i) *p++ = ',';
    p = json::write_f64(p, v[i]);
  }
  *p++ = ']';
  return p;
}

// The texts of `blocks` blocks, written on the pool (write_block(s, b)
// appends block b with the separator before it) and joined in order onto
// out. `widest` bounds the joined text: its room is cleared on one task while
// the pool writes, where the string's growth would clear it on the calling
// thread, and it is the caller's str when that lends one. (A text longer
// than `widest` still joins whole, after a growth on the calling thread.)
template <class Write>
void join_blocks(std::string& out, std::uint64_t blocks, std::size_t widest, std::size_t block_room,
                 const Write& write_block) {
  std::vector<std::string> text(blocks);
  const std::size_t start = out.size();
  alloc::reserve_page(out, start + widest);
  par::parallel_invoke(
      [&] {
        // Mapped side by side first: one thread clearing fresh memory for
        // the string's growth would fault it in a page at a time.
        if (widest >= alloc::kLentPage) alloc::populate_in_pieces(out.data() + start, widest);
        out.resize(start + widest);
      },
      [&] {
        par::parallel_for(std::uint64_t(0), blocks, [&](std::uint64_t b) {
          text[b].reserve(block_room);
          write_block(text[b], b);
        });
      });
  // Joined in place, block by block on the pool.
  std::vector<std::size_t> at(blocks + 1, start);
  for (std::uint64_t b = 0; b < blocks; ++b) at[b + 1] = at[b] + text[b].size();
  if (at[blocks] > out.size()) out.resize(at[blocks]);
  par::parallel_for(std::uint64_t(0), blocks,
                    [&](std::uint64_t b) { std::memcpy(out.data() + at[b], text[b].data(), text[b].size()); });
  out.resize(at[blocks]);
}

// Values a block holds when a reply's text is written on the pool, and the
// length of a flat list from which it is.
constexpr std::uint64_t kBlockValues = 1 << 10;
constexpr std::size_t kParallelList = std::size_t(1) << 15;

// A list in pieces, each with the room for its widest numbers; a long one
// in blocks on the pool.
void append_list(std::string& out, const double* v, std::size_t n) {
  constexpr std::size_t kRun = 512;
  if (n <= kRun) {
    text::Room room(out, n * (json::kF64Max + 1) + 2);
    room.p = write_list(room.p, v, n);
    return;
  }
  // The numbers of [i, i + m), each after a comma but the list's first.
  const auto run = [v](std::string& s, std::size_t i, std::size_t m) {
    text::Room room(s, m * (json::kF64Max + 1) + 1);
    char* p = room.p;
    if (i) *p++ = ',';
    for (std::size_t k = 0; k < m; ++k) {
      if (k) *p++ = ',';
      p = json::write_f64(p, v[i + k]);
    }
    room.p = p;
  };
  out += '[';
  if (n < kParallelList) {
    out.reserve(out.size() + n * 20 + 1);
    for (std::size_t i = 0; i < n; i += kRun) run(out, i, std::min(kRun, n - i));
  } else {
    join_blocks(out, (n + kBlockValues - 1) / kBlockValues, n * (json::kF64Text + 1), kBlockValues * 20 + json::kF64Max,
                [&](std::string& s, std::uint64_t b) {
                  const std::size_t i = b * kBlockValues;
                  run(s, i, std::min<std::size_t>(kBlockValues, n - i));
                });
  }
  out += ']';
}

}  // namespace

void put_f64_array(std::string& out, std::span<const double> v) { append_list(out, v.data(), v.size()); }

void put_scalar(std::string& out, double v) {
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
  const auto row_at = [&](std::uint64_t r) {
    const std::uint64_t at = r * cols;
    return at + cols <= flat.size() ? flat.data() + at : nullptr;
  };
  // Rows written in blocks, in parallel for a large matrix; each block is its
  // text with the separator before it, joined in order.
  const std::uint64_t per = std::max<std::uint64_t>(1, kBlockValues / std::max<std::uint64_t>(cols, 1));
  const std::uint64_t blocks = rows ? (rows + per - 1) / per : 0;
  const auto write_block = [&](std::string& s, std::uint64_t b) {
    const std::uint64_t r0 = b * per, r1 = std::min(rows, r0 + per);
    for (std::uint64_t r = r0; r < r1; ++r) {
      const double* v = row_at(r);
      const std::size_t n = v ? cols : 0;
      text::Room room(s, n * (json::kF64Max + 1) + 3);
      if (r) *room.p++ = ',';
      room.p = write_list(room.p, v, n);
    }
  };
  out += '[';
  if (blocks <= 1) {
    out.reserve(out.size() + rows * (cols * 20 + 3) + 1);
    if (blocks) write_block(out, 0);
  } else {
    join_blocks(out, blocks, rows * (cols * (json::kF64Text + 1) + 3), per * (cols * 20 + 3), write_block);
  }
  out += ']';
}

void put_error(std::string& out, std::string_view text) {
  out += "{\"error\":";
  put_string(out, text);
  out += '}';
}

void put_failure(std::string& out) noexcept {
  // The partial reply's memory goes back first, so the short reply fits.
  std::string().swap(out);
  // Memory running out is said by the door the request came in by, as the
  // MemoryError that names the operation, never as an error reply.
  if (alloc::handling_shortage() && alloc::note_shortage({})) return;
  std::string_view why = "internal fault";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    why = "not enough memory for this request";
  } catch (const std::length_error&) {
    why = "not enough memory for this request";
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
  }
  try {
    put_error(out, why);
  } catch (...) {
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

PassBudget pass_budget(std::uint64_t max_iter, std::uint64_t default_passes, std::uint64_t steps_per_pass) {
  PassBudget b;
  const std::uint64_t granted = std::max(default_passes, kMaxWorkSteps / std::max<std::uint64_t>(steps_per_pass, 1));
  b.cut = max_iter > granted;
  b.granted = b.cut ? granted : max_iter;
  // One pass more than granted tells a fit that converged on its last
  // granted pass from one that would go on.
  b.max_iter = b.cut ? granted + 1 : max_iter;
  return b;
}

void append_work_cap_head(std::string& e, std::string_view key, std::uint64_t value, std::uint64_t rows,
                          std::uint64_t cols) {
  e += key;
  e += ' ';
  text::append_uint(e, value);
  e += " is above the work cap for ";
  text::append_uint(e, rows);
  e += rows == 1 ? " row of " : " rows of ";
  text::append_uint(e, cols);
  e += cols == 1 ? " column: " : " columns: ";
}

void put_work_cap_error(std::string& out, std::uint64_t max_iter, const PassBudget& b, std::uint64_t rows,
                        std::uint64_t cols, bool has_tol) {
  std::string e;
  append_work_cap_head(e, "max_iter", max_iter, rows, cols);
  e += "the fit did not converge within the ";
  text::append_uint(e, b.granted);
  e += " iterations that the cap of ";
  text::append_uint(e, kMaxWorkSteps);
  e += has_tol ? " arithmetic steps allows; raise tol, or lower max_iter to " : " arithmetic steps allows; lower max_iter to ";
  text::append_uint(e, b.granted);
  e += " or less for the unconverged fit";
  put_error(out, e);
}

std::optional<std::uint64_t> capped_count(const json::Value& request, std::string_view key, std::uint64_t def,
                                          std::uint64_t cap, std::string& out, std::uint64_t least) {
  const std::uint64_t v = opt_count(request, key, def, least);
  if (v <= cap) return v;
  put_error(out, cap_error(key, v, cap));
  return std::nullopt;
}

std::optional<double> penalty(const json::Value& request, std::string_view key, double def, std::string& out) {
  const double v = opt_f64(request, key, def);
  if (!(v < 0)) return v;
  std::string e(key);
  e += ' ';
  append_value(e, v);
  e += " is negative: a penalty weight is 0 or more";
  put_error(out, e);
  return std::nullopt;
}

std::optional<PenalisedSteps> penalised_steps(const json::Value& request, const StepRules& rules, std::string& out) {
  std::optional<double> p;
  if (rules.inverse) p = opt_f64(request, rules.key, rules.def, kAboveZero);
  else p = penalty(request, rules.key, rules.def, out);
  if (!p) return std::nullopt;
  const std::uint64_t n = opt_count(request, "max_iter", rules.iterations, rules.least_iterations);
  if (n > kMaxIterations) {
    put_error(out, cap_error("max_iter", n, kMaxIterations));
    return std::nullopt;
  }
  return PenalisedSteps{*p, n};
}

}  // namespace korv::ml

namespace korv::ml {
namespace {

// Names other libraries (or other operations here) give to what a request
// reads under another key.
struct PeerKey {
  std::string_view peer, ours;
};
constexpr PeerKey kPeerKeys[] = {
    {"n_clusters", "k"},      {"n_neighbors", "k"},     {"n_splits", "k"}, {"n_folds", "k"},
    {"random_state", "seed"}, {"n_iter", "max_iter"},
    // Rows under the other operations' key: "data" of the clustering and
    // the named transformers, "x" of the rest.
    {"x", "data"},            {"X", "data"},            {"x_train", "data"}, {"data", "x"},
};

std::string_view hint_for(std::string_view key, const audit::CallAudit& a) {
  for (const PeerKey& p : kPeerKeys)
    if (p.peer == key && a.looked_up.contains(p.ours)) return p.ours;
  text::Nearest n(key);
  for (std::size_t i = 0; i < a.looked_up.size(); ++i) n.offer(a.looked_up[i]);
  return n.best();
}

}  // namespace

void report_unread_keys(std::string_view called, const audit::CallAudit& a, std::string_view reply) {
  const bool error = reply.starts_with("{\"error\":");
  if (!a.request_read || (error && !a.value_missing)) return;
  std::string line;
  bool first = true;
  for (std::size_t i = 0; i < a.given.size(); ++i) {
    const std::string_view key = a.given[i];
    if (a.looked_up.contains(key) && a.given.whole_size(i) == key.size()) continue;
    bool repeated = false;  // a key given twice is named once
    for (std::size_t j = 0; j < i && !repeated; ++j) repeated = a.given.same(i, j);
    if (repeated) continue;
    // Without its rows the operation stopped before its options: only a key
    // near one it did look up (the rows under another name) is named.
    const std::string_view hint = hint_for(key, a);
    if (error && hint.empty()) continue;
    if (first) {
      line.reserve(96);
      line += "korvanth ml: ";
      line += called;
      line += ": ";
    }
    audit::append_unread(line, first, key, {}, hint, a.given.whole_size(i));
  }
  if (first) return;
  line += '\n';
  diag::write_line(line);
}

}  // namespace korv::ml

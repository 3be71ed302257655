/*
 * Converts columns between text, numbers and flags, and hashes key cells so that equal rows can be
 * found. Text goes through parse_number to become a double, while append_number is the way back,
 * and append_cell picks the form by column kind. Inference tries flags first, then numbers, and
 * keeps the original texts when both refuse. The hashing half rests on one agreement: cells that
 * key_cells_equal accepts also get the same value in row_hash, and repeated_rows depends on it.
 * Larger conversions are spread over the pool, each index writing only its own slot.
 */
#include "services/data/dframe/series.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/decimal.hpp"
#include "platform/text/numtext.hpp"
#include "services/data/dframe/hash_slots.hpp"

namespace korv::data {

namespace {

inline char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Only `a` is folded, so `b` has to be given in lower case already. The folding covers ASCII
// letters alone.
bool iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != b[i]) return false;
  return true;
}

// digits [. digits] [e [sign] digits], one digit at least in the mantissa.
bool decimal_syntax(std::string_view s) noexcept {
  std::size_t i = 0, n = s.size(), digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // A lone "." or ".e5" stops here, while "5." and ".5" pass, since digits on either side of the
  // point count.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t ed = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++ed;
    // An exponent mark needs digits after it: "1e" and "1e+" are refused.
    if (ed == 0) return false;
  }
  // Leftover characters refuse the text: "1.2.3" stops at its second point with i = 3 and n = 5.
  return i == n;
}

}  // namespace

std::optional<double> parse_number(std::string_view s) noexcept {
  if (s.empty()) return std::nullopt;
  bool neg = false;
  std::string_view body = s;
  if (body[0] == '+' || body[0] == '-') {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  const char c0 = body[0];
  // Only one sign has been removed, so the body of "+-5" still starts with '-', misses this branch
  // and ends as no number.
  if ((c0 >= '0' && c0 <= '9') || c0 == '.') {
    double v = 0;
    const char* const e = body.data() + body.size();
    // The reader has to reach the end of the text; a number followed by anything else is refused
    // as a whole.
    if (text::read_decimal(body.data(), e, v) != e) return std::nullopt;
    return neg ? -v : v;
  }
  if (iequals(body, "inf") || iequals(body, "infinity"))
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // The sign is dropped here, so "-nan" and "nan" give the same bits and match as one key under
  // num_key_bits.
  if (iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}


bool number_syntax(std::string_view s) noexcept {
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (body.empty()) return false;
  const char c0 = body[0];
  if ((c0 >= '0' && c0 <= '9') || c0 == '.') return decimal_syntax(body);
  return iequals(body, "inf") || iequals(body, "infinity") || iequals(body, "nan");
}

// The flags only ever move one way, any_ to true and the other two to false. That is why blocks of
// rows can be gathered apart and joined afterwards. An empty text changes nothing, and a test that
// has failed once is not run again.
void TextKind::take(std::string_view s) noexcept {
  if (s.empty()) return;
  any_ = true;
  if (bool_ && !bool_text(s)) bool_ = false;
  if (num_ && !number_syntax(s)) num_ = false;
}

void append_number(std::string& out, double x) {
  if (std::isnan(x)) return;
  const double t = std::trunc(x);
  // 3.0000000001 differs from 3 by 1e-10 and is written as 3. For an infinity x - t is NaN, the
  // comparison fails, and the value falls through to the last line.
  if (std::fabs(x - t) < 1e-9) {
    // Whole numbers beyond the 64-bit range keep all their digits rather than
    // saturating, so a large value never turns into another number.
    if (std::fabs(t) < 9223372036854775808.0) {
      // The bound checked above keeps this cast defined; converting a double outside the 64-bit
      // range is undefined behaviour. -0.0 becomes plain 0 here.
      text::append_int(out, static_cast<std::int64_t>(t));
      return;
    }
    text::append_shortest(out, t);
    return;
  }
  text::append_shortest(out, x);
}

std::string format_number(double x) {
  std::string s;
  append_number(s, x);
  return s;
}

void append_cell(std::string& out, const Column& c, std::size_t row) {
  switch (c.kind()) {
    case ColKind::Num: append_number(out, c.num_at(row)); break;
    case ColKind::Bool: out.append(c.bool_at(row) ? "true" : "false"); break;
    case ColKind::Text: out.append(c.text_at(row)); break;
  }
}

std::string format_cell(const Column& c, std::size_t row) {
  std::string s;
  append_cell(s, c, row);
  return s;
}

namespace {

// `f` may run on several threads at once and in no fixed order, so a caller sizes its output first
// and lets each call touch index i alone.
template <class F>
void for_each_value(std::size_t n, F&& f) {
  if (n > kParallelConvert) {
    par::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t i = r.begin(); i < r.end(); ++i) f(i);
    });
  } else {
    for (std::size_t i = 0; i < n; ++i) f(i);
  }
}

}  // namespace

void refuse_infinite(const std::vector<double>& v, std::string_view call, std::string_view col) {
  const auto it = std::find_if(v.begin(), v.end(), [](double x) { return std::isinf(x); });
  if (it == v.end()) return;
  std::string e(call);
  e += ": row ";
  // The row is the position in `v`, counted from 0.
  text::append_uint(e, std::uint64_t(it - v.begin()));
  e += " of column '";
  e.append(col);
  e += *it > 0 ? "' is Infinity" : "' is -Infinity";
  e += ", and bins span finite values only";
  throw ValueError(e);
}

std::vector<double> column_as_f64(const Column& c) {
  switch (c.kind()) {
    case ColKind::Num: return c.nums();
    case ColKind::Bool: {
      const auto& b = c.bools();
      std::vector<double> out(b.size());
      for_each_value(b.size(), [&](std::size_t i) { out[i] = b[i] ? 1.0 : 0.0; });
      return out;
    }
    case ColKind::Text: {
      const auto& t = c.texts().values;
      std::vector<double> out(t.size());
      for_each_value(t.size(), [&](std::size_t i) {
        // Text that is no number becomes NaN, the same as an empty cell, so the two can't be told
        // apart in the result.
        out[i] = parse_number(t[i]).value_or(std::numeric_limits<double>::quiet_NaN());
      });
      return out;
    }
  }
  return {};
}

std::vector<std::string> column_as_strings(const Column& c) {
  const std::size_t n = c.size();
  std::vector<std::string> out(n);
  for_each_value(n, [&](std::size_t i) { append_cell(out[i], c, i); });
  return out;
}

Column infer_column_from_strings(TextData t) {
  const auto& v = t.values;
  const std::size_t n = v.size();
  // One pass for the boolean test, one for the numbers; each stops at its
  // first refusal.
  bool any = false, all_bool = true;
  for (std::size_t i = 0; i < n && all_bool; ++i) {
    const std::string_view s = v[i];
    if (s.empty()) continue;
    any = true;
    all_bool = iequals(s, "true") || iequals(s, "false");
  }
  // A column with no non-empty text leaves `any` false and goes on to the number pass, where each
  // cell becomes NaN and the result is a Num column.
  if (any && all_bool) {
    std::vector<std::uint8_t> b(n);
    // Each text is now empty, "true" or "false" in some case, so length 4 alone means true. An
    // empty cell is stored as 0, like false.
    for (std::size_t i = 0; i < n; ++i) b[i] = v[i].size() == 4 ? 1 : 0;
    return Column::boolean(std::move(b));
  }
  std::vector<double> nums(n);
  // Ranges given to different threads don't overlap, so they can fill `nums` without locking. A
  // false return leaves `nums` partly filled, which does no harm because it is then dropped.
  const auto parse_range = [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i) {
      if (v[i].empty()) {
        nums[i] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      const auto p = parse_number(v[i]);
      if (!p) return false;
      nums[i] = *p;
    }
    return true;
  };
  bool all_num;
  if (n > kParallelConvert) {
    all_num = par::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, n), true,
        [&](const tbb::blocked_range<std::size_t>& r, bool ok) { return ok && parse_range(r.begin(), r.end()); },
        [](bool a, bool b) { return a && b; });
  } else {
    all_num = parse_range(0, n);
  }
  if (all_num) return Column::num(std::move(nums));
  return Column::text(std::move(t));
}

ColumnTexts column_texts(const Column& c) {
  ColumnTexts t;
  // The column is borrowed, not copied, so it must outlive the result. For a Text column `own`
  // stays empty and reads go to the column.
  t.c = &c;
  if (c.kind() != ColKind::Text) t.own = column_as_strings(c);
  return t;
}

std::uint64_t text_hash(std::string_view s) noexcept {
  constexpr std::uint64_t K = 0x517cc1b727220a95ULL;
  const auto rotl5 = [](std::uint64_t x) { return (x << 5) | (x >> 59); };
  // Starting from the length separates texts that the zero padding of the tail would make alike,
  // such as "ab" and "ab" followed by a zero byte.
  std::uint64_t t = s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    t = (rotl5(t) ^ w) * K;
  }
  std::uint64_t w = 0;
  // The last 0 to 7 bytes are padded with zeros. The check also keeps memcpy away from the
  // possibly null data of an empty text.
  if (s.size() > i) std::memcpy(&w, s.data() + i, s.size() - i);
  return (rotl5(t) ^ w) * K;
}

bool key_cells_equal(const Column& x, std::size_t i, const Column& y, std::size_t j) noexcept {
  if (x.kind() != y.kind()) return false;
  switch (x.kind()) {
    case ColKind::Num: return num_key_bits(x.num_at(i)) == num_key_bits(y.num_at(j));
    case ColKind::Text: return x.text_at(i) == y.text_at(j);
    case ColKind::Bool: return x.bool_at(i) == y.bool_at(j);
  }
  return false;
}

std::uint64_t row_hash(const std::vector<const Column*>& keys, std::size_t row) noexcept {
  constexpr std::uint64_t K = 0x517cc1b727220a95ULL;
  const auto rotl5 = [](std::uint64_t x) { return (x << 5) | (x >> 59); };
  std::uint64_t h = 0;
  for (const Column* c : keys) {
    std::uint64_t v = 0;
    switch (c->kind()) {
      case ColKind::Num: v = num_key_bits(c->num_at(row)); break;
      case ColKind::Bool: v = c->bool_at(row) ? 1 : 0; break;
      case ColKind::Text: v = text_hash(c->text_at(row)); break;
    }
    // Rotating before each mix makes the column order count, so hashes compare only between rows
    // read through the same key order.
    h = (rotl5(h) ^ v) * K;
  }
  return h;
}

std::vector<std::uint8_t> repeated_rows(const std::vector<const Column*>& keys, std::size_t n) {
  // The table numbers rows in 32 bits.
  if (n >= UINT32_MAX) throw std::length_error("more rows than a key table holds");
  std::vector<std::uint8_t> out(n, 0);
  std::vector<std::uint64_t> hashes(n);
  // Hashes are computed up front because rows are independent here; the table below is filled by
  // one thread in row order, which is what makes the earliest row the unmarked one.
  const auto hash = [&](std::size_t r) { hashes[r] = row_hash(keys, r); };
  if (n > kParallelConvert)
    par::parallel_for(std::size_t(0), n, hash);
  else
    for (std::size_t r = 0; r < n; ++r) hash(r);
  const auto same = [&](std::size_t a, std::size_t b) {
    // Unequal hashes settle most comparisons cheaply; equal ones still need the cells compared,
    // since different keys can collide.
    if (hashes[a] != hashes[b]) return false;
    for (const Column* c : keys)
      if (!key_cells_equal(*c, a, *c, b)) return false;
    return true;
  };
  HashSlots slots;
  slots.reset(n);
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t i = slots.probe(hashes[r], [&](std::size_t e) { return same(e, r); });
    // Only the first row of a key enters the table, and later copies are compared with it. Keys a,
    // b, a, a give 0, 0, 1, 1.
    if (slots.entry(i) >= 0) out[r] = 1;
    else slots.set(i, std::uint32_t(r));
  }
  return out;
}

}  // namespace korv::data

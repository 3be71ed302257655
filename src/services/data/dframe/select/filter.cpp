/*
 * Selects rows by comparison, equality, membership, missing cells or repetition, and marks or
 * fills missing cells. One rule runs through it: a NaN number or an empty text is missing, and a
 * boolean never is. Row tests become either a predicate for filter_frame or an ascending row list
 * for take_rows. Equality and membership compare the text form of cells, while the ordering tests
 * work on doubles. Receivers are never changed; the filling functions copy the frame and replace
 * columns in the copy.
 */
#include "services/data/dframe/select/filter.hpp"

#include <tbb/blocked_range.h>

#include <cmath>
#include <unordered_set>

#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

using Rows = std::vector<std::uint64_t>;

// Without a subset every column is a key, in frame order; an empty subset gives no keys at all.
// The pointers refer into f, which must outlive them.
std::vector<const Column*> key_columns(const FrameData& f, const std::optional<std::vector<std::string>>& subset) {
  std::vector<const Column*> keys;
  const std::vector<std::string>& names = subset ? *subset : f.names;
  keys.reserve(names.size());
  for (const std::string& n : names) keys.push_back(&column_by_name(f, n));
  return keys;
}

// Cell texts for every row below n (rows past a short column are missing).
std::vector<std::string> texts_of(const Column& c, std::size_t n) {
  // Sized up front so each index writes only its own string, which lets the parallel branch run
  // without a lock.
  std::vector<std::string> out(n);
  const auto fill = [&](std::size_t i) { append_cell(out[i], c, i); };
  if (n > kParallelConvert)
    par::parallel_for(std::size_t(0), n, fill);
  else
    for (std::size_t i = 0; i < n; ++i) fill(i);
  return out;
}

}  // namespace

// filter_rows_equal compares this text with what append_cell writes for a cell, so the two
// spellings of numbers, booleans and NaN have to stay in step.
std::string cell_value_text(const PyCell& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  const double x = std::get<double>(v);
  if (std::isnan(x)) return "NaN";
  return format_number(x);
}

// isna_frame and drop_missing_rows both rely on this one definition; the filling functions repeat
// the same NaN and empty tests inline.
bool is_missing(const Column& c, std::size_t row) noexcept {
  switch (c.kind()) {
    case ColKind::Num: return std::isnan(c.num_at(row));
    case ColKind::Text: return c.text_at(row).empty();
    case ColKind::Bool: return false;
  }
  return false;
}

FrameData isna_frame(const FrameData& f, bool negate) {
  const std::size_t n = std::size_t(f.nrows);
  // The map cannot be indexed, so its entries are listed here for the parallel loop. Results go
  // into out by the same index and enter the new map afterwards on one thread.
  std::vector<std::pair<const std::string*, const Column*>> todo;
  for (const auto& [name, col] : f.columns) todo.emplace_back(&name, &col);
  std::vector<Column> out(todo.size());
  par::parallel_for(std::size_t(0), todo.size(), [&](std::size_t j) {
    const Column& c = *todo[j].second;
    // A short column's mask has the column's own length.
    const std::size_t len = c.size();
    // Bytes rather than vector<bool>, whose neighbouring elements share storage and could not be
    // written from several tasks. The starting value is already the full answer for a boolean
    // column, which therefore skips the loop.
    std::vector<std::uint8_t> m(len, negate ? 1 : 0);
    // Comparing with negate flips the answer when it is true: a NaN cell gives 1 normally and 0
    // when negated.
    if (c.kind() != ColKind::Bool)
      par::parallel_for(std::size_t(0), len, [&](std::size_t i) { m[i] = std::uint8_t(is_missing(c, i) != negate); });
    out[j] = Column::boolean(std::move(m));
  });
  (void)n;
  FrameData r;
  r.names = f.names;
  r.nrows = f.nrows;
  for (std::size_t j = 0; j < todo.size(); ++j) r.columns.emplace(*todo[j].first, std::move(out[j]));
  return r;
}

namespace {

// Membership of every row's text form, rows below n.
template <class F>
void for_membership(const Column& c, std::size_t n, const std::vector<std::string>& values, F&& f) {
  const std::unordered_set<std::string_view> set(values.begin(), values.end());
  if (c.kind() == ColKind::Text) {
    f([&](std::size_t i) { return set.count(c.text_at(i)) != 0; });
  } else {
    // Other kinds are formatted once for all rows, so the predicate only does a lookup and can be
    // called from several threads.
    const std::vector<std::string> t = texts_of(c, n);
    f([&](std::size_t i) { return set.count(t[i]) != 0; });
  }
}

}  // namespace

std::vector<bool> isin_mask(const FrameData& f, std::string_view name, const std::vector<std::string>& values) {
  const Column& c = column_by_name(f, name);
  const std::size_t n = std::size_t(f.nrows);
  // Filled as bytes in parallel, then packed into vector<bool> on one thread.
  std::vector<std::uint8_t> m(n);
  for_membership(c, n, values, [&](auto&& in) { par::parallel_for(std::size_t(0), n, [&](std::size_t i) { m[i] = in(i); }); });
  return std::vector<bool>(m.begin(), m.end());
}

std::vector<bool> duplicated_mask(const FrameData& f, const std::optional<std::vector<std::string>>& subset) {
  const std::vector<std::uint8_t> seen = repeated_rows(key_columns(f, subset), std::size_t(f.nrows));
  return std::vector<bool>(seen.begin(), seen.end());
}

// Column order counts: the same columns in another order are unequal. Frames without columns are
// compared by row count alone.
bool frames_equal(const FrameData& a, const FrameData& b) {
  if (a.names.size() != b.names.size()) return false;
  if (a.names.empty()) return a.nrows == b.nrows;
  if (a.names != b.names) return false;
  if (a.nrows != b.nrows) return false;
  const std::size_t n = std::size_t(a.nrows);
  std::string x, y;
  for (const std::string& name : a.names) {
    const Column& p = a.columns.at(name);
    const Column& q = b.columns.at(name);
    for (std::size_t i = 0; i < n; ++i) {
      if (p.kind() == ColKind::Num && q.kind() == ColKind::Num) {
        const double u = p.num_at(i), v = q.num_at(i);
        // NaN matches NaN here, unlike plain ==, so a frame with missing numbers still equals its
        // copy.
        if (!(u == v || (std::isnan(u) && std::isnan(v)))) return false;
      } else if (p.kind() == ColKind::Bool && q.kind() == ColKind::Bool) {
        if (p.bool_at(i) != q.bool_at(i)) return false;
      } else {
        // Text columns and pairs of different kinds are compared by printed form, so columns of
        // different kinds can be equal. append_cell adds to its buffer, so both need clearing for
        // each cell.
        x.clear();
        y.clear();
        append_cell(x, p, i);
        append_cell(y, q, i);
        if (x != y) return false;
      }
    }
  }
  return true;
}

FrameData filter_rows_compare(const FrameData& f, std::string_view name, NumTest t, double a, double b) {
  const Column& c = column_by_name(f, name);
  const std::size_t n = std::size_t(f.nrows);
  // Must live until filter_frame returns, because p points into its values.
  const F64Values src(c);
  // Copied into the tests, so the row loops keep them in registers.
  const double* p = src.values().data();
  const std::size_t size = src.values().size();
  // Rows past the end of a short column read as NaN. Every comparison with NaN is false, so
  // missing rows fail all five tests.
  const auto value = [p, size](std::size_t i) {
    return i < size ? p[i] : std::numeric_limits<double>::quiet_NaN();
  };
  // The test is chosen once, outside the row loop. Only Between uses b, and it includes both ends:
  // 1 to 3 keeps 1 and 3, and a lower bound above the upper keeps nothing.
  switch (t) {
    case NumTest::Gt: return filter_frame(f, n, [value, a](std::size_t i) { return value(i) > a; });
    case NumTest::Lt: return filter_frame(f, n, [value, a](std::size_t i) { return value(i) < a; });
    case NumTest::Ge: return filter_frame(f, n, [value, a](std::size_t i) { return value(i) >= a; });
    case NumTest::Le: return filter_frame(f, n, [value, a](std::size_t i) { return value(i) <= a; });
    case NumTest::Between: break;
  }
  return filter_frame(f, n, [value, a, b](std::size_t i) {
    const double v = value(i);
    return a <= v && v <= b;
  });
}

// The value's type does not have to match the column's: true also matches a text cell "true".
FrameData filter_rows_equal(const FrameData& f, std::string_view name, const PyCell& v) {
  const Column& c = column_by_name(f, name);
  const std::string want = cell_value_text(v);
  const std::size_t n = std::size_t(f.nrows);
  Rows kept;
  std::string cell;
  for (std::size_t i = 0; i < n; ++i) {
    bool eq;
    if (c.kind() == ColKind::Text) {
      eq = c.text_at(i) == want;
    } else {
      cell.clear();
      append_cell(cell, c, i);
      eq = cell == want;
    }
    if (eq) kept.push_back(i);
  }
  return take_rows(f, kept);
}

FrameData filter_rows_in(const FrameData& f, std::string_view name, const std::vector<std::string>& values) {
  const Column& c = column_by_name(f, name);
  const std::size_t n = std::size_t(f.nrows);
  FrameData out;
  // The filtering happens inside the callback, while the predicate's data still exists.
  for_membership(c, n, values, [&](auto&& in) { out = filter_frame(f, n, in); });
  return out;
}

// One missing key drops the row. With no keys nothing can be missing, so every row stays.
FrameData drop_missing_rows(const FrameData& f, const std::optional<std::vector<std::string>>& subset) {
  const std::vector<const Column*> keys = key_columns(f, subset);
  return filter_frame(f, std::size_t(f.nrows), [&](std::size_t i) {
    for (const Column* c : keys)
      if (is_missing(*c, i)) return false;
    return true;
  });
}

FrameData drop_duplicate_rows(const FrameData& f, const std::optional<std::vector<std::string>>& subset) {
  const std::vector<bool> dup = duplicated_mask(f, subset);
  Rows kept;
  for (std::size_t i = 0; i < dup.size(); ++i)
    if (!dup[i]) kept.push_back(i);
  return take_rows(f, kept);
}

// Only columns whose kind matches the value are filled: a number leaves text columns alone, a
// string leaves number columns alone, and a boolean fills nothing.
FrameData fill_missing(const FrameData& f, const PyCell& v) {
  FrameData out = f;
  const std::size_t n = std::size_t(f.nrows);
  for (auto& [name, col] : out.columns) {
    if (col.kind() == ColKind::Num && std::holds_alternative<double>(v)) {
      // Filled to the frame's length: a short column's missing tail is filled too.
      const double x = std::get<double>(v);
      // The larger of the two lengths, so a column longer than the frame is not cut.
      std::vector<double> vals(std::max(n, col.size()));
      for (std::size_t i = 0; i < vals.size(); ++i) {
        const double y = col.num_at(i);
        vals[i] = std::isnan(y) ? x : y;
      }
      col = Column::num(std::move(vals));
    } else if (col.kind() == ColKind::Text && std::holds_alternative<std::string>(v)) {
      // All filled cells are views of this one string, and untouched cells still view the old
      // column's storage. keep must hold both, or the views would dangle once the old column is
      // replaced.
      auto store = std::make_shared<std::string>(std::get<std::string>(v));
      TextData t;
      t.keep = col.texts().keep;
      t.keep.push_back(store);
      t.values.resize(std::max(n, col.size()));
      for (std::size_t i = 0; i < t.values.size(); ++i) {
        const std::string_view s = col.text_at(i);
        t.values[i] = s.empty() ? std::string_view(*store) : s;
      }
      col = Column::text(std::move(t));
    }
  }
  return out;
}

// Carries the last present value over gaps, from the end when backward. NaN, 1, NaN, 2 becomes
// NaN, 1, 1, 2 forward and 1, 1, 2, 2 backward; a gap with nothing before it in that direction
// stays missing.
FrameData fill_forward(const FrameData& f, std::string_view name, bool backward) {
  const Column& c = column_by_name(f, name);
  const std::size_t n = std::max(std::size_t(f.nrows), c.size());
  FrameData out = f;
  Column filled;
  if (c.kind() == ColKind::Num) {
    std::vector<double> v(n);
    double carry = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < n; ++k) {
      // Backward visits the same rows from n - 1 down to 0 while each result stays at its own row.
      const std::size_t i = backward ? n - 1 - k : k;
      const double x = c.num_at(i);
      if (std::isnan(x)) v[i] = carry;
      else v[i] = carry = x;
    }
    filled = Column::num(std::move(v));
  } else if (c.kind() == ColKind::Text) {
    TextData t;
    // Carried texts are views into the original storage, so its owners are kept and no text is
    // copied.
    t.keep = c.texts().keep;
    t.values.resize(n);
    std::string_view carry;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = backward ? n - 1 - k : k;
      const std::string_view x = c.text_at(i);
      if (x.empty()) t.values[i] = carry;
      else t.values[i] = carry = x;
    }
    filled = Column::text(std::move(t));
  } else {
    // Booleans have no gaps, so the copy is returned as it is.
    return out;
  }
  out.columns.insert_or_assign(std::string(name), std::move(filled));
  return out;
}

}  // namespace korv::data

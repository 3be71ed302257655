/*
 * Derives new frames from a const receiver by choosing, renaming, adding or reordering columns, or
 * by picking rows. A frame is an ordered name list, a map from name to column and a row count, and
 * each function has to keep these three in step. Column selections collect the surviving names and
 * pass them to keep_names; row selections collect positions and pass them to take_rows.
 * Transposing instead formats every cell as text and builds fresh columns.
 */
#include "services/data/dframe/select/columns.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "platform/errors.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

// Every name must exist in f, as at() throws otherwise; callers here take them from f.names. The
// row count is kept even if no name is left, so a frame can have rows but no columns.
FrameData keep_names(const FrameData& f, std::vector<std::string> names) {
  FrameData out;
  out.columns.reserve(names.size());
  for (const std::string& n : names) out.columns.insert_or_assign(n, f.columns.at(n));
  out.names = std::move(names);
  out.nrows = f.nrows;
  return out;
}

}  // namespace

// Names that f does not have are ignored.
FrameData drop_columns(const FrameData& f, const std::vector<std::string>& names) {
  const std::unordered_set<std::string> gone(names.begin(), names.end());
  std::vector<std::string> kept;
  for (const std::string& n : f.names)
    if (!gone.count(n)) kept.push_back(n);
  return keep_names(f, std::move(kept));
}

// The mapping applies to all columns at once, so a to b together with b to a swaps the two. If a
// source name is listed twice, the later pair wins; pairs for unknown columns have no effect.
FrameData rename_columns(const FrameData& f, const std::vector<std::pair<std::string, std::string>>& mapping) {
  std::unordered_map<std::string, std::string> m;
  for (const auto& [from, to] : mapping) m[from] = to;
  FrameData out;
  out.nrows = f.nrows;
  out.names.reserve(f.names.size());
  std::unordered_map<std::string, const std::string*> source;  // new name -> old name
  for (const std::string& old : f.names) {
    auto it = m.find(old);
    const std::string& now = it == m.end() ? old : it->second;
    // emplace leaves an earlier claim in place, so pos->second is the first column that took this
    // name. With columns a and b and only a renamed to b, a claims "b" first, then the untouched b
    // finds it taken and the call throws.
    auto [pos, fresh] = source.emplace(now, &old);
    // A name listed twice by the receiver itself reads one column; only two
    // different columns under one name would lose data.
    if (!fresh && *pos->second != old)
      throw ValueError("rename would give two columns the name '" + now + "'");
    out.names.push_back(now);
    out.columns.insert_or_assign(now, f.columns.at(old));
  }
  return out;
}

FrameData assign_column(const FrameData& f, const std::string& name, Column col) {
  require_column_length(f, name, col.size());
  FrameData out = f;
  // A replaced column keeps its position; a new one goes last.
  if (!out.columns.count(name)) out.names.push_back(name);
  // The size must be read before col is moved from on the next line.
  out.nrows = col.size();
  out.columns.insert_or_assign(name, std::move(col));
  return out;
}

// An existing column of this name is taken out of the order first, so it moves, and loc counts
// positions without it: b inserted at 2 into a, b, c gives a, c, b. A loc past the end appends.
FrameData insert_column(const FrameData& f, std::uint64_t loc, const std::string& name, Column col) {
  require_column_length(f, name, col.size());
  FrameData out;
  out.columns = f.columns;
  for (const std::string& n : f.names)
    if (n != name) out.names.push_back(n);
  const std::size_t at = std::size_t(std::min<std::uint64_t>(loc, out.names.size()));
  out.names.insert(out.names.begin() + std::ptrdiff_t(at), name);
  out.nrows = col.size();
  out.columns.insert_or_assign(name, std::move(col));
  return out;
}

FrameData select_dtypes(const FrameData& f, std::string_view dtype) {
  std::vector<std::string> kept;
  for (const std::string& n : f.names)
    if (f.columns.at(n).dtype() == dtype) kept.push_back(n);
  return keep_names(f, std::move(kept));
}

// The match is unanchored, so "id" also keeps "width"; use ^ and $ for whole names. Logging is
// off, leaving the exception as the report of a bad pattern.
FrameData filter_column_names(const FrameData& f, const std::string& pattern) {
  constexpr std::int64_t kLimit = 10485760;
  RE2::Options opt;
  opt.set_log_errors(false);
  opt.set_max_mem(kLimit);
  const RE2 re(pattern, opt);
  if (!re.ok()) {
    if (re.error_code() == RE2::ErrorPatternTooLarge)
      throw ValueError("Compiled regex exceeds size limit of " + std::to_string(kLimit) + " bytes.");
    throw ValueError(std::string(re.error()));
  }
  std::vector<std::string> kept;
  for (const std::string& n : f.names)
    if (RE2::PartialMatch(n, re)) kept.push_back(n);
  return keep_names(f, std::move(kept));
}

FrameData head_rows(const FrameData& f, std::uint64_t n) {
  std::vector<std::uint64_t> idx(std::size_t(std::min(n, f.nrows)));
  std::iota(idx.begin(), idx.end(), std::uint64_t(0));
  return take_rows(f, idx);
}

// Clamping comes first so that the unsigned subtraction cannot wrap. With 10 rows, n = 3 takes
// rows 7 to 9, and n = 15 starts at 0.
FrameData tail_rows(const FrameData& f, std::uint64_t n) {
  const std::uint64_t k = std::min(n, f.nrows);
  std::vector<std::uint64_t> idx(static_cast<std::size_t>(k));
  std::iota(idx.begin(), idx.end(), f.nrows - k);
  return take_rows(f, idx);
}

FrameData take_positions(const FrameData& f, const std::vector<std::int64_t>& idx) {
  std::vector<std::uint64_t> pos;
  pos.reserve(idx.size());
  for (const std::int64_t p : idx) pos.push_back(row_position(p, f.nrows));
  return take_rows(f, pos);
}

// Each source row becomes a text column and each remaining column becomes a row, named in the
// first column, "field". Columns a and b with two rows and no label give field, row0, row1 over
// two rows. The label column supplies names and is not itself a row.
FrameData transpose_frame(const FrameData& f, const std::optional<std::string>& label_col) {
  std::vector<std::string> fields;
  std::vector<std::string> labels;
  const Column* label = label_col ? &column_by_name(f, *label_col) : nullptr;
  for (const std::string& n : f.names)
    if (!label_col || n != *label_col) fields.push_back(n);
  if (f.nrows > (std::uint64_t(1) << 32)) throw ValueError("transpose of more rows than columns can hold");
  const std::size_t nrows = std::size_t(f.nrows);
  labels.reserve(nrows);
  const std::vector<std::string> texts = label ? column_as_strings(*label) : std::vector<std::string>{};
  // Rows beyond the label texts fall back to "row" plus their number.
  for (std::size_t r = 0; r < nrows; ++r)
    labels.push_back(r < texts.size() ? texts[r] : "row" + std::to_string(r));
  std::vector<std::string> names;
  names.reserve(nrows + 1);
  names.push_back("field");
  for (std::string& l : labels) names.push_back(std::move(l));
  // Must happen before the columns are stored: emplace ignores a key already present, so a
  // repeated label would silently lose its row.
  names = unique_names(std::move(names));
  std::vector<const Column*> src;
  for (const std::string& n : fields) src.push_back(&f.columns.at(n));
  FrameData out;
  out.columns.reserve(names.size());
  out.columns.emplace(names[0], Column::text_owned(fields));
  for (std::size_t r = 0; r < nrows; ++r) {
    std::vector<std::string> cells(src.size());
    for (std::size_t j = 0; j < src.size(); ++j) append_cell(cells[j], *src[j], r);
    out.columns.emplace(names[r + 1], Column::text_owned(std::move(cells)));
  }
  out.names = std::move(names);
  out.nrows = fields.size();
  return out;
}

}  // namespace korv::data

/*
 * Computes grouping, pivoting, summaries, concatenation, joins, filters, sorts and derived
 * columns, each as a new table built from const inputs. A table here is a list of names that gives
 * the column order, a map from name to cells, and a row count. Most operations read the columns
 * they need as texts or as doubles, work out groups, a row mask or a row order, and then build the
 * output from that. Texts decide grouping, joining and equality, while doubles decide sorting,
 * ranges and arithmetic. A column may hold fewer cells than the table has rows, so code that picks
 * cells by row goes through table_cell_or_missing.
 */
#include "services/data/table/table_ops.hpp"

#include "services/common/moments.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/errors.hpp"
#include "services/data/dframe/construct/csv_input.hpp"

namespace korv::data {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The kind's missing cell, from the first cell of a column: NaN, "" or false.
TableCell filler_of(const TableColumn& c) {
  // The cell alternatives are 0 for a number, 1 for text and 2 for a bool. Only the first cell is
  // looked at, so a column is taken to hold one kind, and an empty column counts as numeric.
  if (c.empty() || c.front().index() == 0) return TableCell(std::in_place_index<0>, kNaN);
  if (c.front().index() == 1) return TableCell(std::in_place_index<1>);
  return TableCell(std::in_place_index<2>, false);
}

// Returns a pointer into the table's own map, or null if the name is absent. It stays good only
// while that table lives and keeps the column.
const TableColumn* find_column(const Table& t, const std::string& name) {
  auto it = t.column_map.find(name);
  return it == t.column_map.end() ? nullptr : &it->second;
}

// Ascending, NaN last, ties in input order.
void stable_order(std::vector<std::uint64_t>& order, const std::vector<double>& key) {
  std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
    const double x = key[a], y = key[b];
    // std::stable_sort needs a strict weak ordering, which a bare x < y does not give once NaN is
    // present. A NaN on the left is never less than anything, so two NaNs count as equal and keep
    // their order.
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return x < y;
  });
}

// Packs the two 32-bit slots into one 64-bit number before hashing, so different pairs stay
// different up to that point: (1, 2) becomes 2^32 + 2 = 4294967298.
struct PairHash {
  std::size_t operator()(const std::pair<std::uint32_t, std::uint32_t>& p) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t(p.first) << 32) | p.second);
  }
};

}  // namespace

// Lets callers index a short column by table row: past its end they get the missing cell of the
// column's kind instead of an out-of-range read.
TableCell table_cell_or_missing(const TableColumn& c, std::uint64_t i) {
  return i < c.size() ? c[std::size_t(i)] : filler_of(c);
}

// The match is exact and case-sensitive, with "avg" and "mean" as synonyms. method comes without
// the "Table." prefix, which the error message adds.
TableAgg table_agg_from_word(std::string_view w, std::string_view method) {
  if (w == "sum") return TableAgg::sum;
  if (w == "avg" || w == "mean") return TableAgg::mean;
  if (w == "min") return TableAgg::min;
  if (w == "max") return TableAgg::max;
  if (w == "count") return TableAgg::count;
  if (w == "median") return TableAgg::median;
  throw ValueError("Table." + std::string(method) + ": unknown agg '" + std::string(w) +
                   "', expected one of sum/avg/mean/min/max/count/median");
}

// Takes v by mutable reference because the median sorts it in place. The callers here aggregate
// each group once and do not read it again, so the lost order does not matter. An empty v gives
// 0.0 for every agg, which also keeps min and max from returning their infinite starting values
// for it.
double table_aggregate(std::vector<double>& v, TableAgg agg) {
  if (v.empty()) return 0.0;
  switch (agg) {
    case TableAgg::mean: {
      double s = 0.0;
      for (double x : v) s += x;
      return s / double(v.size());
    }
    case TableAgg::min: {
      double m = std::numeric_limits<double>::infinity();
      // NaN fails the comparison, so min and max pass over it, whereas it carries through a sum or
      // a mean and is included in count.
      for (double x : v) if (x < m) m = x;
      return m;
    }
    case TableAgg::max: {
      double m = -std::numeric_limits<double>::infinity();
      for (double x : v) if (x > m) m = x;
      return m;
    }
    case TableAgg::count: return double(v.size());
    case TableAgg::median: {
      // NaN sorts last, a total order, so the middle is well defined.
      std::stable_sort(v.begin(), v.end(), [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
      });
      const std::size_t n = v.size();
      // An odd count takes the middle value and an even one the mean of the two middle values: {1,
      // 3, 4, 10} gives (3 + 4) / 2 = 3.5.
      return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    case TableAgg::sum: break;
  }
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

// Groups come out in the order in which their keys first appear. Keys b, a, b with values 1, 2, 3
// and sum give the rows (b, 4) and (a, 2).
Table table_group_aggregate(const Table& t, const std::string& group_col, const std::string& value_col, TableAgg agg) {
  const std::vector<std::string> keys = table_column_as_strings(t, group_col);
  const std::vector<double> values = table_column_as_f64(t, value_col);
  // slot and order hold views into the strings of keys, so keys must stay alive and unchanged
  // until the output copies are made. slot maps a key to its position in both order and groups.
  std::unordered_map<std::string_view, std::uint32_t> slot;
  std::vector<std::string_view> order;
  std::vector<std::vector<double>> groups;
  const std::size_t n = std::min(keys.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) {
    // order.size() is read before the key is appended, so a fresh key gets exactly the index that
    // the two pushes below fill.
    auto [it, fresh] = slot.try_emplace(keys[i], std::uint32_t(order.size()));
    if (fresh) {
      order.push_back(keys[i]);
      groups.emplace_back();
    }
    groups[it->second].push_back(values[i]);
  }
  TableColumn gc, vc;
  gc.reserve(order.size());
  vc.reserve(order.size());
  for (std::size_t g = 0; g < order.size(); ++g) {
    // The group column is text whatever kind the source had, and the view is copied into an owned
    // string because keys is gone after the return.
    gc.emplace_back(std::in_place_index<1>, std::string(order[g]));
    vc.emplace_back(std::in_place_index<0>, table_aggregate(groups[g], agg));
  }
  Table out;
  // One name for both columns: the value column takes the repeated-name
  // suffix, so the group texts stay reachable.
  out.names = unique_names({group_col, value_col});
  out.nrows = order.size();
  out.column_map.insert_or_assign(out.names[0], std::move(gc));
  out.column_map.insert_or_assign(out.names[1], std::move(vc));
  return out;
}

// Row and column texts each get a slot at first sight, and values are collected per slot pair.
// Records (n, x, 1), (n, y, 2), (s, x, 3) with sum give columns x and y, with row n holding 1, 2
// and row s holding 3, 0.
Table table_pivot(const Table& t, const std::string& index_col, const std::string& columns_col,
                  const std::string& values_col, TableAgg agg) {
  const std::vector<std::string> rows = table_column_as_strings(t, index_col);
  const std::vector<std::string> cols = table_column_as_strings(t, columns_col);
  const std::vector<double> values = table_column_as_f64(t, values_col);
  std::unordered_map<std::string_view, std::uint32_t> row_slot, col_slot;
  std::vector<std::string_view> row_list, col_list;
  // Holds only the pairs that occur in the data, so a pivot with many empty combinations stores no
  // vectors for them.
  std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, std::vector<double>, PairHash> cells;
  // A row that one of the three columns has no cell for is missing: it adds nothing.
  const std::uint64_t n = std::min<std::uint64_t>({t.nrows, rows.size(), cols.size(), values.size()});
  for (std::uint64_t i = 0; i < n; ++i) {
    auto r = row_slot.try_emplace(rows[i], std::uint32_t(row_list.size()));
    if (r.second) row_list.push_back(rows[i]);
    auto c = col_slot.try_emplace(cols[i], std::uint32_t(col_list.size()));
    if (c.second) col_list.push_back(cols[i]);
    cells[{r.first->second, c.first->second}].push_back(values[i]);
  }
  Table out;
  out.nrows = row_list.size();
  out.names.push_back(index_col);
  for (std::string_view c : col_list) out.names.emplace_back(c);
  // A column text equal to the index name takes the repeated-name suffix.
  out.names = unique_names(std::move(out.names));
  TableColumn ic;
  ic.reserve(row_list.size());
  for (std::string_view r : row_list) ic.emplace_back(std::in_place_index<1>, std::string(r));
  out.column_map.insert_or_assign(out.names[0], std::move(ic));
  for (std::uint32_t c = 0; c < col_list.size(); ++c) {
    TableColumn vc;
    vc.reserve(row_list.size());
    for (std::uint32_t r = 0; r < row_list.size(); ++r) {
      auto it = cells.find({r, c});
      // A combination without records becomes 0.0 for every agg, the same value table_aggregate
      // gives for an empty group.
      vc.emplace_back(std::in_place_index<0>, it == cells.end() ? 0.0 : table_aggregate(it->second, agg));
    }
    // names[0] is the index column, so pivot column c is stored under names[c + 1]. Using the
    // made-unique name keeps it from overwriting the index column.
    out.column_map.insert_or_assign(out.names[c + 1], std::move(vc));
  }
  return out;
}

Table table_describe(const Table& t) {
  static const char* kNames[] = {"column", "count", "mean", "min", "max", "std"};
  // The six columns run parallel to kNames: cols[0] takes the column name and cols[1] to cols[5]
  // take the five numbers in stats.
  TableColumn cols[6];
  for (const std::string& name : t.names) {
    const TableColumn& c = t.column_map.at(name);
    // Columns that are empty or hold any text cell get no summary row. What remains is numbers and
    // bools, and bools count as 1 and 0, so the mean of a bool column is its share of true.
    if (c.empty() || std::any_of(c.begin(), c.end(), [](const TableCell& x) { return x.index() == 1; })) continue;
    std::vector<double> v;
    v.reserve(c.size());
    for (const TableCell& x : c) v.push_back(x.index() == 0 ? std::get<0>(x) : (std::get<2>(x) ? 1.0 : 0.0));
    const double n = double(v.size());
    double s = 0.0, lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double x : v) {
      s += x;
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
    const double mean = s / n;
    // Two passes, the mean's rounding corrected by the deviations' sum.
    const double ss = korv::deviations(v.data(), v.size(), mean).centred(n);
    cols[0].emplace_back(std::in_place_index<1>, name);
    // The deviation is divided by n, not n - 1: {1, 3} has mean 2, squared deviations summing to
    // 2, and std sqrt(2 / 2) = 1.
    const double stats[5] = {n, mean, lo, hi, std::sqrt(ss / n)};
    for (int k = 0; k < 5; ++k) cols[k + 1].emplace_back(std::in_place_index<0>, stats[k]);
  }
  Table out;
  out.nrows = cols[0].size();
  for (int k = 0; k < 6; ++k) {
    out.names.emplace_back(kNames[k]);
    out.column_map.insert_or_assign(kNames[k], std::move(cols[k]));
  }
  return out;
}

// Stacks b under a. Columns are those of a followed by the new ones of b in b's order, so {x, y}
// and {y, z} give x, y, z; the side without a column is filled with the missing cell of the other
// side's kind.
Table table_concat(const Table& a, const Table& b) {
  Table out;
  out.names = a.names;
  {
    // The views point into a.names and not out.names, since out.names grows in the loop and could
    // move its strings.
    const std::unordered_set<std::string_view> in_a(a.names.begin(), a.names.end());
    std::unordered_set<std::string_view> added;
    for (const std::string& n : b.names)
      if (!in_a.count(n) && added.insert(n).second) out.names.push_back(n);
  }
  for (const std::string& n : out.names) {
    if (out.column_map.count(n)) continue;  // a name repeated by select is built once
    const TableColumn* ca = find_column(a, n);
    const TableColumn* cb = find_column(b, n);
    TableColumn c;
    c.reserve((ca ? ca->size() : std::size_t(a.nrows)) + (cb ? cb->size() : std::size_t(b.nrows)));
    // A name comes from at least one of the two tables, so when ca is null cb is not, and the
    // other way round for the next pair. This relies on every listed name having an entry in its
    // table's column map.
    if (ca) c.insert(c.end(), ca->begin(), ca->end());
    else c.insert(c.end(), std::size_t(a.nrows), filler_of(*cb));
    if (cb) c.insert(c.end(), cb->begin(), cb->end());
    else c.insert(c.end(), std::size_t(b.nrows), filler_of(*ca));
    out.column_map.insert_or_assign(n, std::move(c));
  }
  out.nrows = a.nrows + b.nrows;
  return out;
}

Table table_join(const Table& a, const Table& b, const std::string& on, std::string_view how) {
  if (how != "inner" && how != "left")
    throw ValueError("Table.join: unknown how '" + std::string(how) + "', expected one of inner/left");
  const bool left = how == "left";
  const std::vector<std::string> lk = table_column_as_strings(a, on);
  const std::vector<std::string> rk = table_column_as_strings(b, on);
  std::unordered_map<std::string_view, std::vector<std::uint64_t>> index;
  // Rows of b are listed per key in ascending order, so the matches for one row of a come out in
  // b's order. The views in index point into rk, which must outlive it.
  for (std::uint64_t j = 0; j < rk.size(); ++j) index[rk[j]].push_back(j);
  std::vector<const std::string*> lcols, rcols;
  for (const std::string& n : a.names) if (n != on) lcols.push_back(&n);
  for (const std::string& n : b.names) if (n != on) rcols.push_back(&n);
  Table out;
  out.names.push_back(on);
  std::vector<TableColumn> lout(lcols.size()), rout(rcols.size());
  TableColumn kout;
  std::vector<std::string> rnames;
  for (const std::string* n : rcols) {
    const bool clash = std::any_of(lcols.begin(), lcols.end(), [&](const std::string* l) { return *l == *n; });
    // A column of b that shares its name with a non-key column of a is renamed: if both have
    // "price", b's becomes "right_price" and a's keeps its name.
    rnames.push_back(clash ? "right_" + *n : *n);
  }
  std::vector<TableCell> rfill;
  // One filler per column of b, worked out once and reused for each row of a left join that found
  // no match.
  for (const std::string* n : rcols) rfill.push_back(filler_of(b.column_map.at(*n)));
  // Writes the output rows for row i of a: one for each matching row in js, or a single row with
  // fillers when js is null. A key found twice in a and three times in b therefore gives 2 * 3 = 6
  // rows. The key is written as text whatever its source kind.
  auto emit = [&](std::uint64_t i, const std::vector<std::uint64_t>* js) {
    const std::size_t times = js ? js->size() : 1;
    for (std::size_t k = 0; k < times; ++k) {
      kout.emplace_back(std::in_place_index<1>, lk[i]);
      for (std::size_t c = 0; c < lcols.size(); ++c) lout[c].push_back(table_cell_or_missing(a.column_map.at(*lcols[c]), i));
      for (std::size_t c = 0; c < rcols.size(); ++c)
        rout[c].push_back(js ? table_cell_or_missing(b.column_map.at(*rcols[c]), (*js)[k]) : rfill[c]);
    }
  };
  // Walking a in order keeps its row order in the result. An inner join drops rows without a
  // match, and rows of b that match nothing are not emitted in either mode.
  for (std::uint64_t i = 0; i < lk.size(); ++i) {
    auto it = index.find(lk[i]);
    if (it != index.end()) emit(i, &it->second);
    else if (left) emit(i, nullptr);
  }
  // The row count must be taken before kout is moved into the map on the next line.
  out.nrows = kout.size();
  out.column_map.insert_or_assign(on, std::move(kout));
  for (std::size_t c = 0; c < lcols.size(); ++c) {
    out.names.push_back(*lcols[c]);
    out.column_map.insert_or_assign(*lcols[c], std::move(lout[c]));
  }
  for (std::size_t c = 0; c < rcols.size(); ++c) {
    out.names.push_back(rnames[c]);
    out.column_map.insert_or_assign(rnames[c], std::move(rout[c]));
  }
  return out;
}

// Equality is tested on the text form of the cells, so a cell matches when it renders the same as
// the wanted value, even if the two are of different kinds.
Table table_filter_eq(const Table& t, std::string_view name, const TableCell& value) {
  const TableColumn& c = table_column(t, name);
  const std::string target = table_cell_text(value);
  std::vector<std::uint8_t> mask(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) mask[i] = table_cell_text(c[i]) == target;
  return table_filter_rows(t, mask);
}

// A NaN cell fails all four comparisons, so its row is left out whichever op is used.
Table table_filter_cmp(const Table& t, std::string_view name, TableCmp op, double value) {
  const std::vector<double> v = table_column_as_f64(t, name);
  std::vector<std::uint8_t> mask(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double k = v[i];
    switch (op) {
      case TableCmp::gt: mask[i] = k > value; break;
      case TableCmp::ge: mask[i] = k >= value; break;
      case TableCmp::lt: mask[i] = k < value; break;
      case TableCmp::le: mask[i] = k <= value; break;
    }
  }
  return table_filter_rows(t, mask);
}

Table table_filter_in(const Table& t, std::string_view name, const std::vector<std::string>& values) {
  const std::vector<std::string> v = table_column_as_strings(t, name);
  // A hash of the texts: scanning the list for every row was quadratic.
  const std::unordered_set<std::string_view> set(values.begin(), values.end());
  // The mask has one byte per cell of the tested column, 1 to keep the row. An empty list of
  // values matches nothing.
  std::vector<std::uint8_t> mask(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) mask[i] = set.count(v[i]) != 0;
  return table_filter_rows(t, mask);
}

// Sorts row numbers by the numeric key and then gathers every column through them. Keys {3, 1, 2}
// give the order {1, 2, 0}, so the first output row is input row 1; desc turns the order into {0,
// 2, 1}.
Table table_sort_by(const Table& t, std::string_view name, bool desc) {
  std::vector<double> key = table_column_as_f64(t, name);
  // Rows past a short key column's end are missing keys: NaN, sorted last.
  key.resize(std::size_t(t.nrows), kNaN);
  std::vector<std::uint64_t> order(std::size_t(t.nrows));
  std::iota(order.begin(), order.end(), std::uint64_t(0));
  stable_order(order, key);
  if (desc) std::reverse(order.begin(), order.end());
  Table out;
  out.names = t.names;
  out.nrows = t.nrows;
  for (const std::string& n : t.names) {
    // names may list a column twice while the map holds it once, so it is gathered only the first
    // time.
    if (out.column_map.count(n)) continue;
    const TableColumn& c = t.column_map.at(n);
    TableColumn s;
    s.reserve(order.size());
    // Short columns are padded here, so each column of the result has exactly nrows cells.
    for (std::uint64_t i : order) s.push_back(table_cell_or_missing(c, i));
    out.column_map.insert_or_assign(n, std::move(s));
  }
  return out;
}

// Works on a full copy of the table. An existing column of that name is replaced and keeps its
// place in the order, while a new one goes last. nrows is not adjusted to the number of values.
Table table_put_column(const Table& t, const std::string& name, std::vector<double> values) {
  Table out = t;
  TableColumn c;
  c.reserve(values.size());
  for (double x : values) c.emplace_back(std::in_place_index<0>, x);
  if (!out.column_map.count(name)) out.names.push_back(name);
  out.column_map.insert_or_assign(name, std::move(c));
  return out;
}

std::vector<double> rolling_mean_values(const std::vector<double>& v, std::uint64_t window) {
  const std::uint64_t w = window ? window : 1;
  std::vector<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The test before the subtraction keeps the unsigned value from wrapping in the first rows.
    // Those rows average what is there so far: {2, 4, 6} with window 2 gives 2, 3, 5.
    const std::size_t lo = i + 1 >= w ? std::size_t(i + 1 - w) : 0;
    double s = 0.0;
    // Each window is summed afresh, which costs rows times window but carries no rounding error
    // along and confines a NaN to the windows that contain it.
    for (std::size_t k = lo; k <= i; ++k) s += v[k];
    out[i] = s / double(i - lo + 1);
  }
  return out;
}

std::vector<double> cumsum_values(const std::vector<double>& v) {
  std::vector<double> out(v.size());
  double s = 0.0;
  // Stores the running total after adding each value: {1, 2, 3} gives 1, 3, 6. A NaN stays in the
  // total for all later rows.
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = s += v[i];
  return out;
}

std::vector<double> pct_change_values(const std::vector<double>& v) {
  std::vector<double> out(v.size(), 0.0);
  // The change is a fraction, not a percentage: {50, 75} gives 0 and 0.5. The first row has no
  // predecessor and a zero predecessor cannot be divided by, so both give 0.0.
  for (std::size_t i = 1; i < v.size(); ++i) out[i] = v[i - 1] == 0.0 ? 0.0 : (v[i] - v[i - 1]) / v[i - 1];
  return out;
}

std::vector<double> rank_values(const std::vector<double>& v, bool desc) {
  std::vector<std::uint64_t> order(v.size());
  std::iota(order.begin(), order.end(), std::uint64_t(0));
  stable_order(order, v);
  if (desc) std::reverse(order.begin(), order.end());
  std::vector<double> out(v.size());
  // Inverts the order, which lists row numbers by rank, into a rank per row starting at 1. {30,
  // 10, 20} has the order {1, 2, 0} and the ranks {3, 1, 2}. Equal values get different,
  // consecutive ranks.
  for (std::size_t j = 0; j < order.size(); ++j) out[order[j]] = double(j + 1);
  return out;
}

std::vector<double> zscore_values(const std::vector<double>& v) {
  // A divisor of 1 for an empty column avoids 0 / 0; the result is then simply empty.
  const double d = v.empty() ? 1.0 : double(v.size());
  double s = 0.0;
  for (double x : v) s += x;
  const double mean = s / d;
  // Centred in two parts (the rounded mean, then the mean deviation from
  // it), which keeps the digits of values far from zero; a spread at the
  // rounding of the values' own scale counts as none.
  const korv::Deviations dev = korv::deviations(v.data(), v.size(), mean);
  const double residual = v.empty() ? 0.0 : dev.sum / d;
  double scale = 0;
  for (double x : v) scale = std::max(scale, std::fabs(x));
  const double unit = 4 * std::numeric_limits<double>::epsilon() * scale;
  double sd = std::sqrt(dev.centred(d) / d);
  // Written as a negated comparison so that a NaN sd is caught as well. The tiny floor avoids a
  // division by zero: a constant column whose deviations cancel gives 0. For an ordinary column
  // such as {1, 3}, mean 2 and sd 1 give -1 and 1.
  if (!(sd > unit)) sd = 1e-12;
  std::vector<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = ((v[i] - mean) - residual) / sd;
  return out;
}

// The error text names with_column outright, so another caller would report under that name.
TableOp table_op_from_word(std::string_view op) {
  if (op == "add") return TableOp::add;
  if (op == "sub") return TableOp::sub;
  if (op == "mul") return TableOp::mul;
  if (op == "div") return TableOp::div;
  throw ValueError("Table.with_column: unknown op '" + std::string(op) + "', expected one of add/sub/mul/div");
}

// The result is as long as the shorter operand. Division by zero gives 0.0 instead of infinity or
// NaN, in line with pct_change_values.
std::vector<double> arithmetic_values(const std::vector<double>& l, const std::vector<double>& r, TableOp op) {
  const std::size_t n = std::min(l.size(), r.size());
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (op) {
      case TableOp::add: out[i] = l[i] + r[i]; break;
      case TableOp::sub: out[i] = l[i] - r[i]; break;
      case TableOp::mul: out[i] = l[i] * r[i]; break;
      case TableOp::div: out[i] = r[i] == 0.0 ? 0.0 : l[i] / r[i]; break;
    }
  }
  return out;
}

}  // namespace korv::data

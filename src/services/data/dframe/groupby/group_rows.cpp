/*
 * Groups a frame's rows by the text of their key columns, then reduces each group to a row,
 * spreads a group's result back over its rows, or picks rows from each group. group_rows gives
 * every row a group id and every group its key texts; group_values folds a value column over those
 * ids through the shared statistics kernel, or in two passes for a standard deviation.
 * group_aggregate has a shorter path for a single key, where chunks of rows are grouped and folded
 * together and then joined in order. Nothing is kept between calls, and input frames are only
 * read.
 */
#include "services/data/dframe/groupby/group_rows.hpp"

#include "services/common/moments.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/errors.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/groupby.hpp"
#include "services/data/dframe/series.hpp"
#include "services/data/dframe/text_codes.hpp"
#include "platform/sync/parallel.hpp"

namespace korv::data {

namespace {


// Key columns go in before any result column, one row per group. They are text whatever the kind
// of the source column.
void add_key_columns(FrameData& out, const std::vector<std::string>& keys, const RowGroups& g) {
  for (std::size_t k = 0; k < keys.size() && k < g.key_texts.size(); ++k) {
    out.names.push_back(keys[k]);
    out.columns.insert_or_assign(keys[k], Column::text_owned(g.key_texts[k]));
  }
}

// Result columns that share a name with a key or an earlier result take the
// repeated-name suffix, so every column stays reachable.
void add_value_column(FrameData& out, const std::string& name, std::vector<double> v) {
  // Only the last entry of the returned list is used, so the names already in out stay as they are
  // and the new one alone can change.
  std::vector<std::string> names = out.names;
  names.push_back(name);
  std::string unique = unique_names(std::move(names)).back();
  out.names.push_back(unique);
  out.columns.insert_or_assign(std::move(unique), Column::num(std::move(v)));
}

// Callers gather rows group by group; sorting restores the frame's order. Groups holding rows {0,
// 2} and {1} arrive as 0, 2, 1 and leave as 0, 1, 2.
FrameData take_sorted(const FrameData& f, std::vector<std::uint64_t> rows) {
  std::sort(rows.begin(), rows.end());
  return take_rows(f, rows);
}

// Inverts the ids: [0, 1, 0] gives {0, 2} and {1}. Rows are ascending within a group, which
// group_tail and group_nth need to find the last or nth one.
std::vector<std::vector<std::uint64_t>> members(const RowGroups& g) {
  std::vector<std::vector<std::uint64_t>> m(g.groups());
  for (std::size_t i = 0; i < g.ids.size(); ++i) m[g.ids[i]].push_back(i);
  return m;
}

// The count is requested in every case, because finish_groups divides by it for a mean and uses it
// to spot a group without values. A standard deviation never gets here: both callers handle it
// elsewhere.
unsigned group_needs(GroupAgg agg) {
  return agg == GroupAgg::count                       ? kGroupCount
         : agg == GroupAgg::min || agg == GroupAgg::max ? kGroupMinMax | kGroupCount
                                                        : kGroupSum | kGroupCount;
}

// A group whose values are all NaN has a count of 0. Its sum stays 0, while its minimum and
// maximum become kNoStatistic, since the stored ones are still the starting infinities.
std::vector<double> finish_groups(const GroupStats& s, GroupAgg agg) {
  const std::size_t G = s.count.size();
  std::vector<double> out(G);
  for (std::size_t q = 0; q < G; ++q) {
    const bool none = s.count[q] == 0;
    switch (agg) {
      case GroupAgg::count: out[q] = double(s.count[q]); break;
      case GroupAgg::sum: out[q] = s.sum[q]; break;
      case GroupAgg::min: out[q] = none ? korv::kNoStatistic : s.min[q]; break;
      case GroupAgg::max: out[q] = none ? korv::kNoStatistic : s.max[q]; break;
      default: out[q] = korv::mean_of_sum(s.sum[q], s.count[q]); break;
    }
  }
  return out;
}

// A chunk's statistics of every value column over the groups of its own
// table, in the order its rows first show them.
struct ChunkGroups {
  // A text's id in this table is also its index in the vectors of every entry of cols, so the
  // table and the statistics must grow together.
  TextTable table;
  std::vector<GroupStats> cols;
};

// Adds one group with the starting values of new_group_stats: a finite value beats either
// infinity, and a sum or count starts from zero.
void add_group(GroupStats& s) {
  s.sum.push_back(0.0);
  s.min.push_back(std::numeric_limits<double>::infinity());
  s.max.push_back(-std::numeric_limits<double>::infinity());
  s.count.push_back(0);
}

// Needs is a template argument so that the choice of statistics is settled at compile time and not
// tested for each value.
template <unsigned Needs, class At>
void fold_chunk(ChunkGroups& cg, At&& at, const std::vector<const double*>& vals, std::size_t lo, std::size_t hi) {
  const std::size_t m = vals.size();
  for (std::size_t i = lo; i < hi; ++i) {
    const std::uint32_t q = cg.table.find_or_add(at(i));
    // New texts are expected to get the next free id, so an id equal to the current length marks a
    // group just added. The test reads cols[0], which must exist even when there is no value
    // column.
    if (q == cg.cols[0].count.size())
      for (GroupStats& s : cg.cols) add_group(s);
    for (std::size_t j = 0; j < m; ++j) {
      const double x = vals[j][i];
      // The skip comes after the group was added, so a key with nothing but NaN values still gets
      // a row in the result.
      if (std::isnan(x)) continue;
      GroupStats& s = cg.cols[j];
      if constexpr ((Needs & kGroupSum) != 0) s.sum[q] += x;
      if constexpr ((Needs & kGroupMinMax) != 0) {
        if (x < s.min[q]) s.min[q] = x;
        if (x > s.max[q]) s.max[q] = x;
      }
      if constexpr ((Needs & kGroupCount) != 0) ++s.count[q];
    }
  }
}

// Chooses the source of the texts once per chunk, not once per row: a text column is read through
// its own views, another kind through the strings held in t.own.
template <unsigned Needs>
void fold_chunk_of(ChunkGroups& cg, const ColumnTexts& t, const std::vector<const double*>& vals, std::size_t lo,
                   std::size_t hi) {
  if (t.c->kind() == ColKind::Text) {
    const std::string_view* v = t.c->texts().values.data();
    fold_chunk<Needs>(cg, [v](std::size_t i) { return v[i]; }, vals, lo, hi);
  } else {
    const std::string* v = t.own.data();
    fold_chunk<Needs>(cg, [v](std::size_t i) { return std::string_view(v[i]); }, vals, lo, hi);
  }
}

// One key whose texts are as long as every value column: each chunk of
// rows is coded and folded in one pass into its own groups, and the chunks
// are joined in order, so no per-row group list is written or read again.
// Chunks and the order of their joining are those of group_stats, so every
// sum is the one the grouping and the kernel give apart.
FrameData one_key_aggregate(const FrameData& f, const std::string& key, const ColumnTexts& texts,
                            const std::vector<std::string>& names, GroupAgg agg) {
  const std::size_t n = texts.size();
  std::vector<const double*> vals;
  // Bare pointers into f, indexed by row up to texts.size(). group_aggregate checks that the
  // lengths match before it comes here.
  for (const std::string& name : names) vals.push_back(f.columns.at(name).nums().data());
  const std::size_t m = vals.size();
  const std::size_t c = group_chunk_len(n);
  // Rounds up. 10000 rows have a chunk length of 4096 and make 3 chunks, the last of 1808 rows; 0
  // rows make none, and the result is columns without rows.
  const std::size_t nchunks = (n + c - 1) / c;
  const unsigned needs = group_needs(agg);
  std::vector<ChunkGroups> chunks(nchunks);
  par::parallel_for(std::size_t(0), nchunks, [&](std::size_t k) {
    // Each task writes its own element alone, so the tasks need no lock.
    ChunkGroups& cg = chunks[k];
    // At least one set of statistics, even without value columns, because fold_chunk tells new
    // groups by the length of the first.
    cg.cols.resize(std::max<std::size_t>(m, 1));
    const std::size_t lo = k * c, hi = std::min(n, lo + c);
    switch (needs) {
      case kGroupCount: fold_chunk_of<kGroupCount>(cg, texts, vals, lo, hi); break;
      case kGroupMinMax | kGroupCount: fold_chunk_of<kGroupMinMax | kGroupCount>(cg, texts, vals, lo, hi); break;
      default: fold_chunk_of<kGroupSum | kGroupCount>(cg, texts, vals, lo, hi); break;
    }
  });
  TextTable all;
  std::size_t most = 0;
  // The chunk tables' sizes added up bound the number of distinct texts, since a text found in
  // several chunks is counted for each.
  for (const ChunkGroups& cg : chunks) most += cg.table.size();
  all.reserve(most);
  std::vector<std::vector<std::uint32_t>> remap(nchunks);
  for (std::size_t k = 0; k < nchunks; ++k) {
    const TextTable& t = chunks[k].table;
    remap[k].resize(t.size());
    // Maps a chunk's ids to the joined ones, reusing the stored words and hash of each text. If
    // chunk 0 saw b, a and chunk 1 saw a, c, the joined order is b, a, c and remap[1] is {1, 2}.
    // Going through the chunks in order keeps groups in order of first appearance.
    for (std::size_t q = 0; q < t.size(); ++q) remap[k][q] = all.find_or_add(t.keys()[q], t.words(q), t.hash(q));
  }
  const std::size_t G = all.size();
  FrameData out;
  out.names.push_back(key);
  {
    // The table's keys are views into texts, which ends with the caller, so the result gets its
    // own copies.
    std::vector<std::string> key_texts(all.keys().begin(), all.keys().end());
    out.columns.insert_or_assign(key, Column::text_owned(std::move(key_texts)));
  }
  for (std::size_t j = 0; j < m; ++j) {
    GroupStats s = new_group_stats(G);
    for (std::size_t k = 0; k < nchunks; ++k) {
      const GroupStats& p = chunks[k].cols[j];
      const std::uint32_t* to = remap[k].data();
      for (std::size_t q = 0; q < p.count.size(); ++q) {
        const std::uint32_t g = to[q];
        // Statistics that were not requested still hold their starting values, so joining them
        // changes nothing.
        s.sum[g] += p.sum[q];
        if (p.min[q] < s.min[g]) s.min[g] = p.min[q];
        if (p.max[q] > s.max[g]) s.max[g] = p.max[q];
        s.count[g] += p.count[q];
      }
    }
    add_value_column(out, names[j], finish_groups(s, agg));
  }
  out.nrows = G;
  return out;
}

}  // namespace

// ids[i] is the group of row i, and key_texts[k][q] the text of key k in group q. A single key is
// coded directly from its texts; several keys are compared row by row through a hash.
RowGroups group_rows(const FrameData& f, const std::vector<std::string>& keys) {
  if (keys.empty()) throw ValueError("groupby needs at least one key column");
  std::vector<const Column*> cols;
  for (const std::string& k : keys) cols.push_back(&column_by_name(f, k));
  RowGroups g;
  g.key_texts.resize(keys.size());
  if (keys.size() == 1) {
    const ColumnTexts texts = column_texts(*cols[0]);  // the codes' views point here
    TextCodes codes = encode_texts(texts, true);
    // Copied into g because the distinct texts are views into texts, which is gone after the
    // return.
    g.key_texts[0].assign(codes.distinct.begin(), codes.distinct.end());
    g.ids = std::move(codes.ids);
    return g;
  }
  const std::size_t n = std::size_t(f.nrows);
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_hash;
  std::vector<std::size_t> first;
  g.ids.reserve(n);
  for (std::size_t p = 0; p < n; ++p) {
    auto& bucket = by_hash[row_hash(cols, p)];
    // Starts as the next free id and keeps that value unless a group in the bucket matches. Cells
    // are compared with the first row of each candidate group, so different keys with equal hashes
    // stay apart.
    std::uint32_t id = std::uint32_t(first.size());
    for (std::uint32_t cand : bucket) {
      bool eq = true;
      for (const Column* c : cols) eq = eq && key_cells_equal(*c, first[cand], *c, p);
      if (eq) {
        id = cand;
        break;
      }
    }
    if (id == first.size()) {
      first.push_back(p);
      bucket.push_back(id);
    }
    g.ids.push_back(id);
  }
  for (std::size_t k = 0; k < cols.size(); ++k) {
    g.key_texts[k].reserve(first.size());
    // The first row of a group stands for all of it, as its key cells compared equal to those of
    // the later rows.
    for (std::size_t r : first) g.key_texts[k].push_back(format_cell(*cols[k], r));
  }
  return g;
}

// Words match exactly, case included; method serves only the error text.
GroupAgg group_agg_from_word(std::string_view w, std::string_view method) {
  if (w == "mean") return GroupAgg::mean;
  if (w == "sum") return GroupAgg::sum;
  if (w == "min") return GroupAgg::min;
  if (w == "max") return GroupAgg::max;
  if (w == "count") return GroupAgg::count;
  if (w == "std") return GroupAgg::std;
  throw ValueError("KorvDFrameGroupBy." + std::string(method) + ": unknown aggregation '" + std::string(w) +
                   "', expected one of mean/sum/min/max/count/std");
}

std::vector<double> group_values(const std::vector<double>& v, const RowGroups& g, GroupAgg agg) {
  const std::size_t G = g.groups();
  std::vector<double> out(G);
  if (agg == GroupAgg::std) {
    // Population deviation (divisor n) of each group's values.
    std::vector<double> sum(G, 0.0);
    std::vector<std::uint64_t> cnt(G, 0);
    const std::size_t n = std::min(v.size(), g.ids.size());
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isnan(v[i])) {
        sum[g.ids[i]] += v[i];
        ++cnt[g.ids[i]];
      }
    // Deviations from each group's rounded mean, their own sums correcting it.
    std::vector<Deviations> dev(G);
    // Turns sums into means in place, which the second pass over the rows needs complete. A group
    // without values is left out to avoid dividing by zero. Values 2 and 4 give mean 3, deviations
    // -1 and 1, and a result of sqrt(2 / 2) = 1.
    for (std::size_t q = 0; q < G; ++q)
      if (cnt[q]) sum[q] /= double(cnt[q]);
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isnan(v[i])) dev[g.ids[i]].add(v[i], sum[g.ids[i]]);
    for (std::size_t q = 0; q < G; ++q) out[q] = korv::std_dev_of(dev[q], cnt[q], 0);
    return out;
  }
  const unsigned needs = group_needs(agg);
  return finish_groups(group_stats(v, g.ids, G, group_chunk_len(v.size()), needs), agg);
}

// Aggregates the number columns that are not keys, in frame order; text and boolean columns are
// left out of the result.
FrameData group_aggregate(const FrameData& f, const std::vector<std::string>& keys, GroupAgg agg) {
  std::vector<std::string> names;
  for (const std::string& name : f.names) {
    const Column& c = f.columns.at(name);
    if (c.kind() == ColKind::Num && std::find(keys.begin(), keys.end(), name) == keys.end()) names.push_back(name);
  }
  // The one-pass path can't serve a standard deviation, which needs each group's mean before its
  // deviations.
  if (keys.size() == 1 && agg != GroupAgg::std) {
    const ColumnTexts texts = column_texts(column_by_name(f, keys[0]));  // the table's views point here
    bool even = true;
    // That path reads every value column at each row of the key, so one column of another length
    // sends the whole call to the general path.
    for (const std::string& name : names) even = even && f.columns.at(name).size() == texts.size();
    if (even) return one_key_aggregate(f, keys[0], texts, names, agg);
  }
  const RowGroups g = group_rows(f, keys);
  FrameData out;
  add_key_columns(out, keys, g);
  for (const std::string& name : names) add_value_column(out, name, group_values(f.columns.at(name).nums(), g, agg));
  out.nrows = g.groups();
  return out;
}

// Counts rows, not values, so NaN cells elsewhere in a row make no difference. A key that is
// itself called "size" keeps its name and the result takes the suffix.
FrameData group_size(const FrameData& f, const std::vector<std::string>& keys) {
  const RowGroups g = group_rows(f, keys);
  std::vector<double> size(g.groups(), 0.0);
  for (std::uint32_t id : g.ids) size[id] += 1.0;
  FrameData out;
  add_key_columns(out, keys, g);
  add_value_column(out, "size", std::move(size));
  out.nrows = g.groups();
  return out;
}

// Rows are grouped once for the whole spec, and results follow its order. A column listed twice,
// say for min and max, gives two results, the second with a suffixed name.
FrameData group_agg_spec(const FrameData& f, const std::vector<std::string>& keys,
                         const std::vector<std::pair<std::string, GroupAgg>>& spec) {
  const RowGroups g = group_rows(f, keys);
  FrameData out;
  add_key_columns(out, keys, g);
  for (const auto& [name, agg] : spec) {
    const Column& c = column_by_name(f, name);
    // A column of another kind is converted to numbers first; number columns are used as they are.
    const std::vector<double> v = c.kind() == ColKind::Num ? c.nums() : column_as_f64(c);
    add_value_column(out, name, group_values(v, g, agg));
  }
  out.nrows = g.groups();
  return out;
}

FrameData group_transform(const FrameData& f, const std::vector<std::string>& keys, std::string_view col,
                          std::string_view word, GroupAgg agg) {
  const RowGroups g = group_rows(f, keys);
  const std::vector<double> per = group_values(column_as_f64(column_by_name(f, col)), g, agg);
  std::vector<double> wide(g.ids.size());
  // Each row receives its group's result: ids [0, 1, 0] with per [10, 20] give [10, 20, 10].
  for (std::size_t i = 0; i < g.ids.size(); ++i) wide[i] = per[g.ids[i]];
  return with_suffixed_column(f, col, word, Column::num(std::move(wide)));
}

// Takes rows in one forward pass until a group has n of them, so they are already in frame order
// and need no sort.
FrameData group_head(const FrameData& f, const std::vector<std::string>& keys, std::uint64_t n) {
  const RowGroups g = group_rows(f, keys);
  std::vector<std::uint64_t> seen(g.groups(), 0), rows;
  for (std::size_t i = 0; i < g.ids.size(); ++i)
    if (seen[g.ids[i]] < n) {
      ++seen[g.ids[i]];
      rows.push_back(i);
    }
  return take_rows(f, rows);
}

FrameData group_tail(const FrameData& f, const std::vector<std::string>& keys, std::uint64_t n) {
  std::vector<std::uint64_t> rows;
  for (const auto& m : members(group_rows(f, keys))) {
    // Limited to the group's size before narrowing, so a large n takes the whole group and the
    // iterator below can't step before its start.
    const std::size_t k = std::size_t(std::min<std::uint64_t>(n, m.size()));
    rows.insert(rows.end(), m.end() - std::ptrdiff_t(k), m.end());
  }
  return take_sorted(f, std::move(rows));
}

// A negative n counts from the end of each group, and a group without such a row adds nothing. In
// a group of 3, n = -1 gives back = 1 and index 2, n = -3 gives index 0, and both n = 3 and n = -4
// are skipped.
FrameData group_nth(const FrameData& f, const std::vector<std::string>& keys, std::int64_t n) {
  std::vector<std::uint64_t> rows;
  for (const auto& m : members(group_rows(f, keys))) {
    const std::uint64_t k = m.size();
    // Unsigned arithmetic: no overflow for any n.
    const std::uint64_t back = n < 0 ? 0 - std::uint64_t(n) : 0;
    if (n >= 0 ? std::uint64_t(n) < k : back <= k) rows.push_back(m[std::size_t(n >= 0 ? std::uint64_t(n) : k - back)]);
  }
  return take_sorted(f, std::move(rows));
}

}  // namespace korv::data

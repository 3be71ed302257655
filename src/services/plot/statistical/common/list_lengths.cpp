/*
 * Builds one-line notes about chart lists whose sizes or indices do not fit together and hands
 * each finished line to diag::write_line. The length notes share a path: given_span finds the
 * shortest and longest list given, equal ends mean silence, and append_list_lengths words the
 * sizes under the keys the payload used. The index notes scan link or item positions, spell out
 * the first six offenders and count the rest. say_link_drops runs both kinds over a graph's lists,
 * in an order that keeps a missing end from being named again as a bad index. Nothing here changes
 * the caller's lists; the functions only report.
 */
#include "services/plot/statistical/common/list_lengths.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/registry/call_audit.hpp"

namespace korv::plot {

namespace {

// A data list's key as the payload wrote it: its second key ("x_values" for
// "x") where the call's payload used that one.
std::string_view key_given(std::string_view key) {
  const std::uint8_t id = chart_data_field_id(key);
  // Has to come before the id is used below as a shift count and as an index into
  // CHART_DATA_ALT_KEYS.
  if (id == CHART_DATA_NONE) return key;
  const audit::CallAudit* a = audit::chart_audit();
  // Bit `id` of data_alt_keys marks a field given under its second key. With no audit at hand the
  // key stays as passed.
  return a && (a->data_alt_keys >> id & 1) ? CHART_DATA_ALT_KEYS[id] : key;
}

}  // namespace

void append_list_lengths(std::string& line, std::initializer_list<GivenList> lists) {
  // Counted first so that the loop knows which list is the last and takes " and " before it; lists
  // of size 0 count neither here nor in `i`.
  std::size_t n = 0;
  for (const GivenList& l : lists) n += l.size ? 1 : 0;
  std::size_t i = 0;
  for (const GivenList& l : lists) {
    if (!l.size) continue;
    if (i) line += i + 1 == n ? " and " : ", ";
    line.append("'").append(key_given(l.key)).append("' ");
    // Only the first list carries the verb and the noun; the later ones give just key and number.
    if (!i) line += "holds ";
    line += std::to_string(l.size);
    if (!i) line += l.size == 1 ? " item" : " items";
    ++i;
  }
}

namespace {

// The shortest and longest of the lists given (0 and 0 when none was).
std::pair<std::size_t, std::size_t> given_span(std::initializer_list<GivenList> lists) {
  // `lo` starts at the maximum so that the first given list replaces it; `hi` still 0 after the
  // loop means no list was given.
  std::size_t lo = std::numeric_limits<std::size_t>::max(), hi = 0;
  for (const GivenList& l : lists) {
    if (!l.size) continue;
    lo = std::min(lo, l.size);
    hi = std::max(hi, l.size);
  }
  return {hi ? lo : 0, hi};
}

}  // namespace

// The count named is the shortest given list, so sizes 5, 0 and 3 say "the first 3": the 0 is a
// list not given. The test for equal lengths is repeated in say_lengths_differ; here it spares
// building the text.
bool say_first_drawn(std::string_view family, std::initializer_list<GivenList> lists, std::string_view items) {
  const auto [lo, hi] = given_span(lists);
  if (lo == hi) return false;
  std::string what = "the first " + std::to_string(lo) + " ";
  what.append(items).append(" are drawn");
  return say_lengths_differ(family, lists, what);
}

bool say_lengths_differ(std::string_view family, std::initializer_list<GivenList> lists, std::string_view what) {
  const auto [lo, hi] = given_span(lists);
  // Also true when one list or none was given, as there is nothing to compare.
  if (lo == hi) return false;
  std::string line = "korvanth: ";
  line.append(family).append(": ");
  append_list_lengths(line, lists);
  line += ": ";
  if (what.empty()) line.append("the first ").append(std::to_string(lo)).append(" of each are drawn");
  else line.append(what);
  line += '\n';
  diag::write_line(line);
  return true;
}

bool say_past(std::string_view family, GivenList items, GivenList extra, std::string_view what) {
  // Past this test both sizes are above 0 and differ, so say_lengths_differ writes and returns
  // true.
  if (items.size == 0 || extra.size <= items.size) return false;
  return say_lengths_differ(family, {items, extra}, what);
}

bool say_grid_cells(std::string_view family, std::string_view rows_key, std::size_t rows, std::string_view cols_key,
                    std::size_t cols, std::size_t values) {
  // Besides skipping an empty grid, this keeps the division by `rows` below from dividing by zero.
  if (rows == 0 || cols == 0) return false;
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  // The product is held at the largest size_t instead of wrapping round; a wrapped count could
  // match `values` by chance and hide the mismatch.
  const std::size_t cells = cols > kMost / rows ? kMost : rows * cols;
  if (values == cells) return false;
  std::string line = "korvanth: ";
  line.append(family).append(": 'values' holds ").append(std::to_string(values)).append(" items and the ");
  line.append(std::to_string(rows)).append(" '").append(rows_key).append("' ");
  // An empty `cols_key` changes only the wording: the cells are still rows * cols, so a square
  // grid needs `cols` passed equal to `rows`.
  if (cols_key.empty()) line.append("make a square grid of ");
  else line.append("by ").append(std::to_string(cols)).append(" '").append(cols_key).append("' make ");
  line.append(std::to_string(cells)).append(" cells: ");
  if (values > cells) {
    const std::size_t past = values - cells;
    line.append("the ").append(std::to_string(past)).append(past == 1 ? " value past the last cell is left out"
                                                                      : " values past the last cell are left out");
  } else {
    line.append("no chart drawn; the grid takes one value per cell, row by row");
  }
  line += '\n';
  diag::write_line(line);
  return true;
}

namespace {

// One body for both index widths. An empty `to` means each item has a single index; otherwise an
// item is a pair and is named once, even when both its indices are outside.
template <class Int>
std::size_t indices_outside(std::string_view family, std::string_view items, std::string_view keys,
                            std::span<const Int> from, std::span<const Int> to, std::size_t count, std::size_t size,
                            std::string_view of_key, std::string_view fate) {
  constexpr std::size_t kNamed = 6;  // a long list names its first few and counts the rest
  // With `size` 0 every index is outside.
  const auto outside = [&](Int v) { return v < 0 || static_cast<std::uint64_t>(v) >= size; };
  std::string named;
  std::size_t bad = 0;
  // Cut to the lists' own lengths, so a `count` larger than either is never read past the end.
  count = std::min(count, from.size());
  if (!to.empty()) count = std::min(count, to.size());
  for (std::size_t k = 0; k < count; ++k) {
    if (!outside(from[k]) && (to.empty() || !outside(to[k]))) continue;
    if (bad < kNamed) {
      named.append(bad ? ", #" : "#").append(std::to_string(k)).append(" (");
      named.append(std::to_string(from[k]));
      if (!to.empty()) named.append(" -> ").append(std::to_string(to[k]));
      named.push_back(')');
    }
    // Counted past the named ones too: 8 offenders give six names and "and 2 more", and 8 is
    // returned.
    ++bad;
  }
  if (bad == 0) return 0;
  std::string line = "korvanth: ";
  line.append(family).append(": ").append(items).append(" ").append(named);
  if (bad > kNamed) line.append(" and ").append(std::to_string(bad - kNamed)).append(" more");
  line.append(" ").append(fate).append(": ").append(keys).append(to.empty() ? " holds" : " hold");
  line.append(" indices into the ").append(std::to_string(size));
  line.append(size == 1 ? " item of '" : " items of '").append(of_key).append("'");
  // Left out for an empty list, where size - 1 would wrap to the largest size_t.
  if (size) line.append(" (0 to ").append(std::to_string(size - 1)).append(")");
  line += '\n';
  diag::write_line(line);
  return bad;
}

}  // namespace

std::size_t name_indices_outside(std::string_view family, std::string_view items, std::string_view keys,
                                 std::span<const std::int32_t> from, std::span<const std::int32_t> to,
                                 std::size_t count, std::size_t size, std::string_view of_key,
                                 std::string_view fate) {
  return indices_outside(family, items, keys, from, to, count, size, of_key, fate);
}

std::size_t name_indices_outside(std::string_view family, std::string_view items, std::string_view keys,
                                 std::span<const std::int64_t> from, std::span<const std::int64_t> to,
                                 std::size_t count, std::size_t size, std::string_view of_key,
                                 std::string_view fate) {
  return indices_outside(family, items, keys, from, to, count, size, of_key, fate);
}

std::size_t name_self_links(std::string_view family, std::span<const std::int32_t> from,
                            std::span<const std::int32_t> to, std::size_t count, std::size_t nodes) {
  constexpr std::size_t kNamed = 6;
  count = std::min({count, from.size(), to.size()});
  std::string named;
  std::size_t bad = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // The ends are equal here, so checking `from` covers both. A self link outside the nodes is
    // passed over: with 3 nodes, 2 -> 2 is named and 5 -> 5 is not, as it is an index past the
    // end.
    if (from[k] != to[k] || from[k] < 0 || static_cast<std::size_t>(from[k]) >= nodes) continue;
    // `bad` is already raised inside the block, so the first name sees 1 and takes no comma.
    if (bad++ < kNamed) {
      named.append(bad > 1 ? ", #" : "#").append(std::to_string(k)).append(" (");
      named.append(std::to_string(from[k])).append(" -> ").append(std::to_string(to[k])).push_back(')');
    }
  }
  if (bad == 0) return 0;
  std::string line = "korvanth: ";
  line.append(family).append(bad == 1 ? ": link " : ": links ").append(named);
  if (bad > kNamed) line.append(" and ").append(std::to_string(bad - kNamed)).append(" more");
  line.append(" left out: a link joins two different nodes\n");
  diag::write_line(line);
  return bad;
}

void say_node_lists(std::string_view family, std::size_t labels, std::size_t parents, std::size_t values) {
  // No parents means no hierarchy to compare. One differing list is enough to go on: labels 4,
  // parents 4, values 3 says the first 3 nodes are drawn.
  if (parents == 0 || (parents == labels && parents == values)) return;
  say_lengths_differ(family, {{"labels", labels}, {"parents", parents}, {"values", values}},
                     "the first " + std::to_string(std::min({labels, parents, values})) + " nodes are drawn");
}

void say_link_drops(std::string_view family, std::span<const std::int32_t> from, std::span<const std::int32_t> to,
                    const std::optional<std::vector<double>>& weights, std::size_t nodes, bool weights_pair) {
  const std::size_t nw = weights ? weights->size() : 0;
  if (weights) name_missing(family, "a link's weight is a number; the link is not drawn", {}, *weights);
  std::size_t links = std::min(from.size(), to.size());
  // Weights that were not given do not shorten the links, even with `weights_pair`.
  if (weights_pair && weights) links = std::min(links, nw);
  const std::string drawn = "the first " + std::to_string(links) + " links are drawn";
  if (weights_pair) {
    say_lengths_differ(family, {{"edges_i", from.size()}, {"edges_j", to.size()}, {"edges_w", nw}}, drawn);
  } else {
    say_lengths_differ(family, {{"edges_i", from.size()}, {"edges_j", to.size()}}, drawn);
    // Weights are compared with the paired links, since a difference between the ends has its own
    // line above. Ends of 5 and 4 with 3 weights make 4 links, and the last one weighs 1.
    if (nw && nw != links && links)
      say_lengths_differ(family, {{"edges_w", nw}, {"links", links}},
                         nw < links ? "the links past the weights weigh 1" : "the weights past the links are left out");
  }
  // A link with a missing end (NaN, an infinity, a null) joins nothing: it is
  // named as missing, not as an index past the nodes.
  std::vector<double> ends;
  // Looks for the first missing end and builds `ends` only then, so an empty `ends` below means
  // none is missing. The inner loop marks the rest with NaN, which is why the outer one stops.
  for (std::size_t k = 0; k < links; ++k)
    if (from[k] == INDEX_MISSING || to[k] == INDEX_MISSING) {
      ends.assign(links, 0.0);
      for (std::size_t m = k; m < links; ++m)
        if (from[m] == INDEX_MISSING || to[m] == INDEX_MISSING) ends[m] = std::numeric_limits<double>::quiet_NaN();
      break;
    }
  if (ends.empty()) {
    // Skipped without labelled nodes, where every link would count as outside.
    if (nodes) name_indices_outside(family, "links", "'edges_i' and 'edges_j'", from, to, links, nodes, "labels");
    return;
  }
  name_missing(family, "a link joins the nodes 'edges_i' and 'edges_j' give", {}, ends);
  if (!nodes) return;
  std::vector<std::int32_t> f(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(links));
  std::vector<std::int32_t> t(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(links));
  // The spans are read-only, so copies are changed. A missing pair becomes 0 -> 0, a valid index
  // as `nodes` is at least 1; removing it instead would shift the #k numbers of the links after
  // it.
  for (std::size_t k = 0; k < links; ++k)
    if (f[k] == INDEX_MISSING || t[k] == INDEX_MISSING) f[k] = t[k] = 0;  // named above
  name_indices_outside(family, "links", "'edges_i' and 'edges_j'", f, t, links, nodes, "labels");
}

}  // namespace korv::plot

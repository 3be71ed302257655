#pragma once
// Lists that run beside each other (x beside y, a link's ends beside its
// weight) and hold different numbers of items: the family draws what they
// pair and names the rest on stderr; indices into another list that point
// past its end are named the same way.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

struct GivenList {
  std::string_view key;
  std::size_t size = 0;  // 0: the list was not given, and is not compared
};

// "'x' holds 3 items and 'y' 2" (three or more: "'a' holds 3 items, 'b' 2
// and 'c' 3"), over the lists given.
void append_list_lengths(std::string& line, std::initializer_list<GivenList> lists);
// When the given lists differ in length, writes "korvanth: <family>: 'x'
// holds 3 items and 'y' 2: <what>"; `what` empty says "the first <shortest>
// of each are drawn". Returns whether it wrote.
bool say_lengths_differ(std::string_view family, std::initializer_list<GivenList> lists, std::string_view what = {});
// The same where the items are as many as the shortest list given: "...:
// the first <shortest> <items> are drawn".
bool say_first_drawn(std::string_view family, std::initializer_list<GivenList> lists, std::string_view items);

// A list that runs beside the items drawn (names, colours, targets of the
// bars) and holds more than they: "korvanth: <family>: 'values' holds 4
// items and 'targets' 5: <what>" ("the targets past the bars are left
// out"). Written only when `extra` is longer and `items` not empty.
bool say_past(std::string_view family, GivenList items, GivenList extra, std::string_view what);

// Items k < count whose index from[k] or to[k] (to may be empty) is no
// position of a list of `size` items: "korvanth: <family>: <items> #1 (5 ->
// 1), #4 (-1 -> 0) left out: 'edges_i' and 'edges_j' hold indices into the
// 2 items of 'labels' (0 to 1)". `fate` says what becomes of those items
// where they are drawn all the same ("drawn with no cluster label"). Returns
// how many were named.
std::size_t name_indices_outside(std::string_view family, std::string_view items, std::string_view keys,
                                 std::span<const std::int32_t> from, std::span<const std::int32_t> to,
                                 std::size_t count, std::size_t size, std::string_view of_key,
                                 std::string_view fate = "left out");
std::size_t name_indices_outside(std::string_view family, std::string_view items, std::string_view keys,
                                 std::span<const std::int64_t> from, std::span<const std::int64_t> to,
                                 std::size_t count, std::size_t size, std::string_view of_key,
                                 std::string_view fate = "left out");

// Links k < count that join a node to itself, both ends a node of `nodes`:
// "korvanth: <family>: links #3 (2 -> 2) left out: a link joins two
// different nodes". Returns how many were named.
std::size_t name_self_links(std::string_view family, std::span<const std::int32_t> from,
                            std::span<const std::int32_t> to, std::size_t count, std::size_t nodes);

// A grid whose cells are given in one flat list, row by row: `rows` names
// of `rows_key` by `cols` of `cols_key` (empty: the rows' names also name
// the columns), and `values` numbers. More numbers than cells: "korvanth:
// <family>: 'values' holds 7 items and the 2 'labels' by 3 'col_labels'
// make 6 cells: the 1 value past the last cell is left out"; fewer: "...:
// no chart drawn; the grid takes one value per cell, row by row". Returns
// whether it wrote.
bool say_grid_cells(std::string_view family, std::string_view rows_key, std::size_t rows, std::string_view cols_key,
                    std::size_t cols, std::size_t values);

// The node lists of a hierarchy (labels, parents, values), whose nodes are
// as many as the shortest: said when 'parents' differs from the others (the
// call's own note compares labels with values).
void say_node_lists(std::string_view family, std::size_t labels, std::size_t parents, std::size_t values);

// The link lists of a graph (edges_i, edges_j, edges_w) against its `nodes`
// labelled nodes: weights that are missing, lists of different lengths and
// ends that are no node, each named on a line of its own. With
// `weights_pair` the links are as many as the shortest of the three lists;
// otherwise as many as the shorter of the two ends, and a link past the
// weights weighs 1.
void say_link_drops(std::string_view family, std::span<const std::int32_t> from, std::span<const std::int32_t> to,
                    const std::optional<std::vector<double>>& weights, std::size_t nodes, bool weights_pair);

}  // namespace korv::plot

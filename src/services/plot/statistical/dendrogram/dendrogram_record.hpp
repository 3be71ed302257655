#pragma once
// The dendrogram family: render record, tree, layout and the renderers of
// its six variants.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum DendrogramVariant : std::uint8_t {
  DENDRO_VERTICAL = 0,
  DENDRO_HORIZONTAL = 1,
  DENDRO_RADIAL = 2,
  DENDRO_COMPACT = 3,
  DENDRO_ELEGANT = 4,
  DENDRO_TRIANGULAR = 5,
};
inline constexpr std::size_t DENDRO_VARIANT_COUNT = 6;

// Borrows title and the input lists; owns hover slots and palette.
struct DendrogramSpec {
  std::string_view title;
  std::vector<HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const std::string> parents;
  std::span<const std::vector<double>> matrix;
  std::vector<std::uint32_t> palette;
  std::uint64_t k = 3;
  double line_width = 1.5;
  std::int32_t width = 820;
  std::int32_t height = 480;
  std::uint8_t variant = DENDRO_VERTICAL;
  bool show_labels = true;
  // The earlier build's page forms (set from the build facts by the command).
  bool earlier_form = false;
};

struct DendrogramNode {
  std::optional<std::size_t> parent;
  std::string label;
  std::vector<std::size_t> children;
  double x = 0.0;
  double y = 0.0;
  std::uint64_t depth = 0;
  double height = 0.0;
  std::uint64_t cluster = 0;
  bool unclustered = false;
  // the leaves of a subtree drawn as this one leaf past the page's allowance
  std::size_t folded = 0;
};

struct DendrogramTree {
  std::vector<DendrogramNode> nodes;
  std::vector<std::size_t> roots;
  // a folded tree's node k is the whole tree's node source[k] (empty: none folded)
  std::vector<std::size_t> source;
};

std::span<const ChartVariant> dendrogram_variants();
std::uint8_t resolve_dendrogram_variant(std::string_view word) noexcept;

// Clustering of the matrix rows when there are any, else the parent links;
// past the draw's allowance of leaves the subtrees of fewest leaves are
// drawn each as one leaf that holds them, at its own height, so every
// height and count is the whole tree's.
std::optional<DendrogramTree> build_dendrogram_tree(const DendrogramSpec& spec);
void layout_dendrogram(DendrogramTree& tree, double width, double height, double left, double right, double top,
                       double bottom);
std::vector<std::size_t> ordered_leaves(const std::vector<DendrogramNode>& nodes);
bool root_path_less(const std::vector<DendrogramNode>& nodes, std::size_t a, std::size_t b);
void collect_subtree_leaves(const std::vector<DendrogramNode>& nodes, std::size_t start, std::vector<std::size_t>& out);
void collect_second_level_nodes(const std::vector<DendrogramNode>& nodes, std::size_t start,
                                std::vector<std::size_t>& out);
void collect_descendants(const std::vector<DendrogramNode>& nodes, std::size_t start, std::vector<std::size_t>& out);
std::vector<DendrogramNode> collect_leaf_nodes(std::span<const std::string> labels, std::size_t begin,
                                               std::size_t end);
void assign_depths(std::vector<DendrogramNode>& nodes, std::size_t start, std::uint64_t depth);
void assign_cluster(std::vector<DendrogramNode>& nodes, std::size_t start, std::uint64_t cluster);

// Page head, svg opening, background and title; `role` writes the root's
// role attribute.
void write_dendrogram_frame(std::string& out, const DendrogramSpec& spec, std::uint64_t chart_id, double title_x,
                            bool role = true);
// Slate for merge nodes above the cut, else the cluster's palette colour.
std::uint32_t dendrogram_node_colour(const DendrogramSpec& spec, const DendrogramNode& node);
// Output reservation: a per-node estimate, capped.
std::size_t dendrogram_reserve(std::size_t nodes, std::size_t per_node);
// The room across for each name centred under its node in `shown` (other
// nodes get none): the distance to the nearer neighbour, 2 px short, so that
// no two names meet, and no farther from the node than the svg's edges.
std::vector<double> centred_name_rooms(const std::vector<DendrogramNode>& nodes, std::span<const std::size_t> shown,
                                       double width);
// Which of the leaves in `shown` are named (by node index): every k-th in
// the order they stand along the axis (by x, or by y where names stack
// `across` it), k by the crowd rule at font_px for names cut to 12 bytes (a
// longer one is fitted to the room its kept neighbours leave). The rest
// name their leaf on its card.
std::vector<char> named_leaves(const std::vector<DendrogramNode>& nodes, std::span<const std::size_t> shown,
                               double font_px, bool across);
// The kept ones of `shown`.
std::vector<std::size_t> kept_leaves(std::span<const std::size_t> shown, const std::vector<char>& named);
// Per node, the leaves under it (a leaf counts itself once, a folded one the
// leaves it holds).
std::vector<std::size_t> leaf_counts(const std::vector<DendrogramNode>& nodes);
// The first (or last) leaf under node k, along its first (or last) children.
std::size_t end_leaf(const std::vector<DendrogramNode>& nodes, std::size_t k, bool last);
// The card of node k's mark, its name written or not (each attribute with
// its leading space): a leaf its name and height; a join its name (or its
// first and last members') with its members' count and its height.
void append_node_card(std::string& out, const std::vector<DendrogramNode>& nodes,
                      std::span<const std::size_t> counts, std::size_t k);
// A node's name as the text of its element begun at `text_at`, fitted
// within `room` px at font_px; where it is cut, with the ellipsis and a
// title holding it whole. Where not even a start fits, the element is taken
// back out and false returned (the node's card still names it).
bool write_node_name(std::string& out, std::size_t text_at, std::string_view name, double font_px, double room);
// Closes the svg and writes the page tail with the hover data (a folded
// tree's nodes take their whole tree's nodes' slots).
void finish_dendrogram_page(std::string& out, const DendrogramSpec& spec, std::uint64_t chart_id,
                            const DendrogramTree& tree);

std::string render_dendrogram_rectangular(const DendrogramSpec& spec, bool horizontal, bool compact);
std::string render_dendrogram_radial(const DendrogramSpec& spec);
std::string render_dendrogram_elegant(const DendrogramSpec& spec);
std::string render_dendrogram_triangular(const DendrogramSpec& spec);
std::string render_dendrogram(const DendrogramSpec& spec);

}  // namespace korv::plot

#pragma once
// The hierarchy of an icicle chart, built from parallel labels/parents/values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::plot {

inline constexpr std::size_t ICICLE_NO_PARENT = static_cast<std::size_t>(-1);

// A cell's data-path names at most this many positions, root first; a deeper
// node writes the path of its ancestor at this depth followed by "~", so the
// page grows with the node count, not with the square of a chain's length.
inline constexpr std::size_t ICICLE_PATH_DEPTH = 32;

struct IcicleNode {
  std::string label;
  std::size_t parent = ICICLE_NO_PARENT;
  double value = 0;   // subtree value
  std::uint64_t depth = 0;
  double start = 0;   // span, fractions of the full extent
  double end = 0;
  std::uint64_t color_index = 0;
  // Last position its data-path writes: itself, or its ancestor at depth
  // ICICLE_PATH_DEPTH - 1 (set by build_icicle_tree; unset means itself).
  std::size_t path_top = ICICLE_NO_PARENT;
  // It stands for siblings folded past a page's allowance.
  bool merged = false;
  bool has_parent() const noexcept { return parent != ICICLE_NO_PARENT; }
};

struct IcicleTree {
  std::vector<IcicleNode> nodes;
  std::vector<std::size_t> roots;
  std::vector<std::size_t> order;  // reachable nodes, breadth first
  std::vector<std::uint32_t> palette;  // never empty
  std::uint64_t max_depth = 0;
  double level_height = 0;
  std::int32_t left = 0, top = 0, width = 1, height = 1;
  double total = 1e-12;
  // Node values and the total in units of 2^unit: 0 but where the sums pass
  // the largest double (values near 1e308).
  int unit = 0;
  // Drawn under a page's allowance: each kept node's input position (its
  // tooltip), the folded ones after them.
  std::vector<std::size_t> source;
};

// The branch colour of node p: its palette entry, grey for a fold.
std::uint32_t icicle_branch_colour(const IcicleTree& tree, std::size_t p) noexcept;

// Ten default colours and ten more, for an empty palette.
std::span<const std::uint32_t> icicle_fallback_palette();

// Nothing when the shortest list is empty or no row has an empty parent text.
std::optional<IcicleTree> build_icicle_tree(std::string_view title, std::span<const std::string> labels,
                                            std::span<const std::string> parents, std::span<const double> values,
                                            std::span<const std::uint32_t> palette, std::int32_t width,
                                            std::int32_t height);

}  // namespace korv::plot

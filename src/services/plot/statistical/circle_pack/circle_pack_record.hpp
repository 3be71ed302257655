#pragma once
// The circle-pack record handed from the command to its renderers, the
// variant table, and the nested-circle layout of the hierarchy variants.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/registry/chart_families.hpp"
#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

enum CirclePackVariant : std::uint8_t {
  CIRCLE_PACK_BASIC = 0,
  CIRCLE_PACK_FLAT = 1,
  CIRCLE_PACK_OUTLINED = 2,
  CIRCLE_PACK_BUBBLE = 3,
  CIRCLE_PACK_LEAF_FOCUS = 4,
  // The earlier build's radial-gradient fill of the hierarchy circles.
  CIRCLE_PACK_GRADIENT = 5,
};

inline constexpr std::size_t CIRCLE_PACK_VARIANT_COUNT = 5;

struct CirclePackSpec {
  std::string title;
  std::vector<HoverSlot> hover;
  std::vector<std::string> labels;
  std::vector<std::string> parents;
  std::vector<double> values;
  std::vector<std::uint32_t> palette;  // empty: DEFAULT_PALETTE
  double padding = 2.0;
  std::int32_t width = 700;
  std::int32_t height = 700;
  std::uint8_t variant = CIRCLE_PACK_BASIC;
  bool show_text = true;
  // The earlier build's page forms (set from the build facts by the command).
  bool earlier_form = false;
  // Drawn under a page's allowance (fold.hpp): each item's place in the
  // payload, and the item that stands for those folded.
  std::vector<std::size_t> source;
  std::size_t folded = static_cast<std::size_t>(-1);
};

struct PackCircle {
  std::string label;
  std::vector<std::size_t> children;
  double x = 0.0;
  double y = 0.0;
  double r = 0.0;
  std::uint64_t depth = 0;
  std::uint64_t group = 0;
};

std::span<const ChartVariant> circle_pack_variants();
// The variant a word names in this build; anything unknown is basic.
std::uint8_t match_circle_pack_variant(std::string_view word) noexcept;

// Places the roots around the middle of a width x height drawing.
void place_pack_roots(std::vector<PackCircle>& circles, std::span<const double> values,
                      std::span<const std::size_t> roots, std::int32_t width, std::int32_t height, double padding);
// Places every descendant of `node` on rings inside their parents.
void pack_circle_children(std::vector<PackCircle>& circles, std::span<const double> values, std::size_t node,
                          double padding);

std::string render_circle_pack_flat(const CirclePackSpec& spec);
std::string render_circle_pack_bubble(const CirclePackSpec& spec);
std::string render_circle_pack_hierarchy(const CirclePackSpec& spec, bool outlined, bool leaf_focus,
                                         bool gradient = false);
std::string render_circle_pack(const CirclePackSpec& spec);

}  // namespace korv::plot

#pragma once
// Attribute writers of icicle cells and the pieces every variant shares:
// the svg opening, depth-lightened fills and the cell labels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/icicle/common/icicle_tree.hpp"
#include "services/plot/statistical/icicle/icicle_record.hpp"

namespace korv::plot {

struct CellRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// data-idx, data-y, data-kv-pct, data-path, data-lbl of a reachable node.
void write_icicle_data_attrs(std::string& out, const IcicleTree& tree, std::size_t p);

void write_icicle_svg_open(std::string& out, const IcicleSpec& spec, const IcicleTree& tree);

// Palette colour of the branch, paler with depth below the first level.
std::uint32_t icicle_fill_color(const IcicleTree& tree, std::size_t p);

// Byte budget of a label: v truncated (NaN and negatives 0, saturating), at least 1.
std::size_t label_budget(double v) noexcept;

// A left-aligned label, or nothing when the cell is under 26 x 14 pixels.
void write_icicle_label(std::string& out, const IcicleTree& tree, std::size_t p, const CellRect& r, bool light);

// One rect cell: data attributes, geometry, then the fill and stroke.
void write_icicle_rect_cell(std::string& out, const IcicleTree& tree, std::size_t p, const CellRect& r,
                            std::uint32_t fill);

// An upper estimate of the SVG's cells: per_node bytes a drawn node besides
// its label (written whole and cut) and its data-path.
std::size_t icicle_svg_bytes(const IcicleTree& tree, std::size_t per_node);

// The variants; each appends its cells to the open SVG and returns how many
// it left out for being too small to draw.
std::size_t draw_icicle_basic(std::string& svg, const IcicleTree& tree);
std::size_t draw_icicle_gapped(std::string& svg, const IcicleTree& tree);
std::size_t draw_icicle_horizontal(std::string& svg, const IcicleTree& tree);
std::size_t draw_icicle_radial(std::string& svg, const IcicleSpec& spec, const IcicleTree& tree);
std::size_t draw_icicle_rank(std::string& svg, const IcicleTree& tree);

}  // namespace korv::plot

namespace korv::plot {
// Colour of a rank 0..1 on the five-stop rank scale.
std::uint32_t icicle_rank_color(double rank);
// Rank of every position among the positions of its depth.
std::vector<double> icicle_ranks(const IcicleTree& tree);
}  // namespace korv::plot

/*
 * Writes the SVG text that the icicle layouts have in common, reading a finished IcicleTree and
 * appending to the caller's string. A layout works out a CellRect, writes the shape with its data
 * attributes and then the label over it, so the label has to follow its shape. Nodes are named by
 * their position in tree.nodes, which is also what the data attributes carry. Nothing is kept
 * between calls.
 */
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/icicle/common/icicle_cells.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

void write_icicle_data_attrs(std::string& out, const IcicleTree& tree, std::size_t p) {
  const IcicleNode& node = tree.nodes[p];
  out.append(" data-idx=\"");
  text::append_uint(out, p);
  // (a sum past the largest double reads as the largest one)
  text::put_derived(out, "\" data-y=\"", std::min(std::ldexp(node.value, tree.unit), kLargestValue));
  // The value and the total are in the same power-of-two unit, so the ratio needs no scaling back,
  // and the total is floored above zero when the tree is built.
  text::put_f2(out, "\" data-kv-pct=\"", node.value / tree.total * 100.0);
  out.append("%\" data-path=\".");
  const std::size_t top = node.path_top == ICICLE_NO_PARENT ? p : node.path_top;
  std::array<std::size_t, ICICLE_PATH_DEPTH> chain;
  std::size_t len = 0;
  // Climbs from the deepest written position to the root, so the chain comes out backwards and is
  // reversed below. Node 7 under 3 under root 0 gives ".0.3.7."; the dots on both sides keep
  // position 1 from matching as a prefix of 12.
  for (std::size_t q = top; len < chain.size(); q = tree.nodes[q].parent) {
    chain[len++] = q;
    if (!tree.nodes[q].has_parent()) break;
  }
  for (std::size_t k = len; k-- > 0;) {
    text::append_uint(out, chain[k]);
    out.push_back('.');
  }
  // Ancestors still compare as prefixes of a cut path; the marker keeps it
  // from equalling the path of the ancestor it stops at.
  if (top != p) out.push_back('~');
  out.append("\" data-lbl=\"");
  text::push_xml_escaped(out, node.label);
  out.push_back('"');
}

void write_icicle_svg_open(std::string& out, const IcicleSpec& spec, const IcicleTree& tree) {
  write_svg_open_plot_area(out, spec.width, spec.height, tree.left, tree.top, tree.width, tree.height);
  if (spec.title.empty()) return;
  write_title_text(out, spec.title, spec.width / 2, 24);
}

std::uint32_t icicle_fill_color(const IcicleTree& tree, std::size_t p) {
  const IcicleNode& node = tree.nodes[p];
  if (node.merged) return kMergedMarkColour;
  const std::uint32_t c = icicle_branch_colour(tree, p);
  const double d = static_cast<double>(node.depth);
  // Depths 0 and 1 keep the pure colour, depth 2 mixes in 0.15 of white, depth 3 0.30, and from
  // depth 6 on the cap of 0.62 keeps branches distinguishable.
  const double f = std::min(0.15 * std::max(d - 1.0, 0.0), 0.62);
  std::uint32_t rgb = 0;
  // Each channel moves the fraction f of its way to 255: 99 at f = 0.15 becomes 99 + 23.4, rounded
  // to 122.
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double v = static_cast<double>((c >> shift) & 0xff);
    const double mixed = std::round((255.0 - v) * f + v);
    rgb |= static_cast<std::uint32_t>(mixed) << shift;
  }
  return rgb;
}

std::size_t label_budget(double v) noexcept {
  std::size_t k = 0;
  // Converting a double outside the integer's range is undefined, so the limit is tested before
  // the cast. NaN fails both comparisons and leaves k at 0, which the last line raises to 1.
  if (v >= 18446744073709551615.0) k = static_cast<std::size_t>(-1);
  else if (v > 0) k = static_cast<std::size_t>(v);
  return std::max<std::size_t>(k, 1);
}


void write_icicle_label(std::string& out, const IcicleTree& tree, std::size_t p, const CellRect& r, bool light) {
  if (r.w < 26 || r.h < 14) return;
  text::put_f2(out, "<text x=\"", r.x + 6);
  text::put_f2(out, "\" y=\"", (r.y + r.h * 0.5) + 4);
  out.append("\" font-family=\"Arial,sans-serif\" font-size=\"");
  // The same 30 px limit picks the size handed to append_fitted_name below. Change both together,
  // or names are fitted for a font other than the one drawn.
  out.append(r.h <= 30 ? "9" : "11");
  out.append("\" fill=\"").append(ink_on_last_shape(out, light ? "#fff" : "#1f2937")).push_back('"');
  out.append(" pointer-events=\"none\">");
  // cut at its cell's edge too (its card holds it whole)
  append_fitted_name(out, tree.nodes[p].label, r.h <= 30 ? 9.0 : 11.0, r.w - 6.0, label_budget(r.w / 6.5));
  out.append("</text>");
}

void write_icicle_rect_cell(std::string& out, const IcicleTree& tree, std::size_t p, const CellRect& r,
                            std::uint32_t fill) {
  out.append("<rect");
  write_icicle_data_attrs(out, tree, p);
  write_rect_attrs(out, r.x, r.y, r.w, r.h);
  text::put_hex(out, " fill=\"", fill);
  out.append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
}

std::size_t icicle_svg_bytes(const IcicleTree& tree, std::size_t per_node) {
  // A data-path step writes an index and a dot.
  std::size_t step = 2;
  // Ends as the digits of the node count plus one for the dot: 9 nodes give 2, 120 nodes give 4.
  for (std::size_t n = tree.nodes.size(); n >= 10; n /= 10) ++step;
  std::size_t sum = 1536;
  for (const std::size_t p : tree.order) {
    const IcicleNode& node = tree.nodes[p];
    sum += per_node + 2 * node.label.size() + step * std::min<std::uint64_t>(node.depth + 1, ICICLE_PATH_DEPTH);
  }
  return sum;
}

}  // namespace korv::plot

// Stacked bullet: touching slate and indigo bands under a dark measure bar.
#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_bands.hpp"

namespace korv::plot {
namespace {

// The ends are shares of the plot width, not of a row's scale, so the bands fall alike in each
// row: at 160, 300 and 400 px on a 400 px plot.
constexpr BulletBandStyle kStacked{0.62, 0.34,
                                   {{{0.4, "\" fill=\"#cbd5e1\"/>"},
                                     {0.75, "\" fill=\"#e0e7ff\"/>"},
                                     {1.0, "\" fill=\"#c7d2fe\"/>"}}},
                                   false, 0x1E293B, 2, "\" stroke=\"#dc2626\" stroke-width=\"2.6\"/>"};

// Binds the style to the signature that render_inline calls through the variant.
void stacked_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  bullet_banded_row(kStacked, svg, rows, i, m, show_text);
}

}  // namespace

const BulletInlineVariant BULLET_STACKED_ROWS{700, &stacked_row};

}  // namespace korv::plot

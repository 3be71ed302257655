// Segmented bullet: red, amber and green bands with gaps under a dark measure bar.
#include "services/plot/statistical/bullet/bullet_inline.hpp"
#include "services/plot/statistical/bullet/common/bullet_bands.hpp"

namespace korv::plot {
namespace {

constexpr BulletBandStyle kSegmented{0.6, 0.32,
                                     {{{0.4, "\" fill=\"#fca5a5\" rx=\"3\"/>"},
                                       {0.75, "\" fill=\"#fcd34d\" rx=\"3\"/>"},
                                       {1.0, "\" fill=\"#86efac\" rx=\"3\"/>"}}},
                                     true, 0x111827, 3, "\" stroke=\"#0f172a\" stroke-width=\"2.6\"/>"};

void segmented_row(std::string& svg, const BulletRows& rows, std::size_t i, double m, bool show_text) {
  bullet_banded_row(kSegmented, svg, rows, i, m, show_text);
}

}  // namespace

const BulletInlineVariant BULLET_SEGMENTED_ROWS{720, &segmented_row};

}  // namespace korv::plot

#pragma once
// The bar family's lists thinned under the page door's allowance, before
// any variant draws them (bar_thinning.cpp says how each is thinned).
#include "services/plot/statistical/bar/bar_input.hpp"

namespace korv::plot {

// Nothing outside a cut, or where every list is within the allowance.
void thin_bar_input(BarRenderInput& in);

}  // namespace korv::plot

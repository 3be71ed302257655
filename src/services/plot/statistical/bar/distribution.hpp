#pragma once
// Bar variant showing each category's values as a translucent mean bar with a
// box plot over it; series i holds the values of category i.
#include <string>

namespace korv::plot {

struct BarRenderInput;

// Leaves `out` empty (no chart id taken) when labels or series are missing.
void render_distribution_bar(std::string& out, const BarRenderInput& input);

}  // namespace korv::plot

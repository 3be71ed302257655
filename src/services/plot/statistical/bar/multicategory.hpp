#pragma once
// Bar variant with a two-level category axis: series side by side inside each
// category, runs of equal `super_categories` names bracketed under the labels.
#include <string>

namespace korv::plot {

struct BarRenderInput;

// Leaves `out` empty (no chart id taken) when there is no category label.
void render_multicategory_bar(std::string& out, const BarRenderInput& input);

}  // namespace korv::plot

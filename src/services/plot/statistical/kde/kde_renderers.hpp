#pragma once
// The density renderers: each writes the whole page (head, SVG, tail) into
// `out`, or leaves it empty when there is nothing to draw.
#include <string>

#include "services/plot/statistical/kde/kde_spec.hpp"

namespace korv::plot {

// Hands the record to the renderer of its variant index.
void render_kde(std::string& out, const DensitySpec& spec);

void render_kde_basic(std::string& out, const DensitySpec& spec);
void render_kde_outline(std::string& out, const DensitySpec& spec);
void render_kde_histogram(std::string& out, const DensitySpec& spec);

}  // namespace korv::plot

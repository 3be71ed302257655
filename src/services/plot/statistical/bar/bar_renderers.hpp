#pragma once
// The bar renderers that sit beside the dispatcher. Each writes a whole page
// into `out`, or leaves it empty when it lacks the data it draws.
#include <string>

#include "services/plot/statistical/bar/bar_input.hpp"

namespace korv::plot {

// Sends the record to the renderer of its theme effect or of its variant.
void render_bar_variant(std::string& out, const BarRenderInput& in);
// Whether it is drawn as the styled bars of its theme (the values beside
// the labels), and whether it draws its series rather than those values.
bool bar_styled(const BarRenderInput& in) noexcept;
bool bar_draws_series(const BarRenderInput& in) noexcept;

void render_relative_bar(std::string& out, const BarRenderInput& in);
void render_grouped_stacked_bar(std::string& out, const BarRenderInput& in);
void render_marimekko_bar(std::string& out, const BarRenderInput& in);
void render_pictogram_bar(std::string& out, const BarRenderInput& in);
void render_circular_bar(std::string& out, const BarRenderInput& in, bool show_values, bool gridlines, bool grouped);
void render_population_pyramid(std::string& out, const BarRenderInput& in);
void render_diverging_bar(std::string& out, const BarRenderInput& in);
void render_prism_bar(std::string& out, const BarRenderInput& in);
void render_deluxe_bar(std::string& out, const BarRenderInput& in, char orientation);

}  // namespace korv::plot

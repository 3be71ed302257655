#pragma once
// The density renderers: each writes the whole page (head, SVG, tail) into
// `out`, or leaves it empty when there is nothing to draw.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/plot/statistical/kde/kde_record.hpp"

namespace korv::plot {

// Hands the record to the renderer of its variant index.
void render_kde(std::string& out, const DensitySpec& spec);

void render_kde_basic(std::string& out, const DensitySpec& spec);
void render_kde_outline(std::string& out, const DensitySpec& spec);
void render_kde_histogram(std::string& out, const DensitySpec& spec);
void render_kde_normalized(std::string& out, const DensitySpec& spec);
void render_kde_cumulative(std::string& out, const DensitySpec& spec);
void render_kde_rug(std::string& out, const DensitySpec& spec);
void render_kde_stepped(std::string& out, const DensitySpec& spec);
void render_kde_stack(std::string& out, const DensitySpec& spec);
void render_kde_fill(std::string& out, const DensitySpec& spec);
void render_kde_contour(std::string& out, const DensitySpec& spec);
void render_kde_levels(std::string& out, const DensitySpec& spec);
void render_kde_gradient(std::string& out, const DensitySpec& spec);

// Band 0..4 of a cell's fraction t of its layer's peak.
std::uint32_t density_band(double t) noexcept;

// The running trapezoid integral of p over the grid, starting at 0.
void running_integral(std::vector<double>& c, std::span<const double> p, std::span<const double> grid);

}  // namespace korv::plot

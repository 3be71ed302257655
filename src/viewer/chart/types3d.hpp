#pragma once
// The three native 3D chart types of the "default" group (also used by the
// "seaborn" group): scatter on a cube lattice, bars on a square grid, and a
// line across x, each painted from the lowest height to the highest.
#include "services/plot/registry/plot3d_record.hpp"

namespace korv::viewer {

using Placed = std::vector<std::pair<plot::Point2f, std::uint64_t>>;

void draw_line_3d(const plot::Plot3DDrawContext& ctx);
void draw_scatter_3d(const plot::Plot3DDrawContext& ctx);
void draw_bar_3d(const plot::Plot3DDrawContext& ctx);

Placed position_line_3d(std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
                        const plot::Camera3D& cam, const plot::Rect2f& rect);
Placed position_scatter_3d(std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
                           const plot::Camera3D& cam, const plot::Rect2f& rect);
Placed position_bar_3d(std::span<const double> values, double max_value, std::span<const std::uint64_t> visible,
                       const plot::Camera3D& cam, const plot::Rect2f& rect);

// Model-space points of the three layouts, entry k of n.
plot::Vec3f scatter_point(std::size_t k, std::size_t n, float z);
plot::Vec3f bar_point(std::size_t k, std::size_t n);
plot::Vec3f line_point(std::size_t k, std::size_t n, float z);
// Height of a value: (clamp(v / max(M, 1), 0, 1) - 0.5) * 0.5.
float value_height(double v, double max_value);

}  // namespace korv::viewer

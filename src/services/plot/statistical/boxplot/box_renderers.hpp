#pragma once
// The box plot family's entry, variant dispatcher and renderers. Each
// renderer writes a whole page into `out`, or leaves it empty when there is
// nothing to draw.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "services/plot/statistical/boxplot/box_record.hpp"

namespace korv::plot {

// Parses the payload, renders the variant and finishes the page; never throws.
void build_boxplot(std::string_view json, std::string& out);
// The record the entry builds from a payload.
BoxPlotSpec box_plot_spec_from_json(std::string_view json);

// False for a variant index outside the catalog (`out` stays empty).
bool render_boxplot(std::string& out, const BoxPlotSpec& spec);

void render_box_basic(std::string& out, const BoxPlotSpec& spec, bool notch, bool show_points,
                      bool emphasize_outliers);
void render_box_grouped(std::string& out, const BoxPlotSpec& spec);

enum class BoxBody { Strip, Swarm, Violin };
// The page of the strip, swarm and violin variants.
void render_box_skeleton(std::string& out, const BoxPlotSpec& spec, BoxBody body);

// One horizontal box per category row, the value axis left to right.
void render_box_horizontal(std::string& out, const BoxPlotSpec& spec);

// Nested letter-value boxes per category.
void render_box_letter_value(std::string& out, const BoxPlotSpec& spec);
// The number of levels drawn for a requested depth: 2 to 7.
std::uint64_t letter_value_levels(std::uint64_t depth) noexcept;
// The value at fraction f of ascending finite values, interpolated; 0 when empty.
double letter_value_at(std::span<const double> sorted, double f) noexcept;

}  // namespace korv::plot

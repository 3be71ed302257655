#pragma once
// Pieces every histogram drawing shares: the page opening, bar widths, the
// range texts and the edge labels under the plot.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/histogram/hist_record.hpp"

namespace korv::plot {

// Chart id taken, page head, svg root and title at (left + pw / 2, 26).
PlotFrame open_hist_page(const HistogramRender& r, std::int32_t left, std::int32_t top, std::int32_t pw,
                         std::int32_t ph, std::size_t reserve);
// "</svg>" and the page tail with the record's hover slots (taken when the page opened).
std::string close_hist_page(PlotFrame&& f);

// trunc(slot) less the positive part of gap; `replacement` when below `floor`.
std::int32_t hist_bar_width(double slot, std::int32_t gap, std::int32_t floor, std::int32_t replacement) noexcept;

// lo, the en dash, hi, each as a label.
void append_range(std::string& o, double lo, double hi);

// Two-decimal labels of edges 0, q, 2q, ... (q = ceil(B / 8), at least 1)
// at x = left + trunc(p * slot).
void write_edge_labels(std::string& o, std::span<const double> edges, std::int32_t left, double slot,
                       std::int32_t y, std::string_view fill);

// The bar fill opacity of the 0..255 record value, as a two-decimal text.
double hist_opacity(std::uint8_t opacity) noexcept;

// Sizes reserved up front: a base plus per-bin bytes, capped at 64 MiB.
std::size_t hist_reserve(std::size_t base, std::size_t per, std::size_t bins) noexcept;

// The largest count, at least 1: the top of a count axis.
double largest_count(std::span<const std::uint64_t> counts) noexcept;
// The sum of the counts (wrapping), 1 when it is 0: the divisor of shares.
double count_total(std::span<const std::uint64_t> counts) noexcept;

}  // namespace korv::plot

namespace korv::plot {

// Six value ticks i/5 * top_value from the bottom, grid lines above the
// bottom one, labels at (left - 4, y + 4).
// `unit`: the ticks are in units of 2^unit (0 but for densities of values
// among the subnormal numbers, which pass the largest double).
void write_fifths_axis(std::string& o, std::int32_t left, std::int32_t top, std::int32_t pw, std::int32_t ph,
                       double top_value, bool gridlines, int unit = 0);
// The axis lines and both axis titles of the histogram frames.
void write_hist_axes(std::string& o, const HistogramRender& r, std::int32_t left, std::int32_t top,
                     std::int32_t pw, std::int32_t ph);

}  // namespace korv::plot

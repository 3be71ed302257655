#pragma once
// Equal-width binning of histogram values, counting into given edges, and
// the group codes of a label list.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/common/equal_bins.hpp"

namespace korv::plot {

struct HistogramBins {
  std::vector<std::uint64_t> counts;  // one per bin, lowest first
  std::vector<double> edges;          // ascending, one more than counts
};

struct CategoryCodes {
  std::vector<std::string> categories;  // distinct, first appearance first
  std::vector<std::uint32_t> codes;     // one per value position
};

inline constexpr std::uint64_t HISTOGRAM_MAX_BINS = 512;

// The bin count of a request: 0 gives the automatic ceil(log2 n) + 1
// within [5, 128], anything else itself, at most 512.
std::uint64_t histogram_bin_count(std::uint64_t requested, std::size_t n) noexcept;

// Bins over [min, max] of the present values (missing values are skipped;
// the automatic bin count counts present values only).
// Values that are all equal get the unit range [v - 0.5, v + 0.5] so that
// the bins keep a usable width.
HistogramBins compute_histogram_bins(std::span<const double> values, std::uint64_t requested);
// The same range rule over the finite values of both lists; the bin count
// still follows `values` alone.
HistogramBins compute_histogram_bins_over(std::span<const double> values, std::span<const double> also,
                                          std::uint64_t requested);

// Counts of the finite values among the edges (equal parts of [first edge,
// last edge] are the first guess); values outside go to the first or last bin.
HistogramBins count_into_edges(std::span<const double> values, std::span<const double> edges);

// Code i is the category of labels[i] (the empty text past the end).
CategoryCodes encode_categories(std::span<const std::string> labels, std::size_t n);
// Past the page's allowance the groups of fewest finite values fold into one
// "Other (N items)", so each bin's count is still of all values: the
// codes and categories become those drawn, and the answer is each drawn
// group's place in the whole (the folded one's past them all). Empty
// where every group is drawn.
std::vector<std::size_t> fold_color_groups(CategoryCodes& codes, std::span<const double> values);

}  // namespace korv::plot

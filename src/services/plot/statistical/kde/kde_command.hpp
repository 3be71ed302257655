#pragma once
// The density chart entry: payload to render record, renderer and finisher.
#include <string>
#include <string_view>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/kde/kde_record.hpp"

namespace korv::plot {

// The render record of a parsed payload.
DensitySpec density_spec_from_input(const All& all);

// Past the page's allowance the series (or the maps' layers) of fewest
// values pool into one "Other (N items)" of all of theirs, the hover slots
// of the others follow them.
void pool_density_series(DensitySpec& spec);

// The chart handler: appends the finished page; never throws.
void build_kde_chart(std::string_view json, std::string& out);

}  // namespace korv::plot

#pragma once
// The density chart entry: payload to render record, renderer and finisher.
#include <string>
#include <string_view>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/kde/kde_record.hpp"

namespace korv::plot {

// The render record of a parsed payload.
DensitySpec density_spec_from_input(const All& all);

// The chart handler: appends the finished page; never throws.
void build_kde_chart(std::string_view json, std::string& out);

}  // namespace korv::plot

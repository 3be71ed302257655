#pragma once
// Option decorations of finished pages: the legend, title-colour and
// export-button settings, then the decorators in their fixed order.
#include <string>

#include "services/plot/chart_input/parse/chart_options.hpp"

namespace korv::plot {

std::string apply_option_decorations(std::string page, const ChartOptions& options);

}  // namespace korv::plot

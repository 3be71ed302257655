#pragma once
// Chart records made from Python-given pages, and notebook display of a page.
#include <string>
#include <string_view>

#include "bindings/chart_record.hpp"

namespace korv {

// Applies the process-wide settings to the page and shows the chart when
// auto-display is on inside IPython; never fails.
ChartRecord new_chart_record(std::string page);

// IPython.display.display(IPython.display.HTML(notebook_iframe(page))).
void display_page_in_ipython(std::string_view page);

}  // namespace korv

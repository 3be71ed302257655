#pragma once
// Chart records made from Python-given pages, and notebook display of a page.
#include <string>
#include <string_view>

#include "bindings/chart_record.hpp"

namespace korv {

// Applies the process-wide settings to the page and shows the chart when
// auto-display is on inside IPython; never fails.
ChartRecord new_chart_record(std::string page);

// True when IPython is loaded and its get_ipython() answers a shell (a
// notebook or terminal session); a process that never imported IPython has
// none and is not made to import it. Never fails.
bool ipython_shell_running();

// IPython.display.display(IPython.display.HTML(notebook_iframe(page))).
void display_page_in_ipython(std::string_view page);

}  // namespace korv

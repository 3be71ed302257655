#pragma once
// The `others` argument of the page-composing Chart methods.
#include <vector>

#include "platform/python/py.hpp"

namespace korv::pages {

// A sequence (not a str) of Chart objects; TypeError naming `others` else.
std::vector<py::Ref> extract_chart_list(PyObject* others);

}  // namespace korv::pages

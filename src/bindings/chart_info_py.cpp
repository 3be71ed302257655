// chart_info: element counts and size of a chart page, without parsing it.
#include <fmt/format.h>

#include "lib/classes.hpp"
#include "platform/python/module.hpp"
#include "services/plot/html/hover/transform.hpp"

namespace {

using namespace korv;
using py::Ref;

// Counts non-overlapping hits, because each search resumes just past the previous needle. A needle
// must not be empty, or the position would never move forward.
std::uint64_t count_of(std::string_view page, std::string_view needle) {
  std::uint64_t n = 0;
  using plot::html::find_text;
  for (std::size_t p = find_text(page, needle); p != std::string_view::npos; p = find_text(page, needle, p + needle.size()))
    ++n;
  return n;
}

// The counts come from raw text, so a tag spelled out inside an inline script is counted too.
// Doubled braces print as single JSON braces, fmt writes the flag as true or false, and size is in
// bytes.
Ref chart_info_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "chart_info", 1, 1, "chart");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto chart = borrow_chart(a[0], "chart");
  std::string_view page = chart->html;
  return py::str(fmt::format(R"({{"circles":{},"has_svg":{},"paths":{},"rects":{},"size":{}}})",
                             count_of(page, "<circle"), plot::html::find_text(page, "<svg") != std::string_view::npos,
                             count_of(page, "<path"), count_of(page, "<rect"), page.size()));
}

}  // namespace

KORV_MODULE_FUNCTION(33, py::fast_def("chart_info", py::entry<chart_info_py>, "chart_info(chart)\n--\n\n"));

// Chart.compare and Chart.subplot: the chart and others framed side by side,
// ranked on cards or laid out in a grid page.
#include "bindings/chart_methods/pages/chart_list_py.hpp"
#include "services/plot/pages/chart_pages.hpp"
#include "services/plot/pages/compare.hpp"
#include "lib/classes.hpp"

namespace {

using namespace korv;
using py::Ref;

// Arguments are read in full before any chart is borrowed, and those left out keep the defaults of
// CompareOptions. The page list starts with this chart, followed by the others in their given
// order; an empty `others` leaves this chart alone in it.
Ref compare(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "compare", 1, 5, "others", "metric", "arrows", "scale", "scale_to");
  auto a = py::parse<5>(spec, args, nargs, kw);
  std::vector<Ref> others = pages::extract_chart_list(a[0]);
  pages::CompareOptions opt;
  if (a.has(1)) opt.metric = py::as_str(a[1], "metric");
  if (a.has(2)) opt.arrows = py::as_bool(a[2], "arrows");
  if (a.has(3)) opt.scale = py::as_bool(a[3], "scale");
  if (a.has(4)) opt.scale_to = py::as_u64(a[4], "scale_to");

  auto me = borrow_chart(self, nullptr);
  // page_list holds only views of the charts' html, so these borrows must outlive the page call
  // below.
  std::vector<py::Borrow<ChartRecord>> held;
  held.reserve(others.size());
  std::vector<std::string_view> page_list{me->html};
  for (const Ref& o : others) {
    held.push_back(borrow_chart(o.get(), "others"));
    page_list.push_back(held.back()->html);
  }
  // The new chart takes over this chart's doc, a view that may be copied because its text is
  // static.
  return new_chart_object(ChartRecord{pages::compare_page(page_list, opt), me->doc});
}

Ref subplot(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "subplot", 1, 3, "others", "cols", "title");
  auto a = py::parse<3>(spec, args, nargs, kw);
  std::vector<Ref> others = pages::extract_chart_list(a[0]);
  std::optional<std::uint32_t> cols;
  if (a.has(1)) cols = py::as_u32(a[1], "cols");
  std::optional<std::string_view> title;
  if (a.has(2)) title = py::as_str(a[2], "title");

  auto me = borrow_chart(self, nullptr);
  // As in compare, the borrows keep the html behind page_list alive until the grid page is built.
  std::vector<py::Borrow<ChartRecord>> held;
  held.reserve(others.size());
  std::vector<std::string_view> page_list{me->html};
  for (const Ref& o : others) {
    held.push_back(borrow_chart(o.get(), "others"));
    page_list.push_back(held.back()->html);
  }
  // No cols means 2, and 0 counts as 1. grid_page then caps the number at the page count, so a
  // chart with one other and cols = 5 gets 2 columns.
  std::uint32_t columns = cols ? std::max<std::uint32_t>(*cols, 1) : 2;
  return new_chart_object(ChartRecord{pages::grid_page(page_list, columns, title, 12, "transparent"), me->doc});
}

constexpr py::Item kItems[] = {
    py::method("compare", "compare($self, others, metric=None, arrows=None, scale=None, scale_to=None)\n--\n\n",
               py::entry<compare>),
    py::method("subplot", "subplot($self, others, cols=None, title=None)\n--\n\n", py::entry<subplot>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace

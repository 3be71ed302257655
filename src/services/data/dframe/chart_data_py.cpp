// KorvDFrame chart-data export: columns reduced to chart-ready float lists.
#include "platform/python/named_entry.hpp"
#include "services/data/data_processor.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/series.hpp"
#include "services/data/dict_lists_py.hpp"

namespace korv::data {
namespace {

// Takes over a new reference from the C API. Null means that Python has already set an error,
// which the throw carries on.
py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

// A column's numbers for every frame row; past a short column's end, NaN.
std::vector<double> frame_numbers(const FrameData& f, std::string_view name) {
  std::vector<double> v = column_as_f64(column_by_name(f, name));
  // Makes each list exactly nrows long, cutting a longer one too, so that x and y share one bucket
  // size: 3 values in a frame of 5 rows gain two NaN.
  v.resize(std::size_t(f.nrows), std::numeric_limits<double>::quiet_NaN());
  return v;
}

// A text x column is also carried as texts, under "labels": as numbers its
// categories would all be NaN. Each label is the text of the row its x
// comes from; past a short column's end, the empty text.
void put_labels(PyObject* d, const FrameData& f, std::string_view name, std::uint64_t bs) {
  const Column& c = column_by_name(f, name);
  // Other kinds add no "labels" key at all.
  if (c.kind() != ColKind::Text) return;
  const std::size_t n = std::size_t(f.nrows);
  std::vector<std::string> labels;
  const auto text_of = [&](std::size_t r) { return r < c.size() ? std::string(c.text_at(r)) : std::string(); };
  // A size of 0 means no bucketing, hence one label per row. Otherwise the rows come from the same
  // n and size as the x values, so label i belongs to x i.
  if (bs) {
    const std::vector<std::size_t> rows = bucket_middle_rows(n, bs);
    labels.reserve(rows.size());
    for (const std::size_t r : rows) labels.push_back(text_of(r));
  } else {
    labels.reserve(n);
    for (std::size_t r = 0; r < n; ++r) labels.push_back(text_of(r));
  }
  set_dict_str_list(d, "labels", labels);
}

// Reads both columns at full length, shrinks them when the bucket size is not 0, then fills the
// dict. A wrong argument or column name throws before the dict is made.
py::Ref to_chart_data(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "to_chart_data", 2, 4, "x", "y", "max_points", "agg");
  auto a = py::parse<4>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string x(py::as_str(a[0], "x")), y(py::as_str(a[1], "y"));
  // An omitted argument arrives as null. The defaults 2000 and "mean" are repeated in the
  // signature text of kItems and must be changed in both places.
  const std::uint64_t maxp = a[2] ? py::as_u64(a[2], "max_points") : 2000;
  const BucketAgg agg = bucket_agg_from_word(a[3] ? py::as_str(a[3], "agg") : std::string_view("mean"));
  std::vector<double> xs = frame_numbers(*b->frame, x), ys = frame_numbers(*b->frame, y);
  // Must be taken before xs shrinks, and serves x, y and the labels alike.
  const std::uint64_t bs = bucket_size(xs.size(), maxp);
  if (bs) {
    xs = bucket_middles(xs, bs);
    ys = bucket_values(ys, bs, agg);
  }
  py::Ref d = checked(PyDict_New());
  set_dict_f64_list(d.get(), "x", xs);
  set_dict_f64_list(d.get(), "y", ys);
  // Gets the column's name rather than xs, because the labels are read from the frame's original
  // rows.
  put_labels(d.get(), *b->frame, x, bs);
  return d;
}

// One x list and one bucket size serve all the series, so point i of each series belongs to x i.
py::Ref to_chart_data_multi(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "to_chart_data_multi", 2, 4, "x", "ys", "max_points", "agg");
  auto a = py::parse<4>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string x(py::as_str(a[0], "x"));
  const std::vector<std::string> names = py::as_str_list(a[1], "ys");
  const std::uint64_t maxp = a[2] ? py::as_u64(a[2], "max_points") : 2000;
  const BucketAgg agg = bucket_agg_from_word(a[3] ? py::as_str(a[3], "agg") : std::string_view("mean"));
  std::vector<double> xs = frame_numbers(*b->frame, x);
  std::vector<std::vector<double>> series;
  // The series stay in the order of names; the loop that fills the dict pairs them by index.
  for (const std::string& n : names) series.push_back(frame_numbers(*b->frame, n));
  const std::uint64_t bs = bucket_size(xs.size(), maxp);
  if (bs) {
    xs = bucket_middles(xs, bs);
    for (auto& s : series) s = bucket_values(s, bs, agg);
  }
  // The series get a dict of their own, so a column named "x" or "labels" cannot overwrite a key
  // of the outer one. A name given twice ends as one key.
  py::Ref sd = checked(PyDict_New());
  for (std::size_t i = 0; i < names.size(); ++i) {
    set_dict_f64_list(sd.get(), names[i], series[i]);
  }
  py::Ref d = checked(PyDict_New());
  set_dict_f64_list(d.get(), "x", xs);
  set_dict_item(d.get(), "series", sd);
  put_labels(d.get(), *b->frame, x, bs);
  return d;
}

// The defaults shown in these signatures are text for Python's help; the values in force are set
// in the functions.
constexpr py::Item kItems[] = {
    py::method("to_chart_data", "to_chart_data($self, x, y, max_points=2000, agg=\"mean\")\n--\n\n",
               py::entry_as<"KorvDFrame.to_chart_data()", to_chart_data>),
    py::method("to_chart_data_multi", "to_chart_data_multi($self, x, ys, max_points=2000, agg=\"mean\")\n--\n\n",
               py::entry_as<"KorvDFrame.to_chart_data_multi()", to_chart_data_multi>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Registration happens during static initialization, after kBlock, which is defined first.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data

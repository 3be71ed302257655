// KorvDFrame to_datetime and the dt_ methods.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/transform/datetime.hpp"

namespace korv::data {
namespace {

// The pattern that the other entries follow: parse the arguments, borrow the frame behind self,
// convert the arguments, then compute inside new_dframe_from. The lambda captures by reference and
// col views text held by the Python argument, so the lambda must not outlive this call.
py::Ref to_datetime(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "to_datetime", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  return new_dframe_from([&] { return frame_to_datetime(*b->frame, col); });
}

// Indexed by DtField's value, so the order must follow the enum, or a method would report errors
// under another's name.
constexpr const char* kField[] = {"dt_year",   "dt_month",   "dt_day",       "dt_hour",   "dt_minute",
                                  "dt_second", "dt_weekday", "dt_dayofyear", "dt_quarter"};

// The field is a template argument, so each instantiation is a separate function with the plain
// entry signature and can be put in the method table without any extra state.
template <DtField F>
py::Ref field(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kField[int(F)], 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  return new_dframe_from([&] { return frame_dt_field(*b->frame, col, F); });
}

// Same rule as above, for the order of DtRound.
constexpr const char* kRound[] = {"dt_floor", "dt_ceil", "dt_round"};

template <DtRound R>
py::Ref round_to(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kRound[int(R)], 2, 2, "col", "unit");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col"), unit = py::as_str(a[1], "unit");
  // The unit is checked only inside frame_dt_round, so an unknown one surfaces as a ValueError
  // from within the lambda.
  return new_dframe_from([&] { return frame_dt_round(*b->frame, col, unit, R); });
}

py::Ref add_seconds(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "dt_add_seconds", 2, 2, "col", "seconds");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  // Converted before the frame work starts, so an unsuitable argument fails before any column is
  // read.
  const double s = py::as_f64(a[1], "seconds");
  return new_dframe_from([&] { return frame_dt_add_seconds(*b->frame, col, s); });
}

// One word gives the Python name, the signature and the enumerator, so w must be spelled exactly
// as in DtField. The text up to "--" and the blank line is the form from which CPython takes
// __text_signature__.
#define KORV_FIELD(w) \
  py::method("dt_" #w, "dt_" #w "($self, col)\n--\n\n", py::entry_as<"KorvDFrame.dt_" #w "()", field<DtField::w>>)
#define KORV_ROUND(w)                                      \
  py::method("dt_" #w, "dt_" #w "($self, col, unit)\n--\n\n", \
             py::entry_as<"KorvDFrame.dt_" #w "()", round_to<DtRound::w>>)
constexpr py::Item kItems[] = {
    py::method("to_datetime", "to_datetime($self, col)\n--\n\n", py::entry_as<"KorvDFrame.to_datetime()", to_datetime>),
    KORV_FIELD(year), KORV_FIELD(month), KORV_FIELD(day), KORV_FIELD(hour), KORV_FIELD(minute), KORV_FIELD(second),
    KORV_FIELD(weekday), KORV_FIELD(dayofyear), KORV_FIELD(quarter),
    KORV_ROUND(floor), KORV_ROUND(ceil), KORV_ROUND(round),
    py::method("dt_add_seconds", "dt_add_seconds($self, col, seconds)\n--\n\n",
               py::entry_as<"KorvDFrame.dt_add_seconds()", add_seconds>),
};
#undef KORV_FIELD
#undef KORV_ROUND
// The block points at kItems and does not copy it, which is why both have static storage. The
// registrar below takes the block during static initialization.
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data

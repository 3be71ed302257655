#pragma once
// The Python side of frames: wrapping, borrowing, and the conversions
// between Python lists and columns.
#include <utility>

#include "lib/classes.hpp"
#include "services/data/dframe/mod.hpp"
#include "services/data/dframe/select/filter.hpp"

namespace korv::data {

inline py::Ref new_dframe_object(FrameData&& f) {
  return py::PyClass<DFrameRecord>::wrap(DFrameRecord{std::make_shared<const FrameData>(std::move(f))});
}
inline py::Ref new_dframe_object(Frame f) { return py::PyClass<DFrameRecord>::wrap(DFrameRecord{std::move(f)}); }
// A kernel's frame, made without the interpreter lock, as a new KorvDFrame.
// The kernel reads only engine memory: frames kept alive by their borrows
// (which no other thread can change while they are held) and C++ values.
template <class F>
py::Ref new_dframe_from(F&& kernel) {
  return new_dframe_object(py::unlocked(std::forward<F>(kernel)));
}
inline py::Borrow<DFrameRecord> borrow_dframe(PyObject* o, const char* arg) {
  return py::Borrow<DFrameRecord>::shared(o, arg);
}

// The items of a sequence that is not a str; the binding layer's TypeError
// (naming arg when given) otherwise.
std::vector<py::Ref> sequence_items(PyObject* o, const char* arg);
// Bools give Bool, numbers Num, and a list with anything else goes through
// str() and type inference.
Column column_from_pylist(const std::vector<py::Ref>& items);
py::Ref column_to_pylist(const Column& c);
// One cell as a Python value (float, str or bool).
py::Ref cell_to_py(const Column& c, std::size_t row);
// One key name or a list of them (the GroupKeys argument of groupby, merge, ...).
std::vector<std::string> read_group_keys(PyObject* o, const char* arg);
// A bool, a number or a str argument (the PyCell of cell-valued arguments).
PyCell py_cell(PyObject* o, const char* arg);
// A dict of name -> sequence.
FrameData frame_from_dict(PyObject* dict);

}  // namespace korv::data

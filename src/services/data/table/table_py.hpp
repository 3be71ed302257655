#pragma once
// What the Table method files share: the borrow, the wrapper and the
// argument readers.
#include <string>
#include <vector>

#include "lib/classes.hpp"
#include "services/data/table/table.hpp"

namespace korv::data {

using TableClass = py::PyClass<TableRecord>;

py::Borrow<TableRecord> borrow_table(PyObject* o);
py::Ref new_table_object(Table&& t);
py::Ref checked(PyObject* o);
std::string wrong_type(PyObject* o, const char* target);
// A sequence that is not a str, item by item; `arg` names it in the error.
std::vector<py::Ref> iterate_sequence(PyObject* o, const char* arg);
std::vector<std::string> names_arg(PyObject* o, const char* arg);
TableCell table_cell_from_py(PyObject* o);
py::Ref cell_py(const TableCell& c);

}  // namespace korv::data

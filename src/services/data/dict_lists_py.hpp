#pragma once
// Lists of texts or numbers stored into a Python dict under a key, for the
// chart-input dicts of tables and frames.
#include <string>
#include <string_view>
#include <vector>

#include "platform/python/py.hpp"

namespace korv::data {

py::Ref f64_list(const std::vector<double>& v);
void set_dict_item(PyObject* d, std::string_view key, const py::Ref& value);
void set_dict_str_list(PyObject* d, std::string_view key, const std::vector<std::string>& v);
void set_dict_f64_list(PyObject* d, std::string_view key, const std::vector<double>& v);

}  // namespace korv::data

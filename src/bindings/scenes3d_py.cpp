// Python entry of the 3D scene style table.
#include "platform/python/module.hpp"
#include "services/plot/statistical/_3d/scene_style.hpp"

namespace {

korv::py::Ref scenes3d_json_py(PyObject*) { return korv::py::str(korv::plot::scenes3d_json()); }

}  // namespace

KORV_MODULE_FUNCTION(24, korv::py::noargs_def("_scenes3d_json", korv::py::entry_noargs<scenes3d_json_py>,
                                              "_scenes3d_json()\n--\n\n"));

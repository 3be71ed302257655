// Module function `_docs_json` and the class records of the chart point and
// chart configuration.
#include "platform/python/module.hpp"
#include "services/registry/doc_record.hpp"
#include "services/docs/docs_json.hpp"

namespace korv::docs {
namespace {

// The argument is the module object, which is not needed.
py::Ref docs_json_py(PyObject*) { return py::str(docs_json()); }

using Field = std::pair<std::string_view, std::string_view>;
// Pairs of field name and C++ type, in the order they are listed. The arrays live as long as the
// program, as do the records built on them.
constexpr Field kPointFields[] = {
    {"label", "std::string"}, {"value", "double"}, {"hover_data", "std::unordered_map<std::string, std::string>"}, {"visible", "bool"}};
constexpr Field kConfigFields[] = {
    {"title", "std::string"},      {"width", "std::int32_t"},         {"height", "std::int32_t"},       {"bg_color", "std::uint32_t"},
    {"axis_color", "std::uint32_t"},    {"grid_color", "std::uint32_t"},    {"padding", "std::int32_t"},      {"zoom", "float"},
    {"points", "std::vector<ChartPoint>"}, {"orientation", "bool"}, {"tooltip_bg", "std::array<std::uint8_t, 4>"}, {"tooltip_text", "std::array<std::uint8_t, 4>"}};
constexpr ClassDocRecord kPoint{"ChartPoint", "Chart Config", "plot", kPointFields};
constexpr ClassDocRecord kConfig{"ChartConfig", "Chart Config", "plot", kConfigFields};
// Constructed when the module is loaded, after the records above, since objects in one file are
// initialised in order of definition.
const ClassDocRegistrar r1{kPoint}, r2{kConfig};

}  // namespace
}  // namespace korv::docs

// Stands outside the namespaces, hence the full names; the unnamed namespace still lets
// docs_json_py be reached through korv::docs.
KORV_MODULE_FUNCTION(25, korv::py::noargs_def("_docs_json", korv::py::entry_noargs<korv::docs::docs_json_py>,
                                              "_docs_json()\n--\n\n"));

// Python entries of the call door and of the user aliases.
#include <optional>

#include "bindings/catalog/unread_keys.hpp"
#include "services/registry/alias_registry.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_audit.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "platform/diag.hpp"
#include "platform/python/module.hpp"
#include "services/ml/requests/helpers.hpp"
#include "platform/alloc/alloc.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "platform/alloc/shortage.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace {

using namespace korv;
using py::Ref;

Ref call_row(const CallEntry& entry, std::string_view name, std::string_view json);

Ref korv_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_korv_call", 2, 2, "name", "json");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::string_view name = py::as_str(a[0], "name");
  std::string_view json = py::as_str(a[1], "json");
  // A call that cannot finish for memory raises MemoryError naming it, here,
  // whether its work said so or let the failure out: never an empty page.
  // The name's lookup is inside: an alias's target is a text of its own.
  return py::naming_shortage(name, [&] {
    const CallEntry* row = find_call(resolve_call_name(name));
    if (!row) throw py::value_error("korvanth: unknown function '" + std::string(name) + "'");
    return call_row(*row, name, json);
  });
}

Ref call_row(const CallEntry& entry, std::string_view name, std::string_view json) {
  const CallEntry* row = &entry;
  // A large page is written straight into the str that is returned.
  py::StrLoan loan;
  std::string out;
  {
    // The handler reads the payload from the str's own text (the caller's
    // reference keeps it) and writes into engine memory: the lock goes.
    const py::Unlocked unlocked;
    const alloc::LendingScope lending(
        {[](void* self, std::size_t bytes) { return static_cast<py::StrLoan*>(self)->lend(bytes); }, &loan});
    const audit::SizeScope sizes;
    auto draw = [row](std::string_view text, std::string& page) {
      row->handler(text, page);
      if (alloc::shortage_noted()) throw alloc::OutOfMemory();
    };
    // past its budget the page is thinned in the forms its call declared
    const unsigned forms = thinning_forms(row->name);
    if (build::is_earlier()) {
      // The earlier build ignores what it does not read without a word.
      plot::draw_page_held(name, json, out, draw, plot::Kept::leading, forms);
    } else {
      // What the payload held and the call did not read is named after it.
      audit::Scope scope(json);
      const unsigned long said = diag::lines_written();
      plot::draw_page_held(name, json, out, draw, plot::Kept::leading, forms);
      if (audit::CallAudit* a = scope.audit()) {
        catalog::report_chart_call(name, row->name, *a, out, diag::lines_written() != said);
        ml::report_unread_keys(name, *a, out);
      }
    }
    // A page written in the str's room is read through here, not under the lock.
    loan.settle(out);
  }
  // The next page on this thread is written into memory that is mapped
  // already, unless the page was written into its str.
  Ref page = loan.take(out);
  alloc::give_back_page_buffer(std::move(out));
  return page;
}

Ref korv_list(PyObject*) {
  std::vector<std::string_view> names = list_calls();
  Ref l = Ref::steal(PyList_New(Py_ssize_t(names.size())));
  if (!l) throw py::ErrorAlreadySet();
  for (std::size_t i = 0; i < names.size(); ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), py::str(names[i]).release());
  return l;
}

Ref korv_aliases(PyObject*) {
  auto rows = static_aliases();
  Ref l = Ref::steal(PyList_New(Py_ssize_t(rows.size())));
  if (!l) throw py::ErrorAlreadySet();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Ref a = py::str(rows[i].alias), t = py::str(rows[i].target);
    PyObject* tup = PyTuple_Pack(2, a.get(), t.get());
    if (!tup) throw py::ErrorAlreadySet();
    PyList_SET_ITEM(l.get(), Py_ssize_t(i), tup);
  }
  return l;
}

std::optional<std::string> opt_path(PyObject* o) {
  if (!o || py::is_none(o)) return std::nullopt;
  return std::string(py::as_path(o, "path"));
}

Ref alias_add_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_alias_add", 2, 2, "method", "alias");
  auto a = py::parse<2>(spec, args, nargs, kw);
  return py::from_bool(alias_add(py::as_str(a[0], "method"), py::as_str(a[1], "alias")));
}

Ref alias_remove_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_alias_remove", 2, 2, "method", "alias");
  auto a = py::parse<2>(spec, args, nargs, kw);
  return py::from_bool(alias_remove(py::as_str(a[0], "method"), py::as_str(a[1], "alias")));
}

Ref alias_reset_py(PyObject*) {
  alias_reset();
  return py::none();
}

Ref alias_list_json_py(PyObject*) { return py::str(alias_map_json()); }

Ref alias_resolve_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_alias_resolve", 1, 1, "name");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto m = resolve_user_alias(py::as_str(a[0], "name"));
  return m ? py::str(*m) : py::none();
}

Ref alias_save_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_alias_save", 0, 1, "path");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::optional<std::string> path = opt_path(a[0]);
  return py::str(py::unlocked_waiting([&] { return alias_save(path); }));
}

Ref alias_load_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_alias_load", 0, 1, "path");
  auto a = py::parse<1>(spec, args, nargs, kw);
  return py::from_bool(alias_load(opt_path(a[0])));
}

}  // namespace

KORV_MODULE_FUNCTION(8, py::fast_def("_korv_call", py::entry<korv_call>, "_korv_call(name, json)\n--\n\n"));
KORV_MODULE_FUNCTION(9, py::noargs_def("_korv_list", py::entry_noargs<korv_list>, "_korv_list()\n--\n\n"));
KORV_MODULE_FUNCTION(10, py::noargs_def("_korv_aliases", py::entry_noargs<korv_aliases>, "_korv_aliases()\n--\n\n"));
KORV_MODULE_FUNCTION(26, py::fast_def("_alias_add", py::entry<alias_add_py>, "_alias_add(method, alias)\n--\n\n"));
KORV_MODULE_FUNCTION(27, py::fast_def("_alias_remove", py::entry<alias_remove_py>, "_alias_remove(method, alias)\n--\n\n"));
KORV_MODULE_FUNCTION(28, py::noargs_def("_alias_reset", py::entry_noargs<alias_reset_py>, "_alias_reset()\n--\n\n"));
KORV_MODULE_FUNCTION(29, py::noargs_def("_alias_list_json", py::entry_noargs<alias_list_json_py>, "_alias_list_json()\n--\n\n"));
KORV_MODULE_FUNCTION(30, py::fast_def("_alias_resolve", py::entry<alias_resolve_py>, "_alias_resolve(name)\n--\n\n"));
KORV_MODULE_FUNCTION(31, py::fast_def("_alias_save", py::entry<alias_save_py>, "_alias_save(path=None)\n--\n\n"));
KORV_MODULE_FUNCTION(32, py::fast_def("_alias_load", py::entry<alias_load_py>, "_alias_load(path=None)\n--\n\n"));

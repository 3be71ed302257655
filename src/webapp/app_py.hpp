#pragma once
// The App Python class over its shared state.
#include "webapp/registry.hpp"

namespace korv::webapp {
// A new handle to the state of an App object (checks the class).
AppHandle app_handle(PyObject* self);
}  // namespace korv::webapp

#pragma once
// Errors that Python-free code raises for the Python entry points to turn into
// the Python exceptions of the same name.
#include <stdexcept>
#include <string>

namespace korv {

struct ValueError : std::runtime_error { using std::runtime_error::runtime_error; };
struct TypeError : std::runtime_error { using std::runtime_error::runtime_error; };
struct KeyError : std::runtime_error { using std::runtime_error::runtime_error; };
struct IndexError : std::runtime_error { using std::runtime_error::runtime_error; };
struct OSError : std::runtime_error { using std::runtime_error::runtime_error; };
// A wait that a signal cut short, before anything was done: the caller may
// run its signal handlers and try again.
struct Interrupted : OSError { using OSError::OSError; };
struct RuntimeError : std::runtime_error { using std::runtime_error::runtime_error; };

}  // namespace korv

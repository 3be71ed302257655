#pragma once
// Errors that Python-free code raises for the Python entry points to turn into
// the Python exceptions of the same name.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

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
// Memory ran out, said with what was being done: the Python MemoryError
// names the call and gives these words as the reason ("korvanth: <call>
// failed (<words>)").
class MemoryError : public std::bad_alloc {
 public:
  explicit MemoryError(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

}  // namespace korv

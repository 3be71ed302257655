#pragma once
// The viewer's shared libraries (the window toolkit, OpenGL, the HTTP client
// and the picture decoders) are opened on first use rather than linked, so
// that importing the module costs none of their loading. The code calls them
// by their usual names; the definitions in this folder forward each call to
// the library, opened here.
#include <string>

namespace korv::lazy {

enum class Lib : unsigned char { Glfw, OpenGL, Curl, Tiff, OpenExr };

// Opens lib (once; later calls are a load). False when it cannot be opened,
// with the loader's reason in *why.
bool open(Lib lib, std::string* why = nullptr);

// The address of name in lib or one of the libraries it loaded, opening lib
// first; null when either is missing.
void* symbol(Lib lib, const char* name) noexcept;

// As symbol(), for the forwarding definitions: a call that reaches a missing
// library is a fault of the caller (which checks open() first), so it stops
// the process with the name of what was missing.
void* require(Lib lib, const char* name) noexcept;

}  // namespace korv::lazy

// One forwarding definition: the first call looks the entry point up, later
// calls go straight to it. Declared by the library's own header, so the
// compiler checks the signature against it.
#define KORV_LAZY_FN(lib, ret, name, params, args)                                              \
  extern "C" ret name params {                                                                  \
    using Fn = ret(*) params;                                                                   \
    static const Fn fn = reinterpret_cast<Fn>(::korv::lazy::require(::korv::lazy::Lib::lib, #name)); \
    return fn args;                                                                             \
  }

#include "platform/lazy/lazy_libs.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace korv::lazy {
namespace {

// The sonames the headers of this build describe.
constexpr std::array<const char*, 5> kSonames = {
    "libglfw.so.3", "libOpenGL.so.0", "libcurl.so.4", "libtiff.so.6", "libOpenEXR-3_1.so.30"};

struct Slot {
  std::once_flag once;
  void* handle = nullptr;
  // The loader's reason, in fixed room: nothing inside the once-call may
  // throw (it runs in the C library's frames) and require() must not
  // allocate.
  char why[256] = {};
};

Slot& slot(Lib lib) {
  static std::array<Slot, kSonames.size()> slots;
  return slots[static_cast<std::size_t>(lib)];
}

void* handle(Lib lib, std::string* why) {
  Slot& s = slot(lib);
  std::call_once(s.once, [&] {
    const char* name = kSonames[static_cast<std::size_t>(lib)];
    // Local: the library's names stay out of the process's global scope,
    // as they were when the module linked it.
    s.handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!s.handle) {
      const char* e = ::dlerror();
      std::snprintf(s.why, sizeof s.why, "%s", e ? e : name);
    }
  });
  if (!s.handle && why) *why = s.why;
  return s.handle;
}

}  // namespace

bool open(Lib lib, std::string* why) { return handle(lib, why) != nullptr; }

void* symbol(Lib lib, const char* name) noexcept {
  void* h = handle(lib, nullptr);
  return h ? ::dlsym(h, name) : nullptr;
}

void* require(Lib lib, const char* name) noexcept {
  if (void* p = symbol(lib, name)) return p;
  const char* why = handle(lib, nullptr) ? "" : slot(lib).why;
  std::fprintf(stderr, "korvanth: %s is not available from %s%s%s\n", name, kSonames[static_cast<std::size_t>(lib)],
               *why ? ": " : "", why);
  std::abort();
}

}  // namespace korv::lazy

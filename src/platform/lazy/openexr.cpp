// The EXR picture decoder. Its interface is C++: the forwarding definitions
// carry the entry points' linkage names, and each member takes the object
// as its first argument. The library's own headers stay out of this file,
// whose functions would otherwise clash with the members they declare.
#include <OpenEXRConfig.h>

#include <cstddef>

#include "platform/lazy/lazy_libs.hpp"

#define KORV_STR2(x) #x
#define KORV_STR(x) KORV_STR2(x)
// The names below are spelled for the library's versioned namespace.
static_assert(sizeof(KORV_STR(OPENEXR_IMF_INTERNAL_NAMESPACE)) == sizeof("Imf_3_1"),
              "the EXR entry point names need respelling for this OpenEXR");

namespace {

template <class Fn>
Fn exr(const char* name) {
  return reinterpret_cast<Fn>(korv::lazy::require(korv::lazy::Lib::OpenExr, name));
}

#define KORV_EXR_FN(ret, local, mangled, params, args)           \
  ret local params __asm__(mangled);                              \
  ret local params {                                              \
    using Fn = ret(*) params;                                     \
    static const Fn fn = exr<Fn>(mangled);                        \
    return fn args;                                               \
  }

}  // namespace

extern "C" {
KORV_EXR_FN(int, korv_exr_thread_count, "_ZN7Imf_3_117globalThreadCountEv", (void), ())
KORV_EXR_FN(void, korv_exr_open, "_ZN7Imf_3_113RgbaInputFileC1EPKci", (void* self, const char* name, int threads),
            (self, name, threads))
KORV_EXR_FN(void, korv_exr_close, "_ZN7Imf_3_113RgbaInputFileD1Ev", (void* self), (self))
KORV_EXR_FN(const void*, korv_exr_data_window, "_ZNK7Imf_3_113RgbaInputFile10dataWindowEv", (const void* self),
            (self))
KORV_EXR_FN(void, korv_exr_frame_buffer, "_ZN7Imf_3_113RgbaInputFile14setFrameBufferEPNS_4RgbaEmm",
            (void* self, void* base, std::size_t xs, std::size_t ys), (self, base, xs, ys))
KORV_EXR_FN(void, korv_exr_read, "_ZN7Imf_3_113RgbaInputFile10readPixelsEii", (void* self, int y0, int y1),
            (self, y0, y1))
}

// The TIFF picture decoder.
#include <tiffio.h>

#include <cstdarg>

#include "platform/lazy/lazy_libs.hpp"

KORV_LAZY_FN(Tiff, TIFF*, TIFFOpen, (const char* path, const char* mode), (path, mode))
KORV_LAZY_FN(Tiff, void, TIFFClose, (TIFF * t), (t))
KORV_LAZY_FN(Tiff, TIFFErrorHandler, TIFFSetErrorHandler, (TIFFErrorHandler h), (h))
KORV_LAZY_FN(Tiff, TIFFErrorHandler, TIFFSetWarningHandler, (TIFFErrorHandler h), (h))
KORV_LAZY_FN(Tiff, int, TIFFReadRGBAImageOriented,
             (TIFF * t, uint32_t w, uint32_t h, uint32_t* raster, int orientation, int stop),
             (t, w, h, raster, orientation, stop))
KORV_LAZY_FN(Tiff, int, TIFFVGetField, (TIFF * t, uint32_t tag, va_list ap), (t, tag, ap))

// The variadic field call goes through the library's va_list form.
extern "C" int TIFFGetField(TIFF* t, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  // The tag decides what the library reads through ap, so the pointers a caller passes must match
  // it; the compiler cannot check them. The result is held in r because va_end has to run before
  // the function returns.
  const int r = TIFFVGetField(t, tag, ap);
  va_end(ap);
  return r;
}


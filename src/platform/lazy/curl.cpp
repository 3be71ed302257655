// The HTTP client of the tooltip pictures.
#include <curl/curl.h>

#include <cstdarg>

#include "platform/lazy/lazy_libs.hpp"

KORV_LAZY_FN(Curl, CURLcode, curl_global_init, (long flags), (flags))
KORV_LAZY_FN(Curl, CURL*, curl_easy_init, (void), ())
KORV_LAZY_FN(Curl, CURLcode, curl_easy_perform, (CURL * c), (c))
KORV_LAZY_FN(Curl, void, curl_easy_cleanup, (CURL * c), (c))
KORV_LAZY_FN(Curl, const char*, curl_easy_strerror, (CURLcode code), (code))

// The two variadic entry points take one argument after the option, whose
// kind the option's number range names (as the library itself reads it).
extern "C" CURLcode curl_easy_setopt(CURL* c, CURLoption opt, ...) {
  using Fn = CURLcode (*)(CURL*, CURLoption, ...);
  static const Fn fn = reinterpret_cast<Fn>(korv::lazy::require(korv::lazy::Lib::Curl, "curl_easy_setopt"));
  va_list ap;
  va_start(ap, opt);
  CURLcode r;
  if (opt < CURLOPTTYPE_OBJECTPOINT) {
    r = fn(c, opt, va_arg(ap, long));
  } else if (opt >= CURLOPTTYPE_OFF_T && opt < CURLOPTTYPE_BLOB) {
    r = fn(c, opt, va_arg(ap, curl_off_t));
  } else {
    r = fn(c, opt, va_arg(ap, void*));
  }
  va_end(ap);
  return r;
}

extern "C" CURLcode curl_easy_getinfo(CURL* c, CURLINFO info, ...) {
  using Fn = CURLcode (*)(CURL*, CURLINFO, ...);
  static const Fn fn = reinterpret_cast<Fn>(korv::lazy::require(korv::lazy::Lib::Curl, "curl_easy_getinfo"));
  va_list ap;
  va_start(ap, info);
  const CURLcode r = fn(c, info, va_arg(ap, void*));
  va_end(ap);
  return r;
}

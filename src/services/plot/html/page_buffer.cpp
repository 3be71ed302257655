/*
 * Lends out one string per thread, moving it out on take and swapping a larger one back in.
 */
#include "services/plot/html/page_buffer.hpp"

#include <utility>

namespace korv::plot::html {
namespace {

thread_local std::string kept;

}  // namespace

std::string take_page_buffer(std::size_t reserve) {
  std::string s = std::move(kept);
  // A moved-from string has unspecified contents, so the slot is reset explicitly.
  kept = std::string();
  s.clear();
  s.reserve(reserve < kKeptPageBuffer ? reserve : kKeptPageBuffer);
  return s;
}

void give_back_page_buffer(std::string&& s) noexcept {
  if (s.capacity() > kKeptPageBuffer || s.capacity() <= kept.capacity()) return;
  kept.swap(s);
}

}  // namespace korv::plot::html

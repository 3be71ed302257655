#pragma once
// A page buffer that keeps its memory between calls on one thread. A page of
// several MB written into freshly allocated memory spends much of its time on
// page faults; the call door hands the finished page's buffer back here once
// Python has its copy, and the next renderer on the thread writes into it.
#include <cstddef>
#include <string>

namespace korv::plot::html {

// Buffers larger than this are let go rather than kept.
inline constexpr std::size_t kKeptPageBuffer = std::size_t(64) << 20;

// An empty string with at least `reserve` bytes of capacity (the reserve is
// capped at kKeptPageBuffer; the buffer grows past it as usual).
std::string take_page_buffer(std::size_t reserve);
// Keeps s for the next take on this thread when it is the larger buffer.
void give_back_page_buffer(std::string&& s) noexcept;

}  // namespace korv::plot::html

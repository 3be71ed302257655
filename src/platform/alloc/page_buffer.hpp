#pragma once
// A page buffer that keeps its memory between calls on one thread. A page of
// several MB written into freshly allocated memory spends much of its time on
// page faults; the call door hands the finished page's buffer back here once
// Python has its copy, and the next renderer on the thread writes into it.
#include <cstddef>
#include <string>
#include <string_view>

namespace korv::alloc {

// Buffers larger than this are let go rather than kept.
inline constexpr std::size_t kKeptPageBuffer = std::size_t(64) << 20;

// Pages from this size on are written into storage lent by the one who will
// take the page, when it lends any (see PageLender).
inline constexpr std::size_t kLentPage = std::size_t(8) << 20;

// An empty string with at least `reserve` bytes of capacity (the reserve is
// capped at kKeptPageBuffer, unless the room is lent; the buffer grows past
// it as usual).
std::string take_page_buffer(std::size_t reserve);
// Keeps s for the next take on this thread when it is the larger buffer.
void give_back_page_buffer(std::string&& s) noexcept;
// Gives s at least `reserve` bytes of capacity, keeping its text: lent room
// when the page is that large and some is lent, else the kept buffer when
// it is large enough.
void reserve_page(std::string& s, std::size_t reserve);

// The caller that will take a large page may lend the room to write it in:
// lend(self, bytes) gives `bytes` writable bytes or nullptr. While a lender is
// set on a thread, the first large page buffer taken on it borrows its room,
// so a page written there needs no copy on its way out. One loan per lender.
struct PageLender {
  void* (*lend)(void* self, std::size_t bytes);
  void* self;
};
class LendingScope {
 public:
  explicit LendingScope(PageLender lender) noexcept;
  ~LendingScope();
  LendingScope(const LendingScope&) = delete;
  LendingScope& operator=(const LendingScope&) = delete;

 private:
  const PageLender* saved_;
  PageLender lender_;
};

}  // namespace korv::alloc

#include "platform/alloc/page_buffer.hpp"

#include <utility>

#include "platform/alloc/alloc.hpp"

namespace korv::alloc {
namespace {

thread_local std::string kept;
thread_local const PageLender* lender = nullptr;

// Puts the empty string s on `reserve` bytes of lent room; false when
// none is lent.
bool borrow(std::string& s, std::size_t reserve) {
  if (!lender || reserve < kLentPage) return false;
  const PageLender l = *lender;
  lender = nullptr;  // one loan per lender
  void* room = l.lend(l.self, reserve + 1);
  if (!room || !alloc::offer_next(room, reserve + 1)) return false;
  // An offer the string did not take (it asked for another size, or failed
  // to get it) must not outlive this call.
  struct Withdraw {
    ~Withdraw() { alloc::withdraw_offer(); }
  } withdraw;
  s.reserve(reserve);
  return s.data() == room;
}

}  // namespace

LendingScope::LendingScope(PageLender l) noexcept : saved_(lender), lender_(l) { lender = &lender_; }
LendingScope::~LendingScope() { lender = saved_; }

std::string take_page_buffer(std::size_t reserve) {
  if (std::string lent; borrow(lent, reserve)) return lent;
  std::string s = std::move(kept);
  kept = std::string();
  s.clear();
  s.reserve(reserve < kKeptPageBuffer ? reserve : kKeptPageBuffer);
  return s;
}

void give_back_page_buffer(std::string&& s) noexcept {
  if (alloc::on_loan(s.data())) return;
  if (s.capacity() > kKeptPageBuffer || s.capacity() <= kept.capacity()) return;
  kept.swap(s);
}

void reserve_page(std::string& s, std::size_t reserve) {
  if (reserve <= s.capacity()) return;
  std::string room;
  if (!borrow(room, reserve)) {
    // The kept buffer's pages are mapped already.
    if (kept.capacity() < reserve) {
      s.reserve(reserve);
      return;
    }
    room = std::move(kept);
    kept = std::string();
    room.clear();
  }
  room.append(s);
  s.swap(room);
}

}  // namespace korv::alloc

// Every C++ allocation of the library goes through mimalloc, but for blocks
// past its largest size class (BigBlocks below). libstdc++ is linked
// statically with its symbols hidden, so these operators bind locally.
#include "platform/alloc/alloc.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/sync/sync.hpp"
#include "platform/sync/thread_start.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <mimalloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korv::alloc {
namespace {

using MallocFn = void* (*)(std::size_t);
using AlignedFn = void* (*)(std::size_t, std::size_t);
using FreeFn = void (*)(void*);

using OwnsFn = bool (*)(const void*);
using SizeFn = std::size_t (*)(const void*);

std::size_t libc_usable(const void* p) { return ::malloc_usable_size(const_cast<void*>(p)); }

struct Table {
  MallocFn malloc_fn;
  AlignedFn aligned_fn;
  FreeFn free_fn;
  bool mimalloc;
  OwnsFn owns = nullptr;        // whether a block is mimalloc's
  SizeFn usable = &libc_usable;  // the size a block holds
  void (*collect)(bool) = nullptr;  // hands the calling thread's free pages back
};

// Threads that allocate from libc beside mimalloc's (see use_libc_here):
// once there are any, each release asks whose block it is.
thread_local bool t_libc = false;
std::atomic<bool> g_mixed{false};

void* libc_aligned(std::size_t n, std::size_t align) {
  void* p = nullptr;
  if (align < sizeof(void*)) align = sizeof(void*);
  return ::posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr;
}

Table open_table() {
#if defined(__SANITIZE_ADDRESS__)
  // Sanitizer builds keep libc's allocator, which the sanitizer watches.
  return {&std::malloc, &libc_aligned, &std::free, false};
#endif
  // dlopen itself allocates with libc malloc only.
  if (void* h = ::dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL)) {
    auto m = reinterpret_cast<MallocFn>(::dlsym(h, "mi_malloc"));
    auto a = reinterpret_cast<AlignedFn>(::dlsym(h, "mi_malloc_aligned"));
    auto f = reinterpret_cast<FreeFn>(::dlsym(h, "mi_free"));
    // Pages are built in buffers of many megabytes; 2 MiB OS pages (where the
    // kernel grants them) cut the page faults of each fresh buffer by 512x.
    // The environment (MIMALLOC_LARGE_OS_PAGES) still has the last word.
    using OptionFn = void (*)(mi_option_t, bool);
    if (auto opt = reinterpret_cast<OptionFn>(::dlsym(h, "mi_option_set_enabled_default")))
      opt(mi_option_large_os_pages, true);
    // Frame kernels free and take back tens of megabytes per call; with the
    // allocator's 25 ms default, freed pages went back to the OS between
    // calls and every new result faulted them in again. A second (two for
    // whole segments) keeps them for the next call. mimalloc reads its
    // options when it loads, so they are set outright, unless the
    // environment names them.
    using SetFn = void (*)(mi_option_t, long);
    if (auto set = reinterpret_cast<SetFn>(::dlsym(h, "mi_option_set"))) {
      if (!std::getenv("MIMALLOC_DECOMMIT_DELAY")) set(mi_option_decommit_delay, 1000);
      if (!std::getenv("MIMALLOC_SEGMENT_DECOMMIT_DELAY")) set(mi_option_segment_decommit_delay, 2000);
    }
    auto u = reinterpret_cast<SizeFn>(::dlsym(h, "mi_usable_size"));
    if (m && a && f && u)
      return {m, a, f, true, reinterpret_cast<OwnsFn>(::dlsym(h, "mi_is_in_heap_region")), u,
              reinterpret_cast<void (*)(bool)>(::dlsym(h, "mi_collect"))};
  }
  // Without mimalloc the library still works, consistently on libc.
  return {&std::malloc, &libc_aligned, &std::free, false};
}

const Table& table() noexcept {
  // Built by the first allocation (possibly during static initialisation);
  // a function-local static is thread-safe and needs no ordering.
  static const Table t = open_table();
  return t;
}

// Past its largest size class (16 MiB) mimalloc maps every block afresh and
// unmaps it on free, so each column of a 10M-row result was faulted in and
// cleared by the kernel on every call. Blocks that big are mapped here
// instead: a freed one is kept for the next request of about its size and
// unmapped after kKeepFor, at most an eighth of the machine's memory at once.
// (Freed through mimalloc from a timer thread, a block would only be unmapped
// when its allocating thread next called the allocator.) Blocks from 4 MiB
// come here too: below 16 MiB mimalloc keeps a freed block for the thread
// that allocated it, so the columns of a million-row load, each made on some
// pool thread, met fresh memory on the next load.
class BigBlocks {
 public:
  static constexpr std::size_t kAlign = std::size_t(2) << 20;  // an OS huge page

  // Set while this thread holds the lock: the bookkeeping's own small frees
  // must not come back here (a small block can be huge-page aligned too).
  static inline thread_local bool inside = false;

  static BigBlocks& get() noexcept {
    // Never destroyed: frees can come after static destructors have run. In
    // static room: the first release of a block that may be one of these
    // comes from operator delete, which must not allocate.
    static sync::Forever<BigBlocks> b;
    return *b;
  }

  // n rounded up to whole huge pages, kAlign-aligned; nullptr when the OS
  // has no room.
  void* allocate(std::size_t n) noexcept {
    if (n > std::numeric_limits<std::size_t>::max() - 2 * kAlign) return nullptr;
    const std::size_t size = (n + kAlign - 1) & ~(kAlign - 1);
    try {
      std::unique_lock<std::mutex> lock(mu_);
      Inside in;
      std::size_t best = kept_.size();
      for (std::size_t i = 0; i < kept_.size(); ++i)
        if (kept_[i].size >= size && kept_[i].size <= size + size / 2 &&
            (best == kept_.size() || kept_[i].size < kept_[best].size))
          best = i;
      if (best != kept_.size()) {
        const Kept k = kept_[best];
        kept_.erase(kept_.begin() + std::ptrdiff_t(best));
        bytes_ -= k.size;
        live_.emplace(k.p, k.size);
        live_bytes_.fetch_add(k.size, std::memory_order_relaxed);
        return k.p;
      }
      lock.unlock();
      void* p = map(size);
      // Under an address-space limit the kept blocks may be what is in the
      // way: the request is worth more than the reuse they were kept for.
      if (!p && drop_kept()) p = map(size);
      if (!p) return nullptr;
      lock.lock();
      try {
        live_.emplace(p, size);
      } catch (...) {  // no room to note the block
        ::munmap(p, size);
        return nullptr;
      }
      live_bytes_.fetch_add(size, std::memory_order_relaxed);
      return p;
    } catch (...) {  // no room to look
      return nullptr;
    }
  }

  // Takes back p when it is one of these blocks; false otherwise.
  bool release(void* p) noexcept {
    std::vector<Kept> out;
    {
      std::lock_guard<std::mutex> lock(mu_);
      Inside in;
      const auto it = live_.find(p);
      if (it == live_.end()) return false;
      const std::size_t size = it->second;
      live_.erase(it);
      live_bytes_.fetch_sub(size, std::memory_order_relaxed);
      try {
        if (size <= cap_) {
          while (bytes_ + size > cap_) {  // the oldest go first
            out.push_back(kept_.front());
            bytes_ -= kept_.front().size;
            kept_.erase(kept_.begin());
          }
          if (!purging_) {
            sync::start_thread(sync::ThreadKind::purge, [this] { purge(); }).detach();
            purging_ = true;
          }
          kept_.push_back({p, size, Clock::now()});
          bytes_ += size;
        } else {
          ::munmap(p, size);
        }
      } catch (...) {  // no room to note it, or no thread to hand it back: unmapped now
        ::munmap(p, size);
      }
    }
    cv_.notify_one();
    for (const Kept& k : out) ::munmap(k.p, k.size);
    return true;
  }

  std::size_t kept_bytes() {
    std::lock_guard<std::mutex> lock(mu_);
    return bytes_;
  }

  // Bytes of the blocks handed out and not released.
  std::size_t live_bytes() const noexcept { return live_bytes_.load(std::memory_order_relaxed); }

  // Unmaps every kept block now; answers whether there were any.
  bool drop_kept() noexcept {
    std::unique_lock<std::mutex> lock(mu_);
    Inside in;
    if (kept_.empty()) return false;
    // One at a time with no list of them: memory is short here.
    while (!kept_.empty()) {
      const Kept k = kept_.back();
      kept_.pop_back();
      bytes_ -= k.size;
      lock.unlock();
      ::munmap(k.p, k.size);
      lock.lock();
    }
    return true;
  }

 private:
  friend class sync::Forever<BigBlocks>;
  struct Inside {
    Inside() : was(std::exchange(inside, true)) {}
    ~Inside() { inside = was; }
    bool was;
  };

  using Clock = std::chrono::steady_clock;
  static constexpr auto kKeepFor = std::chrono::seconds(2);
  struct Kept {
    void* p;
    std::size_t size;
    Clock::time_point freed;
  };

  BigBlocks() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    cap_ = pages > 0 && page > 0 ? std::size_t(pages) * std::size_t(page) / 8 : std::size_t(1) << 30;
    // A child forked while another thread held the lock must not inherit it
    // held, and has no purging thread: nor a waiter on the condition, which
    // a notify would wait on to leave.
    ::pthread_atfork([] { get().mu_.lock(); }, [] { get().mu_.unlock(); },
                     [] {
                       BigBlocks& b = get();
                       b.purging_ = false;
                       new (&b.cv_) std::condition_variable;
                       b.mu_.unlock();
                     });
  }

  // kAlign-aligned anonymous memory, asked to be backed by huge pages.
  static void* map(std::size_t size) noexcept {
    void* raw = ::mmap(nullptr, size + kAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t r = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t a = (r + kAlign - 1) & ~std::uintptr_t(kAlign - 1);
    if (a > r) ::munmap(raw, a - r);
    if (const std::uintptr_t tail = r + size + kAlign - (a + size)) ::munmap(reinterpret_cast<void*>(a + size), tail);
    ::madvise(reinterpret_cast<void*>(a), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(a);
  }

  // Unmaps blocks kept longer than kKeepFor; sleeps while none are kept.
  void purge() {
    inside = true;  // this thread frees only its own bookkeeping
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (kept_.empty()) {
        cv_.wait(lock);
        continue;
      }
      const auto due = kept_.front().freed + kKeepFor;
      if (Clock::now() < due) {
        cv_.wait_until(lock, due);
        continue;
      }
      // One block at a time, with no list of them: this thread must never
      // allocate, or memory running out elsewhere would end the process here.
      const auto now = Clock::now();
      while (!kept_.empty() && kept_.front().freed + kKeepFor <= now) {
        const Kept k = kept_.front();
        bytes_ -= k.size;
        kept_.erase(kept_.begin());
        lock.unlock();
        ::munmap(k.p, k.size);
        lock.lock();
      }
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::unordered_map<void*, std::size_t> live_;  // handed out, with their sizes
  std::vector<Kept> kept_;                       // freed, oldest first
  std::size_t bytes_ = 0;                        // of kept_
  std::atomic<std::size_t> live_bytes_{0};       // of live_
  std::size_t cap_ = 0;
  bool purging_ = false;
};

constexpr std::size_t kBigBlock = std::size_t(4) << 20;

// Lent blocks: one pending offer per thread and the served blocks not yet
// released, which any thread may release. `pending` and `served` keep the
// common allocation and release to one relaxed load each.
struct alignas(64) Loans {
  static constexpr int kSlots = 8;
  std::atomic<int> pending{0};
  std::atomic<int> served{0};
  std::atomic<void*> slot[kSlots] = {};
};
Loans loans;

struct Offer {
  void* p = nullptr;
  std::size_t bytes = 0;
};
thread_local Offer offer;

void* serve_offer(std::size_t n) noexcept {
  if (loans.pending.load(std::memory_order_relaxed) == 0) return nullptr;
  Offer& o = offer;
  if (!o.p || o.bytes != n) return nullptr;
  void* p = std::exchange(o.p, nullptr);
  loans.pending.fetch_sub(1, std::memory_order_relaxed);
  for (std::atomic<void*>& s : loans.slot) {
    void* empty = nullptr;
    if (s.load(std::memory_order_relaxed) == nullptr && s.compare_exchange_strong(empty, p)) {
      loans.served.fetch_add(1, std::memory_order_release);
      return p;
    }
  }
  return nullptr;  // every slot taken: the allocation is the allocator's own
}

bool give_back_loan(void* p) noexcept {
  if (loans.served.load(std::memory_order_acquire) == 0) return false;
  for (std::atomic<void*>& s : loans.slot) {
    // Read first: a free of any other block must not write the shared slots.
    void* mine = p;
    if (s.load(std::memory_order_relaxed) == p && s.compare_exchange_strong(mine, nullptr)) {
      loans.served.fetch_sub(1, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

// Blocks are only ever big when mimalloc serves the rest: sanitizer builds
// keep every block on libc, where the sanitizer watches it.
bool big(std::size_t n) noexcept { return n > kBigBlock && table().mimalloc; }

// A block this file may have mapped: huge-page aligned, from the big path.
bool maybe_big(const void* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & (BigBlocks::kAlign - 1)) == 0 && table().mimalloc &&
         !BigBlocks::inside;
}

// The test switch (fail_allocation): one relaxed load an allocation while
// it is off.
std::atomic<bool> g_faults_on{false};
std::atomic<bool> g_faults_every{false};
std::atomic<std::size_t> g_faults_seen{0};
std::atomic<std::size_t> g_faults_at{0};

bool injected_failure() noexcept {
  if (!g_faults_on.load(std::memory_order_relaxed)) [[likely]]
    return false;
  const std::size_t k = g_faults_seen.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::size_t at = g_faults_at.load(std::memory_order_relaxed);
  return k == at || (k > at && g_faults_every.load(std::memory_order_relaxed));
}

}  // namespace

std::size_t fail_allocation(std::size_t n, bool every) noexcept {
  g_faults_on.store(false);
  const std::size_t seen = g_faults_seen.exchange(0);
  g_faults_at.store(n);
  g_faults_every.store(every);
  // (An n past the call's allocations counts them and fails none.)
  g_faults_on.store(n != 0);
  return seen;
}

// A block past this size is refused when the system cannot give it: the
// kernel would hand out the address range and kill the process on its
// first touch, where a refusal is an error the caller can answer.
constexpr std::size_t kCheckedBlock = std::size_t(256) << 20;

namespace {
// Kept big blocks are freed memory: before a request is refused for want of
// room they are given back and the request is tried again.
bool drop_kept_blocks() noexcept { return table().mimalloc && BigBlocks::get().drop_kept(); }

bool no_room_for(std::size_t n) noexcept {
  if (n < kCheckedBlock || n <= available_bytes()) return false;
  return !drop_kept_blocks() || n > available_bytes();
}
}  // namespace

namespace {

// What held_bytes() counts besides the big blocks: the blocks holding
// kCounted bytes and more, at the size they hold (the work's memory is in
// them; the many small blocks of any call add little). A block asked for
// below half of it holds less, so its size is never looked up.
constexpr std::size_t kCounted = 4096;
std::atomic<std::size_t> g_held{0};

void* held(void* p, std::size_t n, std::size_t (*usable)(const void*)) noexcept {
  if (p && n >= kCounted / 2)
    if (const std::size_t u = usable(p); u >= kCounted) g_held.fetch_add(u, std::memory_order_relaxed);
  return p;
}

void let_go(void* p, std::size_t (*usable)(const void*)) noexcept {
  if (const std::size_t u = usable(p); u >= kCounted) g_held.fetch_sub(u, std::memory_order_relaxed);
}

// Frees a block that is neither lent nor big; `sized` when its size asked
// for is known, `n` then.
void release_small(void* p, bool sized, std::size_t n) noexcept {
  const Table& t = table();
  if (g_mixed.load(std::memory_order_relaxed) && !t.owns(p)) {
    if (!sized || n >= kCounted / 2) let_go(p, &libc_usable);
    std::free(p);
    return;
  }
  if (!sized || n >= kCounted / 2) let_go(p, t.usable);
  t.free_fn(p);
}

}  // namespace

void* allocate(std::size_t n) noexcept {
  if (void* p = serve_offer(n)) return p;
  if (injected_failure()) return nullptr;
  if (no_room_for(n)) return nullptr;
  if (t_libc) return held(std::malloc(n ? n : 1), n, &libc_usable);
  if (big(n)) return BigBlocks::get().allocate(n);
  const Table& t = table();
  void* p = t.malloc_fn(n ? n : 1);
  if (!p && drop_kept_blocks()) p = t.malloc_fn(n ? n : 1);
  return held(p, n, t.usable);
}
void* allocate_aligned(std::size_t n, std::size_t align) noexcept {
  if (injected_failure()) return nullptr;
  if (no_room_for(n)) return nullptr;
  if (t_libc) return held(libc_aligned(n ? n : 1, align), n, &libc_usable);
  if (big(n) && align <= BigBlocks::kAlign) return BigBlocks::get().allocate(n);
  const Table& t = table();
  void* p = t.aligned_fn(n ? n : 1, align);
  if (!p && drop_kept_blocks()) p = t.aligned_fn(n ? n : 1, align);
  return held(p, n, t.usable);
}
void release(void* p) noexcept {
  if (!p || give_back_loan(p)) return;
  if (maybe_big(p) && BigBlocks::get().release(p)) return;
  release_small(p, false, 0);
}
void release_sized(void* p, std::size_t n) noexcept {
  if (!p || give_back_loan(p)) return;
  if (big(n) && !BigBlocks::inside && BigBlocks::get().release(p)) return;
  if (maybe_big(p) && BigBlocks::get().release(p)) return;
  release_small(p, true, n);
}
std::size_t held_bytes() noexcept {
  return g_held.load(std::memory_order_relaxed) + (table().mimalloc ? BigBlocks::get().live_bytes() : 0);
}
void hand_back_own_heap() noexcept {
  if (const Table& t = table(); t.collect) t.collect(true);
}
std::size_t kept_big_bytes() noexcept { return table().mimalloc ? BigBlocks::get().kept_bytes() : 0; }
bool using_mimalloc() noexcept { return table().mimalloc; }

bool use_libc_here() noexcept {
  const Table& t = table();
  if (!t.mimalloc || !t.owns) return false;
  g_mixed.store(true);
  t_libc = true;
  return true;
}

bool offer_next(void* p, std::size_t bytes) noexcept {
  if (!p || offer.p) return false;
  int free_slots = 0;
  for (const std::atomic<void*>& s : loans.slot) free_slots += s.load(std::memory_order_relaxed) == nullptr;
  if (free_slots == 0) return false;
  offer = {p, bytes};
  loans.pending.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void withdraw_offer() noexcept {
  if (!offer.p) return;
  offer = {};
  loans.pending.fetch_sub(1, std::memory_order_relaxed);
}

bool on_loan(const void* p) noexcept {
  if (!p || loans.served.load(std::memory_order_acquire) == 0) return false;
  for (const std::atomic<void*>& s : loans.slot)
    if (s.load(std::memory_order_acquire) == p) return true;
  return false;
}

#if defined(__linux__)
namespace {
// Advice for the `unit`-aligned stretch wholly inside [data, data + bytes):
// advice on a partial unit would reach memory the buffer does not own.
void advise_inside(const void* data, std::size_t bytes, std::uintptr_t unit, int advice) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t b = (at + unit - 1) & ~(unit - 1);
  const std::uintptr_t e = (at + bytes) & ~(unit - 1);
  if (e > b) (void)::madvise(reinterpret_cast<void*>(b), e - b, advice);
}
}  // namespace
#endif

void advise_huge(const void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  advise_inside(data, bytes, kHuge, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void populate(void* data, std::size_t bytes) noexcept {
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  static const auto kPage = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  // Older kernels refuse the advice; the first write then maps the page.
  advise_inside(data, bytes, kPage, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

void populate_in_pieces(void* data, std::size_t bytes) {
  constexpr std::size_t kPiece = std::size_t(1) << 20;
  auto* const at = static_cast<char*>(data);
  par::parallel_for(std::size_t(0), (bytes + kPiece - 1) / kPiece,
                    [&](std::size_t k) { populate(at + k * kPiece, std::min(kPiece, bytes - k * kPiece)); });
}

namespace {
std::size_t limit_of(int resource) noexcept {
  rlimit lim{};
  if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(lim.rlim_cur);
}
}  // namespace

std::size_t address_space_limit() noexcept { return std::min(limit_of(RLIMIT_AS), limit_of(RLIMIT_DATA)); }

bool address_space_limited() noexcept { return address_space_limit() != std::numeric_limits<std::size_t>::max(); }

namespace {
// The process's mapped and data sizes in bytes, from /proc/self/statm;
// false when it cannot be read. Plain system calls: this runs where memory
// may be short.
struct Sizes {
  std::size_t mapped = 0, data = 0;
};
bool read_sizes(Sizes& out) noexcept {
  unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data_pages = 0;
  char buf[256];
  ssize_t got = -1;
  if (const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC); fd >= 0) {
    got = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
  }
  if (got <= 0) return false;
  buf[got] = '\0';
  if (std::sscanf(buf, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib, &data_pages) != 6)
    return false;
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  out = {std::size_t(size) * page, std::size_t(data_pages) * page};
  return true;
}
}  // namespace

std::size_t address_space_left() noexcept {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const std::size_t as = limit_of(RLIMIT_AS), data = limit_of(RLIMIT_DATA);
  if (as == kNone && data == kNone) return kNone;
  // What is mapped counts against the limit whether or not it was touched:
  // a window's graphics stack or the pool's threads map hundreds of
  // megabytes that are never resident.
  Sizes now;
  if (!read_sizes(now)) return std::min(as, data);
  const auto left = [](std::size_t limit, std::size_t used) { return limit > used ? limit - used : 0; };
  return std::min(left(as, now.mapped), left(data, now.data));
}

std::size_t available_bytes() noexcept {
  std::size_t avail = std::numeric_limits<std::size_t>::max();
  if (std::FILE* f = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    std::size_t mem = 0, swap = 0;
    bool have = false;
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long kb = 0;
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) mem = static_cast<std::size_t>(kb) << 10, have = true;
      else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) swap = static_cast<std::size_t>(kb) << 10;
    }
    std::fclose(f);
    if (have) avail = mem + swap;
  }
  return std::min(avail, address_space_left());
}

void require(std::size_t lower_bound_bytes) {
  // Below this the system's own answer to the allocation is good enough.
  if (no_room_for(lower_bound_bytes)) throw OutOfMemory();
}

}  // namespace korv::alloc

namespace {
void* new_or_throw(std::size_t n) {
  for (;;) {
    if (void* p = korv::alloc::allocate(n)) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) throw korv::alloc::OutOfMemory();
    h();
  }
}
void* new_aligned_or_throw(std::size_t n, std::align_val_t a) {
  for (;;) {
    if (void* p = korv::alloc::allocate_aligned(n, static_cast<std::size_t>(a))) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) throw korv::alloc::OutOfMemory();
    h();
  }
}
}  // namespace

void* operator new(std::size_t n) { return new_or_throw(n); }
void* operator new[](std::size_t n) { return new_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return korv::alloc::allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return korv::alloc::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return new_aligned_or_throw(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return new_aligned_or_throw(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return korv::alloc::allocate_aligned(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return korv::alloc::allocate_aligned(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { korv::alloc::release(p); }
void operator delete[](void* p) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::size_t n) noexcept { korv::alloc::release_sized(p, n); }
void operator delete[](void* p, std::size_t n) noexcept { korv::alloc::release_sized(p, n); }
void operator delete(void* p, const std::nothrow_t&) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { korv::alloc::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { korv::alloc::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { korv::alloc::release(p); }

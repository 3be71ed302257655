#include "webapp/callback_pool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "platform/diag.hpp"
#include "platform/sync/thread_start.hpp"

namespace korv::webapp {

namespace {

using Clock = std::chrono::steady_clock;
// A job that returns within this keeps its queue welcome on the kept threads.
constexpr auto kQuick = std::chrono::milliseconds(100);
// Threads started in the place of jobs that ran long, at most this many
// times the pool's size in all.
constexpr std::size_t kGrowth = 4;
constexpr std::size_t kWatcherStack = std::size_t(256) << 10;

struct Current {
  std::mutex* mu = nullptr;
  std::string* name = nullptr;
  int again = 0;  // the job running is a re-run: its Queue::again
};
thread_local Current t_current;

struct Launch {
  std::function<void(sync::StartSignal&)> body;
  sync::StartSignal* started;
};

void* run_body(void* arg) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
  launch->body(*launch->started);
  return nullptr;
}

}  // namespace

SizedThread::SizedThread(sync::ThreadKind kind, std::size_t stack, std::function<void()> body) {
  start(kind, stack,
        [kind, body = std::move(body)](sync::StartSignal& started) {
          if (!sync::take_thread_locals()) return started.refuse();
          started.ready();
          sync::held_at_entry(kind);
          body();
        },
        false);
}

SizedThread SizedThread::with_ready_in_body(sync::ThreadKind kind, std::size_t stack,
                                            std::function<void(sync::StartSignal&)> body) {
  SizedThread t;
  t.start(kind, stack, std::move(body), false);
  return t;
}

SizedThread SizedThread::with_own_stack(sync::ThreadKind kind, std::size_t stack,
                                        std::function<void(sync::StartSignal&)> body) {
  SizedThread t;
  t.start(kind, stack, std::move(body), true);
  return t;
}

void SizedThread::start(sync::ThreadKind, std::size_t stack, std::function<void(sync::StartSignal&)> body,
                        bool own) {
  if (!sync::room_for_thread(stack)) throw std::system_error(ENOMEM, std::generic_category(), "no room for a thread");
  sync::StartSignal started;
  auto owned = std::make_unique<Launch>(Launch{std::move(body), &started});
  void* map = nullptr;
  std::size_t mapped = 0;
  pthread_attr_t attr;
  int e = ::pthread_attr_init(&attr);
  if (e == 0 && own) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t size = (std::max(stack, std::size_t(PTHREAD_STACK_MIN)) + page - 1) / page * page;
    mapped = size + page;  // a guard page below
    map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (map == MAP_FAILED) {
      map = nullptr;
      e = errno;
    } else if (::mprotect(map, page, PROT_NONE) != 0 ||
               (e = ::pthread_attr_setstack(&attr, static_cast<char*>(map) + page, size)) != 0) {
      if (e == 0) e = errno;
    }
  } else if (e == 0 && stack) {
    e = ::pthread_attr_setstacksize(&attr, stack);
  }
  if (e == 0) e = ::pthread_create(&id_, &attr, run_body, owned.get());
  ::pthread_attr_destroy(&attr);
  if (e != 0) {
    if (map) ::munmap(map, mapped);
    throw std::system_error(e, std::generic_category(), "a thread could not start");
  }
  (void)owned.release();  // the thread's own now
  if (!started.wait()) {
    ::pthread_join(id_, nullptr);
    if (map) ::munmap(map, mapped);
    throw std::system_error(ENOMEM, std::generic_category(), "no room for a thread's locals");
  }
  joinable_ = true;
  stack_ = map;
  mapped_ = mapped;
}

SizedThread& SizedThread::operator=(SizedThread&& o) noexcept {
  if (joinable_) std::terminate();
  id_ = o.id_;
  joinable_ = o.joinable_;
  stack_ = o.stack_;
  mapped_ = o.mapped_;
  o.joinable_ = false;
  o.stack_ = nullptr;
  return *this;
}

SizedThread::~SizedThread() {
  if (joinable_) std::terminate();
}

void SizedThread::join() {
  ::pthread_join(id_, nullptr);
  joinable_ = false;
  // The thread has ended: nothing runs on its stack any more.
  if (stack_) ::munmap(stack_, mapped_);
  stack_ = nullptr;
}

void SizedThread::detach() {
  ::pthread_detach(id_);
  joinable_ = false;
  stack_ = nullptr;  // still in use, and left mapped
}

CallbackPool::CallbackPool(std::size_t threads, std::size_t kept, std::function<void()> start, std::size_t ceiling,
                           Options options)
    : core_(std::make_shared<Core>()) {
  core_->max_threads = threads ? threads : 1;
  core_->kept = std::min(kept, core_->max_threads - 1);
  core_->ceiling = std::max<std::size_t>(ceiling, 1);
  core_->start = std::move(start);
  core_->may_start = std::move(options.may_start);
  core_->spare = std::move(options.spare);
  core_->host = options.host;
  core_->kind = options.kind;
}

void CallbackPool::name_running(std::string what) {
  if (!t_current.mu) return;
  std::lock_guard<std::mutex> lk(*t_current.mu);
  *t_current.name = std::move(what);
}

bool CallbackPool::may_run_again_alone() noexcept { return t_current.mu && t_current.again < 2; }

void CallbackPool::said_failed() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    diag::write_line_now_and_then("korvanth webapp: memory ran out in a callback or a timer tick; it was dropped\n");
  } catch (...) {
    diag::write_line("korvanth webapp: a callback or a timer tick failed with an error; it was dropped\n");
  }
}

std::size_t CallbackPool::thread_limit(const Core& c) {
  return std::min({c.max_threads + c.overran, kGrowth * c.max_threads, c.ceiling});
}

bool CallbackPool::small_work(const Core& c, Clock::time_point now, bool known) noexcept {
  auto still_known = [&](const Worker& w) {
    const KindNote& n = c.kinds[w.kind % kKinds];
    return w.known_quick && (!w.kind || n.kind != w.kind || n.short_at < w.began);
  };
  for (const Worker& w : c.workers)
    if (w.running && (w.share != Share::fresh || now - w.began >= kQuick || (known && !still_known(w)))) return false;
  return true;
}

void CallbackPool::schedule(Core& c, const std::shared_ptr<Queue>& q, Ready::iterator at) noexcept {
  q->home.front() = q;
  c.ready.splice(at, q->home, q->home.begin());
  q->scheduled = true;
  q->ready_at = Clock::now();
}

std::shared_ptr<CallbackPool::Queue> CallbackPool::unschedule(Core& c, Ready::iterator at) noexcept {
  std::shared_ptr<Queue> q = std::move(*at);
  q->home.splice(q->home.end(), c.ready, at);
  return q;
}

CallbackPool::Quick CallbackPool::quickness(const Core& c, const Queue& q, Clock::time_point now) noexcept {
  if (q.heavy || q.again || q.jobs.empty()) return Quick::no;
  const std::uint64_t kind = q.jobs.front().kind;
  const KindNote& n = c.kinds[kind % kKinds];
  if (kind && n.kind == kind) return n.quick && now - n.short_at >= kShortMemory ? Quick::known : Quick::no;
  if (q.ran) return q.fitted_quick ? Quick::known : Quick::no;
  return q.quick ? Quick::presumed : Quick::no;
}

CallbackPool::Ready::iterator CallbackPool::first_quick(Core& c, Quick least, Clock::time_point now,
                                                        Clock::time_point before) noexcept {
  // Past the re-runs the ready queues stand in the order they became ready.
  for (auto it = nth(c, c.again); it != c.ready.end(); ++it)
    if (quickness(c, **it, now) >= least) return (*it)->ready_at <= before ? it : c.ready.end();
  return c.ready.end();
}

CallbackPool::Ready::iterator CallbackPool::pick(Core& c, Clock::time_point now) {
  // Jobs that ran long from a quick queue hold no place: they run on the
  // threads started in their stead, and the pool's size is the others'.
  const std::size_t held = c.running - c.overran;
  const bool room = held < c.max_threads;
  // A job to run with none beside it waits for the running ones, and
  // nothing starts beside it but the queues known quick: it may need all
  // the memory there is. The free threads end first, so it may have their
  // memory too. Known quick queues that became ready before it go first,
  // and every other turn a quick one (known, or presumed) that came after.
  if (c.rerunning == 2) return room ? first_quick(c, Quick::known, now) : c.ready.end();
  if (clearing(c)) {
    const auto alone = nth(c, c.light_again);
    const bool its_turn = small_work(c, now, true) && c.idle <= 1;
    if (room) {
      const auto q = its_turn && c.quick_turn
                         ? first_quick(c, Quick::presumed, now)
                         : first_quick(c, Quick::known, now, its_turn ? (*alone)->ready_at : Clock::time_point::max());
      if (q != c.ready.end()) return q;
    }
    return its_turn ? alone : c.ready.end();
  }
  // A free thread takes the queues in the order they came, every other turn
  // a quick one (known, or presumed) first: a crowd of slow sessions holds a
  // quick one back by a job at most.
  const auto quick = c.quick_turn ? first_quick(c, Quick::presumed, now) : c.ready.end();
  if (!c.again && !c.rerunning) {
    if (held + c.kept < c.max_threads) return quick != c.ready.end() ? quick : c.ready.begin();
    if (!room) return c.ready.end();
    if (quick != c.ready.end()) return quick;
    for (auto it = c.ready.begin(); it != c.ready.end(); ++it)
      if ((*it)->quick) return it;
    return c.ready.end();
  }
  if (!room) return c.ready.end();
  if (quick != c.ready.end()) return quick;
  const bool small = small_work(c, now);
  // A light job that ran short needs little: memory came back once another
  // job has returned since its run began.
  const auto heavy_first = nth(c, c.light_again);
  for (auto it = c.ready.begin(); it != heavy_first; ++it)
    if (small || (*it)->returned_at != c.returned) return it;
  // The others one at a time, once the running work holds little; past its
  // wait, nothing new starts before it but quick queues.
  if (c.again > c.light_again && !c.rerunning) {
    if (small) return heavy_first;
    if (now - std::max((*heavy_first)->short_at, c.turn) >= kRerunWait) return first_quick(c, Quick::presumed, now);
  }
  // Beside them, the light queues only: the others may be what holds the
  // memory the re-runs need.
  return std::find_if(nth(c, c.again), c.ready.end(), [](const auto& q) { return light(*q); });
}

std::size_t CallbackPool::wanted(const Core& c) {
  if (!c.again && !c.rerunning) return c.ready.size();
  auto quick = [&, now = Clock::now()] {
    return std::size_t(std::count_if(std::next(c.ready.begin(), std::ptrdiff_t(c.again)), c.ready.end(),
                                     [&](const auto& q) { return quickness(c, *q, now) != Quick::no; }));
  };
  if (clearing(c)) return quick();  // the thread that stays takes the job run alone
  std::size_t n = c.light_again + (c.again > c.light_again && !c.rerunning ? 1 : 0);
  for (auto it = std::next(c.ready.begin(), std::ptrdiff_t(c.again)); it != c.ready.end(); ++it)
    if (light(**it)) ++n;
  return n;
}

bool CallbackPool::lend(const std::shared_ptr<Core>& core, const std::shared_ptr<Queue>& q) {
  Core& c = *core;
  if (!c.spare || q->jobs.empty()) return false;
  // Counted down when the spare runner is done with the job, run or not,
  // without the pool's lock: the runner may drop it while the lock is held.
  struct Back {
    std::shared_ptr<Queue> q;
    explicit Back(std::shared_ptr<Queue> o) : q(std::move(o)) { q->lent.fetch_add(1); }
    Back(const Back&) = delete;
    Back& operator=(const Back&) = delete;
    ~Back() { q->lent.fetch_sub(1); }
  };
  std::function<void()> run;
  try {
    run = [job = std::move(q->jobs.front().run), back = std::make_shared<Back>(q)] {
      try {
        job();
      } catch (abi::__forced_unwind&) {
        throw;
      } catch (...) {
        said_failed();
      }
    };
  } catch (const std::bad_alloc&) {
    q->jobs.pop_front();  // no room to wrap it: dropped, which tells its owner
    return false;
  }
  q->jobs.pop_front();
  return c.spare(std::move(run));
}

void CallbackPool::grow(const std::shared_ptr<Core>& core) {
  Core& c = *core;
  // One thread for each job waiting past the free ones: a burst that has
  // just been given places is taken at once, not a thread per turn.
  // Only jobs a thread may take now want one.
  while (wanted(c) > c.idle && c.workers.size() < thread_limit(c)) {
    // No room for one more thread and its work: the jobs wait for a thread
    // that runs already, or go to the spare runner.
    if (c.may_start && !c.may_start()) break;
    bool listed = false;
    void* made = nullptr;
    try {
      Worker& w = c.workers.emplace_back();
      listed = true;
      ++c.idle;  // counted idle until it first looks for work
      if (c.host) made = c.host->make();
      w.thread = SizedThread::with_own_stack(c.kind, default_thread_stack(), [core, &w, made](sync::StartSignal& s) {
        work(core, &w, made, s);
      });
    } catch (const std::exception& e) {
      // Out of threads or address space, or the host has no room for one
      // more: as above; a later job tries again.
      if (made) c.host->discard(made);
      if (listed) {
        c.workers.pop_back();
        --c.idle;
      }
      if (!c.start_failed) {
        c.start_failed = true;
        char line[256];
        std::snprintf(line, sizeof line,
                      "korvanth webapp: a callback thread could not start (%s); events wait for a running "
                      "thread, or run on the server's own thread\n",
                      e.what());
        diag::write_line(line);
      }
      break;
    }
  }
  if (!c.workers.empty() || c.ready.empty()) return;
  // None runs and none may start. The spare runner takes each queue's jobs
  // in order; those it cannot take are dropped, which tells their owners.
  c.again = c.light_again = 0;
  while (!c.ready.empty()) {
    const std::shared_ptr<Queue> q = unschedule(c, c.ready.begin());
    q->scheduled = false;
    q->again = 0;
    while (!q->jobs.empty())
      if (!lend(core, q)) q->jobs.clear();
  }
}

void CallbackPool::submit(const std::shared_ptr<Queue>& q, std::function<void()> job, std::uint64_t kind) {
  Core& c = *core_;
  std::lock_guard<std::mutex> lk(c.mu);
  if (c.closed) return;
  q->jobs.push_back(Queue::Job{std::move(job), kind});
  // Behind its jobs at the spare runner, so the queue keeps its order.
  if (q->lent.load() > 0) {
    while (!q->jobs.empty())
      if (!lend(core_, q)) q->jobs.clear();
    return;
  }
  if (q->scheduled) return;
  schedule(c, q, c.ready.end());
  if (!c.watching) {
    try {
      // It only waits: a small stack.
      c.watcher = SizedThread::with_ready_in_body(sync::ThreadKind::pool_watcher, kWatcherStack,
                                                  [core = core_](sync::StartSignal& s) { watch(core, s); });
      c.watching = true;
    } catch (const std::exception&) {
      // Without it a quick queue's job that runs long keeps its place.
    }
  }
  grow(core_);
  // Only some threads may take some queues: let each look.
  c.cv.notify_all();
  c.watch.notify_all();
}

void CallbackPool::begin(Core& c, sync::ThreadKind kind, sync::StartSignal& started) {
  {
    // Its starter waits until it holds its thread-local blocks, taken once
    // it may have chosen the allocator the thread uses (taken before, they
    // cost the thread an arena of the C library's where the user chose
    // their count); whichever way start ends, the starter is let go.
    struct Ready {
      sync::StartSignal& s;
      ~Ready() { s.ready(); }
    } ready{started};
    if (c.start) c.start();
  }
  sync::held_at_entry(kind);
}

void CallbackPool::watch(std::shared_ptr<Core> core, sync::StartSignal& started) {
  Core& c = *core;
  // It lets its starter go on with no thread-local block taken: it mostly
  // waits, and taking one costs it an arena of the C library's (64 MB) where
  // the user chose their count, room the callbacks need under a limit. It
  // takes one only once it starts threads itself (grow).
  started.let_go();
  sync::held_at_entry(sync::ThreadKind::pool_watcher);
  bool owns_locals = false;
  std::unique_lock<std::mutex> lk(c.mu);
  while (!c.closed) {
    // Only a job waiting for a place needs the long runs marked.
    if (c.fresh == 0 || c.ready.empty()) {
      c.watch.wait(lk);
      continue;
    }
    const auto now = Clock::now();
    auto next = Clock::time_point::max();
    bool marked = false;
    for (Worker& w : c.workers) {
      if (!w.running || w.share != Share::fresh) continue;
      if (now - w.began >= kQuick) {
        w.share = Share::overran;
        --c.fresh;
        ++c.overran;
        marked = true;
      } else {
        next = std::min(next, w.began + kQuick);
      }
    }
    if (marked) {
      // Its first start of a thread touches its own blocks: where the memory
      // for them is short, the marked jobs wait for a thread that runs.
      if (owns_locals || (owns_locals = sync::take_thread_locals())) grow(core);
      c.cv.notify_all();
    }
    if (next != Clock::time_point::max()) c.watch.wait_until(lk, next);
    else c.watch.wait(lk);
  }
}

void CallbackPool::work(std::shared_ptr<Core> core, Worker* self, void* made, sync::StartSignal& started) {
  Core& c = *core;
  // Its host's seat and its start touch its thread-local blocks: without the
  // memory for them it ends here, and its starter learns it did not start.
  if (!sync::take_thread_locals()) return started.refuse();
  // What the host made for this thread is its own from the first to the
  // last (after the pool's lock is let go, and whichever way the thread ends).
  struct Seat {
    Host* host;
    void* made;
    Seat(Host* h, void* m) noexcept : host(h), made(m) {
      if (host) host->enter(made);
    }
    ~Seat() {
      if (host) host->leave(made);
    }
  } seat(c.host, made);
  begin(c, c.kind, started);
  const SegmentHold hold;
  t_current = Current{&c.mu, &self->name};
  std::unique_lock<std::mutex> lk(c.mu);
  // Counted from the end of its last job: the wake-ups of jobs it may not
  // take do not keep a thread.
  auto idle_end = Clock::now() + kIdleEnd;
  for (;;) {
    auto it = c.ready.end();
    const bool woke = c.cv.wait_until(lk, idle_end, [&] {
      // While a job waits to run with none beside it, the free threads go
      // but one: their stacks and segments may be the memory it needs.
      return c.closed || (it = pick(c, Clock::now())) != c.ready.end() || c.workers.size() > thread_limit(c) ||
             (clearing(c) && c.idle > 1);
    });
    if (c.closed) break;
    if (it == c.ready.end()) {
      // One of the threads started for jobs that ran long, no longer needed,
      // or one that found no work for a while: it ends, and its stack and
      // allocator segment go back (the last thread stays).
      if (woke || c.workers.size() > 1) {
        --c.idle;
        t_current = Current{};
        // Joined by the next thread that takes a job, before the job runs,
        // so that a job run alone finds the stack gone.
        try {
          c.ended.push_back(std::move(self->thread));
        } catch (const std::bad_alloc&) {
          self->thread.detach();
        }
        c.workers.remove_if([self](const Worker& w) { return &w == self; });
        c.cv.notify_all();
        return;
      }
      idle_end = Clock::now() + kIdleEnd;
      continue;
    }
    std::shared_ptr<Queue> q = unschedule(c, it);
    const Quick quickness_now = quickness(c, *q, Clock::now());
    self->known_quick = quickness_now == Quick::known;
    c.quick_turn = quickness_now == Quick::no;
    const int again = q->again;
    // Whether its queue's jobs were quick and fitted before this run: one
    // that runs short ran short at a peak of the others, and needs little.
    // Any of its last few, since a peak slows every job down.
    const bool was_light = again ? q->light_rerun : (q->recent_quick & 0xF) != 0 && !q->heavy;
    if (again) {
      q->again = 0;
      --c.again;
      if (was_light) --c.light_again;
      else c.rerunning = again;
    }
    t_current.again = again;
    // It stays first in its queue while it runs: only this thread takes
    // the queue's first job, and jobs added behind it leave it in place.
    std::function<void()>& job = q->jobs.front().run;
    const std::uint64_t kind = q->jobs.front().kind;
    self->kind = kind;
    --c.idle;
    ++c.running;
    self->running = true;
    self->began = Clock::now();
    self->returned_before = c.returned;
    // A re-run, and a job of a queue that ran short, may hold much memory.
    const bool fresh = q->quick && !q->heavy && (!again || was_light);
    self->share = fresh ? Share::fresh : Share::slow;
    if (fresh) {
      ++c.fresh;
      c.watch.notify_all();
    }
    std::vector<SizedThread> ended;
    ended.swap(c.ended);
    lk.unlock();
    for (SizedThread& t : ended) t.join();
    ended.clear();
    int next = 0;  // the run it asks for: its Queue::again
    try {
      job();
    } catch (abi::__forced_unwind&) {
      throw;  // a thread ended by force unwinds to its end
    } catch (const RunAgainAlone&) {
      next = again < 2 ? again + 1 : 0;
      if (!next) said_failed();
    } catch (...) {
      said_failed();
    }
    if (!next) {
      // What the job holds goes outside the lock.
      std::function<void()> done;
      done.swap(job);
    }
    const bool quick = Clock::now() - self->began < kQuick;
    idle_end = Clock::now() + kIdleEnd;
    lk.lock();
    // A job that ran long leaves fewer threads wanted: the spare ones may go.
    bool wake = self->share == Share::overran;
    switch (self->share) {
      case Share::fresh: --c.fresh; break;
      case Share::overran: --c.overran; break;
      case Share::slow: break;
    }
    self->running = false;
    self->name.clear();
    --c.running;
    ++c.idle;
    if (again && !was_light) {
      c.rerunning = 0;
      c.turn = Clock::now();
    }
    ++c.returned;
    q->quick = quick;
    // A light job short twice is run as the others are: its last run has
    // no other job beside it. It has had its wait, and goes first of them.
    const bool light_next = was_light && next == 1;
    const bool light_last = was_light && next == 2;
    // A queue that ran short waits for the re-runs until one of its jobs
    // has run beside others again, or its re-run returned and its jobs
    // have lately been quick.
    // What its kind is known by: quick where it returned soon in its first run.
    if (KindNote* n = note_of(c, kind)) {
      if (n->kind != kind) *n = KindNote{kind};
      n->quick = quick && !again && !next;
      if (next) n->short_at = Clock::now();
    }
    if (next) {
      q->fitted_quick = false;
      if (!light_next) q->heavy = true;
    } else {
      q->recent_quick = std::uint8_t(q->recent_quick << 1 | (quick ? 1 : 0));
      q->fitted_quick = quick && !again;
      q->ran = true;
      if (!again || (q->recent_quick & 0xF)) q->heavy = false;
    }
    c.settled.notify_all();
    if (next && !c.closed) {
      // Still first in its queue, and its queue behind the re-runs already
      // waiting, so they go in the order they ran short.
      schedule(c, q, nth(c, light_next || light_last ? c.light_again : c.again));
      q->again = next;
      q->light_rerun = light_next;
      q->short_at = Clock::now();
      // Counted from its run's start: another job that returned while it
      // ran, or before it was queued again here, gave memory back too.
      q->returned_at = self->returned_before + 1;
      ++c.again;
      if (light_next) ++c.light_again;
      c.cv.notify_all();
      c.watch.notify_all();
      continue;
    }
    // Done, or a re-run the stop leaves unrun (dropped, which tells its owner).
    q->jobs.pop_front();
    // Less work runs: a waiting re-run may start, or its room be there.
    if (c.again || again) wake = true;
    // Behind the other queues waiting, so one busy session does not keep a
    // thread to itself.
    q->scheduled = false;
    if (!q->jobs.empty() && !c.closed) {
      schedule(c, q, c.ready.end());
      wake = true;
      grow(core);
    }
    if (wake) c.cv.notify_all();
    c.watch.notify_all();
    if (c.closed) break;
  }
  --c.idle;
  t_current = Current{};
}

void CallbackPool::close() {
  Ready dropped;
  {
    std::lock_guard<std::mutex> lk(core_->mu);
    core_->closed = true;
    dropped.splice(dropped.end(), core_->ready);
    core_->again = core_->light_again = 0;
  }
  core_->cv.notify_all();
  core_->watch.notify_all();
  // The jobs never begun go here, outside the lock; nothing schedules a
  // queue once the pool has closed.
  for (auto& q : dropped) q->jobs.clear();
}

std::vector<std::string> CallbackPool::stop(Clock::time_point deadline) {
  close();
  Core& c = *core_;
  std::vector<std::string> left;
  std::list<Worker> workers;
  SizedThread watcher;
  {
    std::unique_lock<std::mutex> lk(c.mu);
    if (c.stopped) return left;
    c.stopped = true;
    watcher = std::move(c.watcher);
    c.settled.wait_until(lk, deadline, [&] { return c.running == 0; });
    // Named where there is memory to; the stop goes on either way.
    try {
      for (const Worker& w : c.workers)
        if (w.running) left.push_back(w.name.empty() ? std::string("a callback") : w.name);
    } catch (const std::bad_alloc&) {
    }
    // A worker left behind keeps its own record: it is its thread's.
    for (auto it = c.workers.begin(); it != c.workers.end();) {
      auto next = std::next(it);
      if (!it->running) workers.splice(workers.end(), c.workers, it);
      it = next;
    }
    for (Worker& w : c.workers)
      if (w.thread.joinable()) w.thread.detach();
  }
  std::vector<SizedThread> ended;
  {
    std::lock_guard<std::mutex> lk(c.mu);
    ended.swap(c.ended);
  }
  if (watcher.joinable()) watcher.join();
  for (Worker& w : workers) w.thread.join();
  for (SizedThread& t : ended) t.join();
  return left;
}

}  // namespace korv::webapp

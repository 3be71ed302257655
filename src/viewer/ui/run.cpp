// The window runs in a process of its own, forked off the caller's: the
// graphics stack is loaded only there, so a failure inside it (a driver that
// runs out of memory under an address-space limit and writes through a null
// pointer, say) ends that process and not the caller's. The caller's thread
// blocks until the window closes, as it would if the window were its own,
// and carries the current chart kind both ways while it waits.
//
// The window's process is a copy of one thread of the caller's: a lock that
// another thread held at the fork stays held in it for good. So every lock
// of the caller's that the window takes is held by this thread across the
// fork (the chart-type registries, the current chart kind; the allocator
// holds its own, the export workers' are made anew). The caller's wait
// still has a deadline for the first frame, gives the host's signal
// handlers their turn, and the window's process goes with the caller.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/alloc/alloc.hpp"
#include "platform/diag.hpp"
#include "platform/sync/host_signals.hpp"
#include "platform/sync/parallel.hpp"
#include "services/plot/registry/chart_type_registry.hpp"
#include "viewer/chart/export.hpp"
#include "viewer/chart/ui_state.hpp"
#include "viewer/ui/viewer_ui.hpp"
#include "viewer/utils/image_loader.hpp"

namespace korv::viewer {
namespace {

// What the caller and the window's process share.
struct Shared {
  KindLink kind;
  std::atomic<int> result{-1};  // the window's OpenResult once it is known
  std::atomic<bool> drawn{false};  // a first frame was drawn
};

// A window whose process draws no frame in this long is taken for stuck
// (its graphics stack loads and draws a first frame in well under a second
// on an idle machine); KORVANTH_VIEWER_FIRST_FRAME_SECONDS sets another.
constexpr std::chrono::seconds kFirstFrameWait{120};
// How often a waiting caller gives its host's signal handlers their turn.
constexpr std::chrono::milliseconds kSignalPoll{100};

std::chrono::seconds first_frame_wait() {
  if (const char* s = std::getenv("KORVANTH_VIEWER_FIRST_FRAME_SECONDS")) {
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end != s && *end == '\0' && n > 0) return std::chrono::seconds(n);
  }
  return kFirstFrameWait;
}

gui::OpenResult run_here(ChartViewerApp& app, gui::WindowOptions opt, std::atomic<bool>* drawn = nullptr) {
  for (const char* f : {"src/asset/logo.png", "../src/asset/logo.png", "../../v2/src/asset/logo.png"}) {
    if (auto p = load_image_file(f)) {
      opt.icon = gui::Icon{static_cast<int>(p->width), static_cast<int>(p->height), std::move(p->rgba)};
      break;
    }
  }
  return gui::run_window(opt, [&app, drawn] {
    update(app);
    if (drawn) drawn->store(true);
  });
}

// Mesa's software renderer starts two threads a core, each pair mapping
// some 150 MB of address space (stacks and the C library's heaps), over
// about 384 MB for the rest of the graphics stack (measured under Xvfb).
// Under an address-space limit the renderer is given only the threads that
// leave the chart its room. Set in the window's own process, before the
// stack is loaded; a choice in the environment stands.
void fit_software_renderer(const ChartViewerApp& app) {
  if (std::getenv("LP_NUM_THREADS") || !alloc::address_space_limited()) return;
  constexpr std::size_t kStack = std::size_t(384) << 20, kPerThread = std::size_t(150) << 20;
  std::size_t chart = 0;
  if (app.chart_data) {
    std::lock_guard<std::mutex> lock(app.chart_data->mu);
    if (app.chart_data->chart) chart = window_bytes(*app.chart_data->chart);
  }
  const std::size_t left = alloc::address_space_left();
  const std::size_t spare = left > kStack + chart ? left - kStack - chart : 0;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  if (spare / kPerThread >= cores) return;
  // Not setenv: it takes the C library's environment lock, which another
  // thread of the caller's may have held at the fork. This process has one
  // thread, so it hands the renderer a list of its own.
  static std::string entry;
  static std::vector<char*> list;
  entry = "LP_NUM_THREADS=" + std::to_string(spare / kPerThread);
  for (char** e = environ; *e; ++e) list.push_back(*e);
  list.push_back(entry.data());
  list.push_back(nullptr);
  environ = list.data();
}

[[noreturn]] void window_process(ChartViewerApp& app, const gui::WindowOptions& opt, Shared* shared,
                                 pid_t caller) {
  // The window goes with its caller, as it would in the caller's process.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != caller) ::_exit(1);
  // The caller's files (sockets it serves, pipes it reads to their end) are
  // not held open by the window.
  ::closefrom(3);
  par::run_serially();
  forget_caller_exports();
  link_chart_kind(&shared->kind);
  fit_software_renderer(app);
  gui::OpenResult r = gui::OpenResult::Ended;
  try {
    r = run_here(app, opt, &shared->drawn);
    // An export clicked in the window still writes its file.
    wait_for_exports();
  } catch (const std::bad_alloc&) {
    diag::write_line("korvanth viewer: memory ran out while the window was drawn; it is closed (show fewer values: "
                     "sample or aggregate them first)\n");
    r = gui::OpenResult::OutOfMemory;
  } catch (...) {
    diag::write_line("korvanth viewer: the window failed and is closed\n");
  }
  shared->result.store(static_cast<int>(r));
  ::_exit(0);
}

// Ends the window's process for a caller that stops waiting, with the line
// that says why.
gui::OpenResult end_window(pid_t pid, const std::string& line) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  diag::write_line(line);
  return gui::OpenResult::Ended;
}

// Waits for the window's process, carrying the current chart kind: a kind
// the window picked goes to the caller's state, one set in the caller's
// process (from another of its threads) goes to the window's next frame.
gui::OpenResult wait_for_window(pid_t pid, Shared& shared) {
  using Clock = std::chrono::steady_clock;
  const auto wait = first_frame_wait();
  const auto started = Clock::now();
  auto polled = started;
  std::optional<std::uint8_t> last = read_current_chart_kind();
  std::uint32_t window_writes = shared.kind.window_writes.load();
  int status = 0;
  bool have_status = false;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      have_status = true;
      break;
    }
    // Reaped by another waiter of the host's: gone once it cannot be signalled.
    if (r < 0 && errno == ECHILD && ::kill(pid, 0) != 0 && errno == ESRCH) break;
    // A window stuck before its first frame, or a host that asks to stop.
    const auto at = Clock::now();
    if (!shared.drawn.load() && at - started >= wait)
      return end_window(pid, "korvanth viewer: the viewer window's process drew no frame in " +
                                 std::to_string(wait.count()) + " s; it is ended and no window is shown\n");
    if (at - polled >= kSignalPoll) {
      polled = at;
      if (sync::host_asks_to_stop())
        return end_window(pid,
                          "korvanth viewer: a signal handler of this process ended the wait for the viewer "
                          "window; the window is closed\n");
    }
    if (const std::uint32_t n = shared.kind.window_writes.load(); n != window_writes) {
      window_writes = n;
      set_current_chart_kind(shared.kind.from_window.load());
      last = read_current_chart_kind();
    } else if (const auto now = read_current_chart_kind(); now && now != last) {
      shared.kind.from_caller.store(*now);
      shared.kind.caller_writes.fetch_add(1);
      last = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A kind picked in the window's last frame.
  if (shared.kind.window_writes.load() != window_writes) set_current_chart_kind(shared.kind.from_window.load());
  const int result = shared.result.load();
  if (result >= 0 && (!have_status || (WIFEXITED(status) && WEXITSTATUS(status) == 0)))
    return static_cast<gui::OpenResult>(result);
  std::string line = "korvanth viewer: the viewer window's process ended";
  if (have_status && WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = ::strsignal(sig);
    line += " on signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : std::string());
  }
  line += " before the window was closed";
  if (alloc::address_space_limited()) line += " (its graphics stack had too little of the address-space limit, likely)";
  line += "; this process goes on, with no window shown\n";
  diag::write_line(line);
  return gui::OpenResult::Ended;
}

}  // namespace

gui::OpenResult run_viewer_window(ChartViewerApp app, gui::WindowOptions opt) {
  // The window opens only on the thread that loaded the library: that
  // thread's window layer says so without a process of its own.
  if (!gui::on_loader_thread()) return run_here(app, std::move(opt));
  void* page = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return run_here(app, std::move(opt));
  Shared* shared = new (page) Shared;
  const pid_t caller = ::getpid();
  pid_t pid = -1;
  {
    // Registries before the kind: no holder of the kind's lock waits for a
    // registry's.
    const plot::HeldRegistries registries = plot::hold_all(plot::chart_registries());
    const auto kind = viewer_ui_state().lock_ignoring_poison();
    pid = ::fork();
  }
  if (pid == 0) window_process(app, opt, shared, caller);
  gui::OpenResult r;
  if (pid < 0) {
    // No process to spare: the window opens in this one.
    r = run_here(app, std::move(opt));
  } else {
    // The window's process holds its own copy of the chart.
    app = ChartViewerApp{};
    opt = gui::WindowOptions{};
    r = wait_for_window(pid, *shared);
  }
  shared->~Shared();
  ::munmap(page, sizeof(Shared));
  return r;
}

gui::OpenResult run_viewer_window_here(ChartViewerApp app, gui::WindowOptions opt) {
  return run_here(app, std::move(opt));
}

}  // namespace korv::viewer

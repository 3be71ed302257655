#include "platform/proc.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fs.hpp"
#include "platform/sync/host_signals.hpp"

extern char** environ;

namespace korv::proc {
namespace {

using Clock = std::chrono::steady_clock;

// Ends what is left of the child's group, then reaps the child itself.
// While the child is unreaped its id cannot be taken by another process, so
// the group it leads is still its own when it is killed.
int end_group(pid_t pid, bool kill_first) {
  if (kill_first) ::kill(-pid, SIGKILL);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0) break;
    if (errno != EINTR) return -1;  // reaped elsewhere (SIGCHLD ignored)
  }
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Whether the child has ended, without reaping it.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  for (;;) {
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid;
    if (errno != EINTR) return true;
  }
}

int left_ms(Clock::time_point deadline) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return ms <= 0 ? 0 : ms > 1000 ? 1000 : int(ms);
}

// fd moved above the standard three, so that setting those up in the child
// never overwrites it (a host may have closed its own standard output).
int above_std(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

}  // namespace

OwnedFd::~OwnedFd() {
  if (fd >= 0) ::close(fd);
}

Run run(const std::vector<std::string>& argv, std::chrono::milliseconds limit, std::size_t out_cap,
        const std::vector<std::string>& env) {
  Run r;
  if (argv.empty()) {
    r.code = EINVAL;
    return r;
  }
  int p[2], e[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    r.code = errno;
    return r;
  }
  OwnedFd rd(p[0]), wr(above_std(p[1]));
  // The child reports a failed exec here; the exec itself closes it.
  if (::pipe2(e, O_CLOEXEC) != 0) {
    r.code = errno;
    return r;
  }
  OwnedFd err_rd(e[0]), err_wr(e[1]);
  OwnedFd null(above_std(::open("/dev/null", O_RDWR | O_CLOEXEC)));
  if (wr.fd < 0 || null.fd < 0) {
    r.code = errno;
    return r;
  }

  // Everything the child needs is made before the fork: after it, in a
  // process with other threads, the child may only make calls that take no
  // lock (another thread may have held the allocator's when it forked).
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  {
    std::size_t n = 0;
    while (environ && environ[n]) ++n;
    envp.reserve(n + env.size() + 1);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view var(environ[i]);
      const std::string_view name = var.substr(0, var.find('='));
      bool replaced = false;
      for (const std::string& mine : env)
        replaced = replaced || (mine.size() > name.size() && mine.compare(0, name.size(), name) == 0 &&
                                mine[name.size()] == '=');
      if (!replaced) envp.push_back(environ[i]);
    }
    for (const std::string& mine : env) envp.push_back(const_cast<char*>(mine.c_str()));
    envp.push_back(nullptr);
  }

  // Signals wait until the child has put back the default handlers, so no
  // handler of the host runs in the child.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t parent = ::getpid();
  const pid_t pid = ::_Fork();
  if (pid == 0) {
    // A group of its own, so that its helpers end with it.
    ::setpgid(0, 0);
    // Killed when the thread that runs it ends; a parent already gone by
    // now would never send the signal.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    if (::dup2(null.fd, 0) < 0 || ::dup2(wr.fd, 1) < 0 || ::dup2(null.fd, 2) < 0 ||
        ::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) {
      const int err = errno;
      (void)!::write(err_wr.fd, &err, sizeof err);
      ::_exit(127);
    }
    ::execve(args[0], args.data(), envp.data());
    const int err = errno;
    (void)!::write(err_wr.fd, &err, sizeof err);
    ::_exit(127);
  }
  const int fork_err = errno;
  if (pid > 0) ::setpgid(pid, pid);  // either side may get there first
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(wr.fd);
  wr.fd = -1;
  ::close(err_wr.fd);
  err_wr.fd = -1;
  if (pid < 0) {
    r.code = fork_err;
    return r;
  }
  int exec_err = 0;
  for (;;) {
    const ssize_t got = ::read(err_rd.fd, &exec_err, sizeof exec_err);
    if (got < 0 && errno == EINTR) continue;
    if (got != ssize_t(sizeof exec_err)) exec_err = 0;
    break;
  }
  if (exec_err != 0) {
    end_group(pid, true);
    r.code = exec_err;
    return r;
  }

  // Until the output closes or the child ends; helpers it left behind may
  // hold the output open after it, so an ended child's output is read only as
  // far as it is already there.
  const auto deadline = Clock::now() + limit;
  bool timed_out = false, too_much = false, stopped = false;
  char buf[65536];
  for (bool ended = false;;) {
    const int wait = left_ms(deadline);
    if (wait == 0 && !ended) {
      timed_out = true;
      break;
    }
    // Asked at every turn (a tenth of a second at most, at once after a
    // signal): a Ctrl+C during the run would otherwise wait for its end,
    // and its handler's error for the next wait that a signal cuts short.
    if (!ended && sync::host_asks_to_stop()) {
      stopped = true;
      break;
    }
    pollfd pf{rd.fd, POLLIN, 0};
    const int n = ::poll(&pf, 1, ended ? 0 : (wait < 100 ? wait : 100));
    if (n < 0 && errno != EINTR) break;
    if (n == 0) {
      if (ended) break;
      ended = has_ended(pid);
      continue;
    }
    if (n < 0) continue;
    const ssize_t got = ::read(rd.fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (got == 0) {
      // closed: wait for the child itself within the limit
      while (!has_ended(pid)) {
        const int w = left_ms(deadline);
        if (w == 0) {
          timed_out = true;
          break;
        }
        if (sync::host_asks_to_stop()) {
          stopped = true;
          break;
        }
        ::poll(nullptr, 0, w < 20 ? w : 20);
      }
      break;
    }
    if (r.out.size() + std::size_t(got) > out_cap) {
      too_much = true;
      break;
    }
    r.out.append(buf, std::size_t(got));
  }
  const int status = end_group(pid, timed_out || too_much || stopped);
  if (stopped) {
    r.end = Run::End::Stopped;
  } else if (timed_out) {
    r.end = Run::End::TimedOut;
  } else if (too_much) {
    r.end = Run::End::TooMuchOutput;
  } else if (status >= 0 && WIFSIGNALED(status)) {
    r.end = Run::End::Signalled;
    r.code = WTERMSIG(status);
  } else {
    r.end = Run::End::Exited;
    r.code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  }
  return r;
}

std::optional<std::string> find_on_path(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir.front() != '/') continue;
    std::string full(dir);
    full += '/';
    full += name;
    struct stat st {};
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
  }
  return std::nullopt;
}

std::string describe(const Run& r, std::chrono::milliseconds limit, std::size_t out_cap) {
  switch (r.end) {
    case Run::End::TimedOut:
      return "timed out after " + std::to_string((limit.count() + 999) / 1000) + " s";
    case Run::End::TooMuchOutput:
      return "wrote more than " + std::to_string(out_cap) + " bytes";
    case Run::End::Signalled:
      return "was killed by signal " + std::to_string(r.code);
    case Run::End::NotStarted:
      return "could not be started (" + fs::sys_text(r.code) + ")";
    case Run::End::Stopped:
      return "was stopped: a signal handler asked the wait to end";
    case Run::End::Exited:
      break;
  }
  return "ended with status " + std::to_string(r.code);
}

}  // namespace korv::proc

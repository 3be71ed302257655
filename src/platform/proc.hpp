#pragma once
// Running another program: straight from an argument vector (no shell reads
// it), its standard output kept, its standard input and error on /dev/null,
// in a process group of its own that is killed whole when its time is up or
// when it ends, and always reaped. It is killed when the thread that started
// it ends (a caller killed mid-run), so it never outlives its caller, and
// when a signal handler of the host asks the wait to end (Ctrl+C).
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::proc {

// A file descriptor closed when it goes.
struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int f) : fd(f) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
};

struct Run {
  // Stopped: the host asked the wait to end (see sync::host_asks_to_stop).
  enum class End { Exited, Signalled, TimedOut, TooMuchOutput, NotStarted, Stopped };
  End end = End::NotStarted;
  // The exit status, the signal, or for NotStarted the errno of the start.
  int code = 0;
  std::string out;
};

// Runs argv[0] (a path to an executable) with the given arguments and the
// process's environment, where each "NAME=value" of `env` replaces or adds
// its variable; gives up after `limit`, and when the output passes
// `out_cap` bytes. Safe to call with the interpreter lock released and
// beside other threads: the child makes no call that could wait on a lock
// between its fork and its exec.
Run run(const std::vector<std::string>& argv, std::chrono::milliseconds limit, std::size_t out_cap,
        const std::vector<std::string>& env = {});

// The first executable file called `name` in the folders of PATH, the
// relative ones skipped.
std::optional<std::string> find_on_path(std::string_view name);

// What a failed run says, for a diagnostic line: "timed out after 60 s",
// "ended with status 1", "was killed by signal 9", "could not be started
// (No such file or directory (os error 2))", "wrote more than N bytes".
std::string describe(const Run& r, std::chrono::milliseconds limit, std::size_t out_cap);

}  // namespace korv::proc

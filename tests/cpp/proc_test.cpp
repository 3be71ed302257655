/*
 * Runs real programs through proc::run and checks how each run ended, its code, its captured
 * output and which processes are still running afterwards; describe and find_on_path are tested
 * beside it. The tests need /proc, /bin/sh and a few usual tools, and some of them change the
 * environment of the test process or write into its working folder. Helper processes are followed
 * by pid: the shell under test prints or writes one, and stops_soon polls it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/proc.hpp"

namespace proc = korv::proc;
using namespace std::chrono_literals;
using End = proc::Run::End;

namespace {

struct Case {
  const char* name;
  std::vector<std::string> argv;
  End end;
  // Its meaning follows end: an exit status for Exited, a signal number for Signalled, an errno
  // value for NotStarted.
  int code;
  std::string out;
};

// Gone, or a zombie waiting for its new parent: either way not running.
bool stopped(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return true;
  // The state letter comes after the program name, which stands in parentheses and may itself hold
  // spaces or a closing parenthesis. Searching from the end of the line finds the right one, and
  // the letter is two places further on.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A killed process may take a moment to disappear, hence the polling: 500 tries of 10 ms are about
// 5 s.
bool stops_soon(long pid, int tries = 500) {
  for (int i = 0; i < tries; ++i) {
    if (stopped(pid)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

}  // namespace

TEST(Proc, EndsAndOutputs) {
  const Case cases[] = {
      {"output", {"/bin/echo", "hello"}, End::Exited, 0, "hello\n"},
      // the arguments reach the program as they are, with nothing reading them
      {"argv verbatim", {"/bin/echo", "a b", "$(x)", ";", "`y`"}, End::Exited, 0, "a b $(x) ; `y`\n"},
      {"status", {"/bin/sh", "-c", "exit 3"}, End::Exited, 3, ""},
      {"signal", {"/bin/sh", "-c", "kill -9 $$"}, End::Signalled, 9, ""},
      {"stderr kept out", {"/bin/sh", "-c", "echo err >&2; echo out"}, End::Exited, 0, "out\n"},
      {"stdin is empty", {"/bin/cat"}, End::Exited, 0, ""},
      {"no such program", {"/nonexistent/program"}, End::NotStarted, ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const proc::Run r = proc::run(c.argv, 60s, 1 << 20);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Proc, TimeLimitKillsTheWholeGroup) {
  const auto t0 = std::chrono::steady_clock::now();
  // The shell prints the pid of its background sleep and then waits, so the limit strikes with
  // both processes alive. Output read before the limit is still returned, and the pid is taken
  // from it.
  const proc::Run r = proc::run({"/bin/sh", "-c", "sleep 30 & echo $!; wait"}, 500ms, 1 << 20);
  EXPECT_EQ(r.end, End::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);
  ASSERT_FALSE(r.out.empty());
  EXPECT_TRUE(stops_soon(std::atol(r.out.c_str()))) << "the helper the program started lives on";
  EXPECT_EQ(proc::describe(r, 500ms, 1 << 20), "timed out after 1 s");
}

TEST(Proc, AHelperHoldingTheOutputDoesNotHoldTheRun) {
  const auto t0 = std::chrono::steady_clock::now();
  // The shell exits at once while the sleep still holds the write end of the output. Waiting for
  // end of file would take 30 s, which the 20 s bound below rules out.
  const proc::Run r = proc::run({"/bin/sh", "-c", "sleep 30 & echo $!"}, 60s, 1 << 20);
  EXPECT_EQ(r.end, End::Exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);
  ASSERT_FALSE(r.out.empty());
  EXPECT_TRUE(stops_soon(std::atol(r.out.c_str())));
}

TEST(Proc, OutputPastTheCapEndsTheRun) {
  const proc::Run r = proc::run({"/usr/bin/yes"}, 60s, 4096);
  EXPECT_EQ(r.end, End::TooMuchOutput);
  EXPECT_LE(r.out.size(), 4096u);
  EXPECT_EQ(proc::describe(r, 60s, 4096), "wrote more than 4096 bytes");
}

TEST(Proc, DescribesFailures) {
  proc::Run r;
  r.end = End::Exited;
  r.code = 2;
  EXPECT_EQ(proc::describe(r, 60s, 1), "ended with status 2");
  r.end = End::Signalled;
  r.code = 11;
  EXPECT_EQ(proc::describe(r, 60s, 1), "was killed by signal 11");
  r.end = End::NotStarted;
  r.code = ENOENT;
  EXPECT_EQ(proc::describe(r, 60s, 1).rfind("could not be started (", 0), 0u);
}

TEST(Proc, FindsProgramsOnAbsolutePathFoldersOnly) {
  // a program in a folder named relatively is not found through that name
  const std::string dir = "proc_test_bin";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir + "/korv-proc-probe") << "#!/bin/sh\n"; }
  std::filesystem::permissions(dir + "/korv-proc-probe", std::filesystem::perms::owner_all);
  const std::string abs = std::filesystem::absolute(dir).string();
  const char* saved = std::getenv("PATH");
  // Copied, because the pointer from getenv may no longer be valid once setenv has changed PATH.
  const std::string keep = saved ? saved : "";
  ::setenv("PATH", (dir + ":/nonexistent").c_str(), 1);
  EXPECT_EQ(proc::find_on_path("korv-proc-probe"), std::nullopt);
  ::setenv("PATH", ("/nonexistent:" + abs).c_str(), 1);
  EXPECT_EQ(proc::find_on_path("korv-proc-probe"), std::optional<std::string>(abs + "/korv-proc-probe"));
  EXPECT_EQ(proc::find_on_path("no-such-program-here"), std::nullopt);
  // A name with a slash is not found, even though the file is there.
  EXPECT_EQ(proc::find_on_path(abs + "/korv-proc-probe"), std::nullopt);
  EXPECT_EQ(proc::find_on_path(""), std::nullopt);
  ::setenv("PATH", keep.c_str(), 1);
  std::filesystem::remove_all(dir);
}

TEST(Proc, TheChildTakesTheGivenEnvironment) {
  ::setenv("KORV_PROC_KEPT", "kept", 1);
  ::setenv("KORV_PROC_SET", "old", 1);
  // Only the first = parts name from value, so the child sees new=1. A variable that the list does
  // not name comes from the caller.
  const proc::Run r = proc::run({"/bin/sh", "-c", "echo \"$KORV_PROC_KEPT $KORV_PROC_SET $KORV_PROC_NEW\""}, 60s,
                                1 << 20, {"KORV_PROC_SET=new=1", "KORV_PROC_NEW=added"});
  EXPECT_EQ(r.out, "kept new=1 added\n");
  // a name that only starts like another replaces nothing
  const proc::Run s = proc::run({"/bin/sh", "-c", "echo \"$KORV_PROC_SET\""}, 60s, 1 << 20, {"KORV_PROC_SE=x"});
  EXPECT_EQ(s.out, "old\n");
  ::unsetenv("KORV_PROC_KEPT");
  ::unsetenv("KORV_PROC_SET");
}

TEST(Proc, TheChildEndsWithItsCaller) {
  // A caller killed while its program runs: the program goes with it.
  const std::string note = std::filesystem::absolute("proc_test_child_pid").string();
  std::filesystem::remove(note);
  const pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    // The pid is written under another name and then moved into place, so the reader never sees a
    // half-written number. exec keeps the pid, so $$ still holds once sleep has replaced the
    // shell.
    proc::run({"/bin/sh", "-c", "echo $$ > '" + note + "'.new && mv '" + note + "'.new '" + note + "' && exec sleep 600"},
              120s, 1 << 20);
    ::_exit(0);
  }
  long child = 0;
  for (int i = 0; i < 3000 && child == 0; ++i) {
    std::ifstream(note) >> child;
    if (child == 0) std::this_thread::sleep_for(10ms);
  }
  ::kill(caller, SIGKILL);
  ::waitpid(caller, nullptr, 0);
  // Checked only after the caller is killed and reaped, so a failure here leaves no caller behind.
  ASSERT_NE(child, 0) << "the program never started";
  EXPECT_TRUE(stops_soon(child, 6000)) << "the program outlived its caller";
  if (!stopped(child)) ::kill(pid_t(child), SIGKILL);
  std::filesystem::remove(note);
}

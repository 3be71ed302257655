#pragma once
// A headless browser that opens a page, lets its scripts run and hands back
// the document as it then stands. The page is a file in a private folder
// (mode 0700) that also holds the browser's profile, home and caches, has no
// network (every request goes to a proxy on a loopback port nothing listens
// on, and no name resolves), and the browser is given a bounded time and
// ends with its caller; its messages never reach the user's terminal. The
// folder goes with the call, or, when the caller was killed, with the next
// call of any process.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korv::browser {

// The browser KORV_CHROMIUM names (a path, or a name looked up on PATH),
// else chromium or chromium-browser on PATH.
struct Choice {
  std::optional<std::string> path;
  // The KORV_CHROMIUM text when it is set and names nothing that runs.
  std::optional<std::string> unusable;
};
Choice find();

struct Dump {
  bool ok = false;
  std::string dom;      // the document after its scripts, when ok
  std::string failure;  // what went wrong, otherwise ("timed out after 60 s")
  bool stopped = false;  // a signal handler of the host asked the wait to end
};

inline constexpr std::chrono::seconds kLimit{60};

// Opens html in a window of width x height CSS pixels and gives the
// document once the page's timers have had ten seconds of its own clock
// (which runs ahead as fast as the scripts allow).
// Safe to call with the interpreter lock released.
Dump dump_dom(const std::string& browser, std::string_view html, unsigned width, unsigned height,
              std::chrono::milliseconds limit = kLimit);

}  // namespace korv::browser

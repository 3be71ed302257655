#include "platform/browser.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/fs.hpp"
#include "platform/proc.hpp"

namespace korv::browser {
namespace {

constexpr std::string_view kFolderPrefix = "korvanth-export-";
// What the browser puts after TMPDIR for its socket.
constexpr std::string_view kSocketTail = "/org.chromium.Chromium.XXXXXX/SingletonSocket";
// Room for a socket's path, its last byte the terminating zero.
constexpr std::size_t kSocketPath = 107;
// Where the browser's socket goes when the export's folder is too long for it.
constexpr const char* kShortBase = "/tmp";

// A loopback port held bound but never listening: a connection to it is
// refused for as long as the browser runs.
int closed_port(proc::OwnedFd& holder) {
  holder.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (holder.fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t n = sizeof a;
  if (::bind(holder.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(holder.fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    return -1;
  return ntohs(a.sin_port);
}

// The folder, and the browser's socket folder the profile's link names where
// that is not inside it (a browser killed at its time limit or with its
// caller leaves it behind). It runs in the export's cleanup, a destructor:
// out of memory for the names, the folders stay rather than the process end.
void remove_folder(const std::string& dir) noexcept try {
  char target[4096];
  const std::string link = dir + "/profile/SingletonSocket";
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string_view socket(target, std::size_t(n));
    const std::size_t slash = socket.rfind('/');
    const std::string folder(socket.substr(0, slash == std::string_view::npos ? 0 : slash));
    const std::size_t name = folder.rfind('/');
    struct stat st {};
    // only a folder of this user's that looks like the browser's own
    if (name != std::string::npos && folder.compare(name + 1, 21, "org.chromium.Chromium") == 0 &&
        ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
      fs::remove_tree(folder);
  }
  fs::remove_tree(dir);
} catch (...) {
}

std::string file_url(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string u = "file://";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      u += char(c);
    } else {
      u += '%';
      u += kHex[c >> 4];
      u += kHex[c & 15];
    }
  }
  return u;
}

}  // namespace

Choice find() {
  Choice c;
  if (const char* named = std::getenv("KORV_CHROMIUM"); named && *named) {
    const std::string_view n(named);
    if (n.find('/') != std::string_view::npos) {
      if (::access(named, X_OK) == 0) c.path = std::string(n);
    } else {
      c.path = proc::find_on_path(n);
    }
    if (!c.path) c.unusable = std::string(n);
    return c;
  }
  for (std::string_view name : {"chromium", "chromium-browser"})
    if ((c.path = proc::find_on_path(name))) break;
  return c;
}

Dump dump_dom(const std::string& browser, std::string_view html, unsigned width, unsigned height,
              std::chrono::milliseconds limit) {
  Dump d;
  std::string dir;
  // What an export killed on the way left behind goes first.
  for (const std::string& dead : fs::dead_private_dirs(kFolderPrefix)) remove_folder(dead);
  for (const std::string& dead : fs::dead_private_dirs(kFolderPrefix, kShortBase)) remove_folder(dead);
  try {
    dir = fs::make_private_dir(kFolderPrefix);
  } catch (const std::exception& e) {
    d.failure = std::string("had no private folder to open the page in (") + e.what() + ")";
    return d;
  }
  // The browser's socket folder lives in TMPDIR: the export's folder, or
  // where that is too long for the socket's path, a short one of its own
  // (with the caller's long TMPDIR the browser could not start, and it left
  // its socket folder there).
  std::string socket_dir;
  struct Cleanup {
    const std::string& dir;
    const std::string& socket_dir;
    ~Cleanup() {
      if (!socket_dir.empty()) fs::remove_tree(socket_dir);
      remove_folder(dir);
    }
  } cleanup{dir, socket_dir};
  if (dir.size() + kSocketTail.size() > kSocketPath) {
    try {
      std::string s = fs::make_private_dir(kFolderPrefix, kShortBase);
      if (s.size() + kSocketTail.size() <= kSocketPath) socket_dir = std::move(s);
      else fs::remove_tree(s);
    } catch (const std::exception&) {
      // no short folder: TMPDIR stays the caller's
    }
  }
  const std::string page = dir + "/page.html";
  // The browser's home, caches and temporary files stay in the folder: it
  // writes into them (crash reports, settings caches), and a browser killed
  // at its time limit leaves them where the folder's removal takes them.
  const std::string home = dir + "/home";
  if (::mkdir(home.c_str(), 0700) != 0) {
    d.failure = "had no private folder to open the page in (" + fs::sys_text(errno) + ")";
    return d;
  }
  try {
    fs::write_new_private_file(page, html);
  } catch (const std::exception& e) {
    d.failure = std::string("could not be given the page (") + e.what() + ")";
    return d;
  }
  proc::OwnedFd port_holder;
  const int port = closed_port(port_holder);
  if (port <= 0) {
    d.failure = "could not be cut off from the network (" + fs::sys_text(errno) + ")";
    return d;
  }
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> argv = {
      browser,
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-extensions",
      "--disable-breakpad",
      "--disable-quic",
      "--mute-audio",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      // the viewport is the screen: exactly the size asked for
      "--kiosk",
      "--screen-info={0,0 " + size + "}",
      "--user-data-dir=" + dir + "/profile",
      "--proxy-server=http://127.0.0.1:" + std::to_string(port),
      "--proxy-bypass-list=<-loopback>",
      "--host-resolver-rules=MAP * ~NOTFOUND",
      "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
      "--virtual-time-budget=10000",
      "--dump-dom",
  };
  if (::geteuid() == 0) argv.emplace_back("--no-sandbox");
  argv.push_back(file_url(page));
  const std::size_t cap = html.size() * 16 + (std::size_t(64) << 20);
  std::vector<std::string> env = {
      "HOME=" + home,
      "XDG_CONFIG_HOME=" + home + "/.config",
      "XDG_CACHE_HOME=" + home + "/.cache",
      "XDG_DATA_HOME=" + home + "/.local/share",
      "XDG_STATE_HOME=" + home + "/.local/state",
      "XDG_RUNTIME_DIR=" + home,
  };
  // Without a short folder TMPDIR stays the caller's, and remove_folder
  // finds the socket folder by the profile's link.
  if (dir.size() + kSocketTail.size() <= kSocketPath) env.push_back("TMPDIR=" + dir);
  else if (!socket_dir.empty()) env.push_back("TMPDIR=" + socket_dir);
  proc::Run r = proc::run(argv, limit, cap, env);
  if (r.end != proc::Run::End::Exited || r.code != 0) {
    d.failure = proc::describe(r, limit, cap);
    d.stopped = r.end == proc::Run::End::Stopped;
    return d;
  }
  d.ok = true;
  d.dom = std::move(r.out);
  return d;
}

}  // namespace korv::browser

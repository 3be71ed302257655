#include "platform/browser.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/fs.hpp"
#include "platform/proc.hpp"

namespace korv::browser {
namespace {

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
  try {
    dir = fs::make_private_dir("korvanth-export-");
  } catch (const std::exception& e) {
    d.failure = std::string("had no private folder to open the page in (") + e.what() + ")";
    return d;
  }
  struct Cleanup {
    const std::string& dir;
    ~Cleanup() { fs::remove_tree(dir); }
  } cleanup{dir};
  const std::string page = dir + "/page.html";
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
  proc::Run r = proc::run(argv, limit, cap);
  if (r.end != proc::Run::End::Exited || r.code != 0) {
    d.failure = proc::describe(r, limit, cap);
    return d;
  }
  d.ok = true;
  d.dom = std::move(r.out);
  return d;
}

}  // namespace korv::browser

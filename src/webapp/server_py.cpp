// App.serve and App.stop: one single-threaded Asio runtime on the calling
// thread, one task per connection and per timer. The wire bytes the App fixes
// (answers, 101, frames) are written here over Asio directly, so every byte
// stays ours.
//
// Python work (event callbacks, timer ticks) runs on pools of threads, one
// queue per session and per timer, so pages, handshakes and the other
// sessions are answered while a callback runs; the socket thread never holds
// or waits for the interpreter lock. Under an address-space limit a thread
// is started only while it and its work fit; a callback that no thread of
// the pools can run runs on a thread there is already (the main thread while
// it waits for the sockets', else the runtime's own), so an event whose
// callback fits the memory left is answered. Timers have threads of their
// own, which no session's callback can take: how long a callback will run is known only
// once it has returned, so no burst of them may decide whether a timer ticks. Broadcast updates go out in rounds of a
// few sessions at a time, so accepts and handshakes get their turn between
// them, and a timer falls due again only once the previous round is done:
// a server short of CPU publishes less often, never late ticks back to back.
//
// What one client can make the server hold is bounded: a request head has a
// few seconds to arrive, a write that moves nothing for long ends its
// connection, a lagging session sends from the shared last 64 updates, its
// own replies past a bound pause its reads, and at the connection cap a new
// client takes the place of the oldest one still reading its head (else the
// session idle longest).
#include <cxxabi.h>
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <condition_variable>
#include <optional>
#include <mutex>
#include <malloc.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "lib/classes.hpp"
#include "platform/alloc/alloc.hpp"
#include "platform/diag.hpp"
#include "platform/net/base64.hpp"
#include "platform/text/unicode.hpp"
#include "webapp/app_py.hpp"
#include "webapp/callback_pool.hpp"
#include "webapp/events.hpp"
#include "webapp/guard.hpp"
#include "webapp/op_reserve.hpp"
#include "webapp/ws.hpp"

namespace korv::webapp {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
// Every socket, timer and task runs on the runtime's own executor, named by
// its type: a completion is then handed to its task directly, where a
// type-erased executor would allocate to hand it over, and a completion that
// memory running out cannot hand over is a task lost for good.
using Executor = asio::io_context::executor_type;
template <class T = void>
using awaitable = asio::awaitable<T, Executor>;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;
using WaitTimer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Executor>;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;
// use_awaitable, whose operations take their memory from the reserve when
// the allocator has none (webapp/op_reserve.hpp).
inline auto reserved() { return reserved_awaitable<Executor>(); }
inline auto reserved(error_code& ec) { return reserved_awaitable<Executor>(ec); }

namespace {

constexpr std::size_t kHeadCap = 8192;
// From its connect, a client has this long to send its whole request head.
constexpr auto kHeadTimeout = std::chrono::seconds(5);
// A write that moves no byte for this long ends its connection.
constexpr auto kWriteStall = std::chrono::seconds(30);
// Open connections kept at once.
constexpr std::size_t kMaxConnections = 4096;
// A session's own queued replies past this pause its reads until the client
// takes them.
constexpr std::size_t kReplyBytes = std::size_t(1) << 20;
// After its close frame the server reads (and drops) what the client still
// sends, for at most this long, so that closing with unread bytes does not
// reset the connection before the client has read the close frame.
constexpr auto kCloseLinger = std::chrono::seconds(2);
// How often a server on the main thread lets signal handlers run.
constexpr auto kSignalPoll = std::chrono::milliseconds(100);
// Threads that run event callbacks, up to 36 at once (a callback that sleeps
// or waits holds its thread, not the interpreter). The last 4 free ones take
// only sessions whose last callback was quick (a new session is presumed
// quick), so sessions whose callbacks are known to be slow leave them to the
// others; callbacks past that wait their turn, session by session in the
// order they came. A quick session's callback that runs long is given a
// thread in its stead, so sessions turning slow together, new or known,
// cannot hold every thread.
constexpr std::size_t kSessionThreads = 36;
constexpr std::size_t kKeptThreads = 4;
// Threads that run timer ticks and the outputs' first drawing; the last 4
// free ones take only timers whose last tick was quick (a timer is presumed
// quick until a tick of it runs long), so slow timers do not hold up quick ones.
constexpr std::size_t kTimerThreads = 8;
constexpr std::size_t kKeptTimerThreads = 4;
// What a thread that runs callbacks takes of the address space besides its
// stack, touched or not: the allocator's segment of its own, and, unless
// threads share the C library's arenas, an arena of its own too.
constexpr std::size_t kAllocatorSegment = std::size_t(32) << 20;
constexpr std::size_t kMallocArena = std::size_t(64) << 20;
// Address space left aside for what the callbacks and the sockets hold: a
// thread is started only while this stays free beside it.
constexpr std::size_t kWorkingRoom = std::size_t(64) << 20;
// The thread that moves a main-thread server's bytes only runs the
// runtime's handlers: a small stack.
constexpr std::size_t kSocketStack = std::size_t(2) << 20;
// A session's events waiting for their callbacks past this pause its reads.
constexpr std::uint64_t kPendingEvents = 64;
// Sessions given their broadcast turn between two turns of everything else.
constexpr std::size_t kFanoutBatch = 32;
// Largest request body read (and dropped) before the answer.
constexpr std::uint64_t kBodyCap = std::uint64_t(1) << 20;
// On a stop, how long sessions have to take their close frames, and how long
// a running callback has to return before it is left behind.
constexpr auto kStopClose = std::chrono::seconds(1);
constexpr auto kStopGrace = std::chrono::seconds(2);
// How long the first clients wait in the backlog for the outputs' first
// drawing; a drawing that takes longer reaches them as an update.
constexpr auto kFirstDrawWait = std::chrono::seconds(5);

// How many callback threads the address space left can hold. Under an
// address-space limit, threads past it would find no room for their stacks
// and allocators, and every callback on them would run out of memory; the
// pools are cut to what fits, without growth past it, and each start is
// checked against what is left then. Where not even one fits, callbacks run
// on the thread that called serve.
struct ThreadPlan {
  std::size_t sessions = kSessionThreads;
  std::size_t timers = kTimerThreads;
  std::size_t session_ceiling = std::size_t(-1);
  std::size_t timer_ceiling = std::size_t(-1);
  std::size_t thread_bytes = 0;  // what one more thread takes
};


// Under an address-space limit every thread's first allocation from the C
// library would reserve an arena of 64 MB for it alone (the interpreter's
// own allocations and the module's thread-local storage come from there);
// the server's threads share the arenas there are instead. Python code runs
// one thread at a time under the interpreter lock, so the sharing costs
// next to nothing. True when threads now share them.
bool share_malloc_arenas() noexcept {
#if defined(__GLIBC__)
  // A count the user chose stays theirs; the plan then counts an arena a thread.
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (std::getenv("MALLOC_ARENA_MAX") || (tunables && std::strstr(tunables, "arena_max"))) return false;
  return ::mallopt(M_ARENA_MAX, 1) == 1;
#else
  return false;
#endif
}

// Under a limit the callback threads allocate from libc (alloc::use_libc_here):
// a thread's allocator segment, held after it ends, would keep the space a
// burst took.
ThreadPlan plan_threads(bool arenas_shared, bool libc_threads) noexcept {
  ThreadPlan plan;
  plan.thread_bytes = default_thread_stack() + std::size_t(::sysconf(_SC_PAGESIZE)) +
                      (alloc::using_mimalloc() && !libc_threads ? kAllocatorSegment : 0) +
                      (arenas_shared ? 0 : kMallocArena);
  const std::size_t left = alloc::address_space_left();
  if (left == std::size_t(-1)) return plan;
  const std::size_t fits = left > kWorkingRoom ? (left - kWorkingRoom) / plan.thread_bytes : 0;
  plan.timers = std::clamp<std::size_t>(fits / 8, 1, kTimerThreads);
  const std::size_t rest = fits > plan.timers ? fits - plan.timers : 1;
  plan.sessions = std::min(rest, kSessionThreads);
  plan.session_ceiling = rest;
  plan.timer_ceiling = plan.timers;
  return plan;
}

// Whether one more thread and the work beside it fit what is left now.
bool room_for_thread(std::size_t thread_bytes) noexcept {
  const std::size_t left = alloc::address_space_left();
  return left == std::size_t(-1) || left >= thread_bytes + kWorkingRoom;
}

// Formed without allocating: it may report that memory ran out.
void report(std::string_view what) noexcept {
  char l[1100];
  std::snprintf(l, sizeof l, "korvanth webapp: connection error: %.*s\n", int(std::min<std::size_t>(what.size(), 1024)),
                what.data());
  diag::write_line(l);
}

// A step of the runtime that ran out of memory fails alone. Said now and
// then: a shortage that lasts meets the same step over and over.
void memory_ran_out(const char* where) noexcept {
  char l[256];
  std::snprintf(l, sizeof l, "korvanth webapp: memory ran out while %s; that one was dropped\n", where);
  diag::write_line_now_and_then(l);
}

// The answer to a request the server has no memory left to answer, made of
// no allocation of its own.
constexpr std::string_view kShortAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 46\r\n"
    "Connection: close\r\n\r\nkorvanth: the request failed (memory ran out)\n";

// A plain-text answer whose body is its status text.
std::string plain_answer(std::string_view status, std::string_view headers = {}) {
  std::string out = "HTTP/1.1 ";
  out += status;
  out += "\r\n";
  out += headers;
  out += "Content-Type: text/plain\r\nContent-Length: ";
  out += std::to_string(status.size());
  out += "\r\nConnection: close\r\n\r\n";
  out += status;
  return out;
}

std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

bool same_bytes(std::string_view a, std::string_view b) {
  // Constant time in the longer input: no early exit on the first difference.
  std::size_t n = std::max(a.size(), b.size());
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= unsigned(x ^ y);
  }
  return diff == 0;
}

struct Request {
  std::string method;
  std::string target;
  int minor = 0;  // of the HTTP/1 version
  std::map<std::string, std::string, std::less<>> headers;
  std::vector<std::string> repeated;  // names of fields given on more than one line
  bool chunked = false;
  std::uint64_t length = 0;  // of the body, when not chunked
};

// What a request head earns: an answer, a refusal (its status line), or a
// close without an answer.
struct Verdict {
  enum Kind { serve, quiet, refuse } kind = serve;
  std::string_view status = {};
};

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool known_method(std::string_view m) {
  for (std::string_view k : {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"})
    if (m == k) return true;
  return false;
}

// The end of the head (just past its blank line), or npos.
std::size_t head_end(std::string_view head) {
  std::size_t crlf = head.find("\r\n\r\n");
  std::size_t lf = head.find("\n\n");
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf + 2 <= lf)) return crlf + 4;
  return lf == std::string_view::npos ? lf : lf + 2;
}

constexpr Verdict kBadRequest{Verdict::refuse, "400 Bad Request"};

// The lines of a head: each ends at a line feed, with a carriage return
// before it dropped (RFC 9112 2.2).
class HeadLines {
 public:
  explicit HeadLines(std::string_view head) : rest_(head) {}
  bool next(std::string_view& line) {
    if (done_) return false;
    std::size_t lf = rest_.find('\n');
    line = rest_.substr(0, lf);
    if (lf == std::string_view::npos) done_ = true;
    else rest_.remove_prefix(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// A Host value: a name, an IPv4 or bracketed IPv6 address, an optional port.
bool host_value_ok(std::string_view v) {
  for (char c : v) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("-._~!$&'()*+,;=:[]%").find(c) == std::string_view::npos) return false;
  }
  return true;
}

Verdict parse_request(std::string_view head, Request& r) {
  HeadLines lines(head);
  std::string_view line;
  lines.next(line);
  if (line.empty()) return {Verdict::quiet, {}};
  // A method alone, or words parted by tabs, is no request line (RFC 9112 3).
  std::size_t sp = line.find(' ');
  if (sp == std::string_view::npos) return kBadRequest;
  // method SP target SP version, and nothing else (RFC 9112 3).
  std::string_view method = line.substr(0, sp);
  std::string_view rest = line.substr(sp + 1);
  std::size_t sp2 = rest.find(' ');
  if (sp2 == std::string_view::npos) return kBadRequest;
  std::string_view target = rest.substr(0, sp2);
  std::string_view v = rest.substr(sp2 + 1);
  if (target.empty()) return kBadRequest;
  for (char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return kBadRequest;
  r.target = std::string(target);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (v.size() != 8 || v.substr(0, 5) != "HTTP/" || !digit(v[5]) || v[6] != '.' || !digit(v[7])) return kBadRequest;
  if (v[5] != '1') return {Verdict::refuse, "505 HTTP Version Not Supported"};
  r.minor = v[7] - '0';
  if (method.empty() || !std::all_of(method.begin(), method.end(), is_token_char)) return kBadRequest;
  if (!known_method(method)) return {Verdict::refuse, "501 Not Implemented"};
  r.method = std::string(method);
  bool has_length = false, has_coding = false;
  int hosts = 0, origins = 0;
  while (lines.next(line)) {
    if (line.empty()) break;
    // A field name is a token right before its colon; a line folded onto
    // the one before, or one with no colon, is refused (RFC 9112 5.1, 5.2).
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return kBadRequest;
    std::string name(line.substr(0, colon));
    if (!std::all_of(name.begin(), name.end(), is_token_char)) return kBadRequest;
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    std::string_view value = trim(line.substr(colon + 1));
    for (char c : value)
      if (c == '\r' || c == '\0') return kBadRequest;
    if (name == "content-length") {
      // Digits only; a repeat must agree (RFC 9112 6.3).
      std::uint64_t n = 0;
      if (value.empty()) return kBadRequest;
      for (char c : value) {
        if (c < '0' || c > '9' || n > (UINT64_MAX - 9) / 10) return kBadRequest;
        n = n * 10 + std::uint64_t(c - '0');
      }
      if (has_length && n != r.length) return kBadRequest;
      has_length = true;
      r.length = n;
    } else if (name == "transfer-encoding") {
      // Only chunked is known; the body's framing is that of its last coding.
      if (!text::ascii_iequals(value, "chunked")) return {Verdict::refuse, "501 Not Implemented"};
      if (has_coding) return kBadRequest;
      has_coding = true;
      r.chunked = true;
    } else if (name == "host") {
      if (++hosts > 1 || !host_value_ok(value)) return kBadRequest;
    } else if (name == "origin") {
      // One origin a request (RFC 6454 7): of two, the check would see one
      // and the client may have meant the other.
      if (++origins > 1) return kBadRequest;
    }
    auto [at, fresh] = r.headers.try_emplace(name, value);
    if (!fresh) {
      if (std::find(r.repeated.begin(), r.repeated.end(), name) == r.repeated.end()) r.repeated.push_back(name);
      at->second = std::string(value);
    }
  }
  // One Host, always, in HTTP/1.1 (RFC 9112 3.2).
  if (hosts == 0 && r.minor >= 1) return kBadRequest;
  // Both framings at once is how requests are smuggled past a proxy.
  if (has_length && has_coding) return kBadRequest;
  return {Verdict::serve, {}};
}

// Whether a comma-separated header value lists `token`, in any letter case.
bool lists_token(const Request& r, std::string_view name, std::string_view token) {
  auto h = r.headers.find(name);
  if (h == r.headers.end()) return false;
  std::string_view v = h->second;
  while (!v.empty()) {
    std::size_t comma = v.find(',');
    if (text::ascii_iequals(trim(v.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    v.remove_prefix(comma + 1);
  }
  return false;
}

bool repeated(const Request& r, std::string_view name) {
  return std::find(r.repeated.begin(), r.repeated.end(), name) != r.repeated.end();
}

// An opening handshake as RFC 6455 4.2.1 has it: the refusal it earns, or
// nothing when it is sound. Its key and its version come once each
// (RFC 6455 11.3.1, 11.3.5).
std::optional<std::string> handshake_refusal(const Request& r) {
  auto key = r.headers.find("sec-websocket-key");
  std::optional<std::string> nonce;
  if (key != r.headers.end()) nonce = net::base64_decode_strict(key->second);
  if (r.method != "GET" || r.minor < 1 || !lists_token(r, "upgrade", "websocket") ||
      !lists_token(r, "connection", "upgrade") || !nonce || nonce->size() != 16 ||
      r.headers.find("sec-websocket-version") == r.headers.end() || repeated(r, "sec-websocket-key") ||
      repeated(r, "sec-websocket-version"))
    return plain_answer("400 Bad Request");
  if (r.headers.find("sec-websocket-version")->second != "13")
    return plain_answer("426 Upgrade Required", "Sec-WebSocket-Version: 13\r\n");
  return std::nullopt;
}

// Reads the framing of a chunked body as its bytes arrive.
class ChunkedBody {
 public:
  enum Status { more, done, bad, too_large };
  Status feed(std::string_view data) {
    for (std::size_t i = 0; i < data.size();) {
      const char c = data[i];
      switch (state_) {
        case size_digits: {
          int h = hex(c);
          if (h >= 0) {
            if (size_ > (kBodyCap >> 4)) return too_large;
            size_ = size_ * 16 + std::uint64_t(h);
            ++digits_;
            ++i;
            continue;
          }
          if (digits_ == 0) return bad;
          if (c == ';' || c == ' ' || c == '\t') state_ = size_ext;
          else if (c == '\r') state_ = size_lf;
          else return bad;
          ++i;
          continue;
        }
        case size_ext:
          if (c == '\r') state_ = size_lf;
          else if (c == '\n' || ++line_ > 4096) return bad;
          ++i;
          continue;
        case size_lf:
          if (c != '\n') return bad;
          ++i;
          total_ += size_;
          if (total_ > kBodyCap) return too_large;
          state_ = size_ == 0 ? trailer_start : data_bytes;
          continue;
        case data_bytes: {
          std::uint64_t take = std::min<std::uint64_t>(size_, data.size() - i);
          size_ -= take;
          i += std::size_t(take);
          if (size_ == 0) state_ = data_cr;
          continue;
        }
        case data_cr:
          if (c != '\r') return bad;
          state_ = data_lf;
          ++i;
          continue;
        case data_lf:
          if (c != '\n') return bad;
          state_ = size_digits;
          digits_ = 0;
          line_ = 0;
          ++i;
          continue;
        case trailer_start:
          // An empty line ends the body; any other is a trailer field.
          if (c == '\n') return bad;
          state_ = c == '\r' ? end_lf : trailer;
          line_ = 0;
          ++i;
          continue;
        case trailer:
          if (c == '\r') state_ = trailer_lf;
          else if (c == '\n' || ++line_ > 8192) return bad;
          ++i;
          continue;
        case trailer_lf:
          if (c != '\n') return bad;
          state_ = trailer_start;
          ++i;
          continue;
        case end_lf:
          if (c != '\n') return bad;
          state_ = finished;
          ++i;
          continue;
        case finished:
          return done;  // bytes past the body are not read
      }
    }
    return state_ == finished ? done : more;
  }

 private:
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  enum State { size_digits, size_ext, size_lf, data_bytes, data_cr, data_lf, trailer_start, trailer, trailer_lf,
               end_lf, finished };
  State state_ = size_digits;
  std::uint64_t size_ = 0;
  std::uint64_t total_ = 0;
  std::size_t digits_ = 0;
  std::size_t line_ = 0;
};

bool authorized(std::string_view value, const std::pair<std::string, std::string>& cred) {
  if (value.size() < 6 || value.substr(0, 6) != "Basic ") return false;
  auto dec = net::base64_decode_strict(value.substr(6));
  if (!dec || !is_utf8(*dec)) return false;
  std::size_t colon = dec->find(':');
  if (colon == std::string::npos) return false;
  // Both halves are compared whole, so the time taken does not tell which failed.
  bool u = same_bytes(std::string_view(*dec).substr(0, colon), cred.first);
  bool p = same_bytes(std::string_view(*dec).substr(colon + 1), cred.second);
  return u & p;
}

// A browser's handshake must come from a page of this server.
bool origin_ok(const Request& r) {
  auto o = r.headers.find("origin");
  if (o == r.headers.end()) return true;
  auto h = r.headers.find("host");
  if (h == r.headers.end()) return false;
  std::string_view origin = o->second;
  std::size_t s = origin.find("://");
  if (s == std::string_view::npos) return false;
  std::string_view host = origin.substr(s + 3);
  if (host.size() != h->second.size()) return false;
  for (std::size_t i = 0; i < host.size(); ++i) {
    char a = host[i], b = h->second[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// ---- connections ------------------------------------------------------------

// Ends a connection's waits when a stage (the request head, a write) takes
// too long, or when the connection is evicted. Its timer's handler holds it,
// so a late expiry never reaches a connection that has gone.
class Watchdog : public std::enable_shared_from_this<Watchdog> {
 public:
  explicit Watchdog(Socket& s) : sock_(&s), timer_(s.get_executor()) {}
  // Its wait takes the runtime's reserve where the allocator has no memory:
  // a connection short of memory still lingers under it.
  void arm(Clock::duration d) {
    const std::uint64_t g = ++gen_;
    timer_.expires_after(d);
    auto on_time = [self = shared_from_this(), g](error_code ec) {
      if (!ec && g == self->gen_) self->fire();
    };
    timer_.async_wait(ReserveHandler<decltype(on_time)>{std::move(on_time)});
  }
  void disarm() {
    ++gen_;
    timer_.cancel();
  }
  void fire() {
    if (fired_) return;
    fired_ = true;
    if (sock_) {
      error_code ec;
      sock_->cancel(ec);
    }
    if (on_fire_) on_fire_();
  }
  bool fired() const { return fired_; }
  void watch(Socket& s, std::function<void()> on_fire) {
    sock_ = &s;
    on_fire_ = std::move(on_fire);
  }
  void release() {
    sock_ = nullptr;
    on_fire_ = nullptr;
    disarm();
  }

 private:
  Socket* sock_;
  WaitTimer timer_;
  std::uint64_t gen_ = 0;
  bool fired_ = false;
  std::function<void()> on_fire_;
};

struct Conn;
using ConnList = std::list<Conn>;
struct Conn {
  std::shared_ptr<Watchdog> watch;
  ConnList* where;
};

// Publications come from any thread and post the sessions' wake to the
// runtime; a post made once the runtime has begun to go would reach freed
// memory, so posts pass this gate.
struct PostGate {
  explicit PostGate(asio::io_context& c) : io(&c) {}
  std::mutex mu;
  asio::io_context* io;
  template <class F>
  void post(F&& f) {
    std::lock_guard<std::mutex> lk(mu);
    if (io) asio::post(*io, std::forward<F>(f));
  }
  // Runs job on the runtime's thread, in the order posted; false, job
  // untouched, when the runtime has gone or there is no memory to post it.
  bool try_post(std::function<void()>&& job) noexcept {
    std::lock_guard<std::mutex> lk(mu);
    if (!io) return false;
    try {
      asio::post(*io, std::move(job));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  void close() {
    std::lock_guard<std::mutex> lk(mu);
    io = nullptr;
  }
};

// Callbacks that no pool thread can run, run by the thread that called
// serve on the main thread while it waits for the sockets' thread. That
// thread exists already, with its stack and its allocators' room, so an
// event whose callback fits the memory left is still answered when not one
// more thread would fit.
class SpareRunner {
 public:
  enum class Turn { job, poll, done };
  bool take(std::function<void()>&& job) noexcept {
    std::lock_guard<std::mutex> lk(mu_);
    if (done_) return false;
    try {
      jobs_.push_back(std::move(job));  // untouched when it throws
    } catch (const std::bad_alloc&) {
      return false;
    }
    cv_.notify_all();
    return true;
  }
  // The next job, once the sockets' thread has ended, or once `until` has come.
  Turn next(std::function<void()>& job, Clock::time_point until) {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait_until(lk, until, [&] { return done_ || !jobs_.empty(); });
    if (done_) return Turn::done;
    if (jobs_.empty()) return Turn::poll;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    return Turn::job;
  }
  // The sockets' thread has ended: no more jobs; those left go unrun.
  void finish() noexcept {
    // The jobs left go outside the lock; an empty deque takes memory of its
    // own, and without it they go under the lock.
    std::optional<std::deque<std::function<void()>>> left;
    try {
      left.emplace();
    } catch (...) {
    }
    std::lock_guard<std::mutex> lk(mu_);
    done_ = true;
    if (left) left->swap(jobs_);
    else jobs_.clear();
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool done_ = false;
};

struct Session;

struct Server {
  AppHandle app;
  bool loopback = false;
  ConnList heads;     // reading their request head, oldest first
  ConnList sessions;  // WebSocket sessions, longest idle first
  ConnList others;    // answering, or ending after an eviction
  LoginThrottle logins;
  CallbackPool* pool = nullptr;        // event callbacks
  CallbackPool* timer_pool = nullptr;  // timer ticks and the first drawing
  std::shared_ptr<PostGate> gate;
  std::list<std::weak_ptr<Session>> live;  // sessions that broadcast updates go to
  bool stopping = false;                   // a stop began: no new work, sessions closing
  bool drawing = false;                    // the outputs' first drawing is under way
  // Broadcast rounds: a publication marks one due; the fan-out gives every
  // live session its turn, a batch at a time.
  bool publish_due = false;
  bool round_on = false;
  std::vector<std::weak_ptr<Session>> round;
  std::optional<WaitTimer> fanout_signal;  // wakes the fan-out
  std::optional<WaitTimer> round_done;     // wakes timers waiting for a round to end
  std::size_t open() const { return heads.size() + sessions.size() + others.size(); }
  void wake_sessions() {
    publish_due = true;
    fanout_signal->cancel();
  }
  bool behind() const { return publish_due || round_on; }

  // Makes room for a new client; false when every connection is busy answering.
  bool evict_one() {
    ConnList* from = !heads.empty() ? &heads : !sessions.empty() ? &sessions : nullptr;
    if (!from) return false;
    auto it = from->begin();
    others.splice(others.end(), *from, it);
    it->where = &others;
    std::shared_ptr<Watchdog> w = it->watch;
    w->fire();
    return true;
  }
};

// A connection's place in the server's lists while it is open.
class ConnSlot {
 public:
  ConnSlot(std::shared_ptr<Server> srv, std::shared_ptr<Watchdog> w) : srv_(std::move(srv)) {
    it_ = srv_->heads.insert(srv_->heads.end(), Conn{std::move(w), &srv_->heads});
  }
  ~ConnSlot() { it_->where->erase(it_); }
  ConnSlot(const ConnSlot&) = delete;
  ConnSlot& operator=(const ConnSlot&) = delete;
  void move_to(ConnList& l) {
    if (it_->watch->fired()) return;  // evicted: it stays with the ending ones
    l.splice(l.end(), *it_->where, it_);
    it_->where = &l;
  }
  // The client was heard from: a session goes to the back of the idle order.
  void touch() {
    if (it_->where == &srv_->sessions) srv_->sessions.splice(srv_->sessions.end(), srv_->sessions, it_);
  }

 private:
  std::shared_ptr<Server> srv_;
  ConnList::iterator it_;
};

// Most writes fit the socket's buffer at once, so each is tried right away
// (the socket is non-blocking); only a write that finds the buffer full waits
// for room, under the stall watchdog.
// Writes what the socket takes now of data from its byte `done` on,
// counting in `done` what is out (a write that a failure to get memory cuts
// short goes on from there); true once all is out. Asks no memory.
bool write_now(Socket& s, std::string_view data, std::size_t& done) {
  while (done < data.size()) {
    error_code ec;
    std::size_t n = s.write_some(asio::buffer(data.data() + done, data.size() - done), ec);
    if (!ec) {
      if (n == 0) throw boost::system::system_error(asio::error::broken_pipe, "write zero");
      done += n;
      continue;
    }
    if (ec != asio::error::would_block && ec != asio::error::try_again) throw boost::system::system_error(ec);
    return false;
  }
  return true;
}

// The wait for room in the socket's buffer, under the stall watchdog.
awaitable<void> wait_to_write(Socket& s, Watchdog& w) {
  error_code ec;
  w.arm(kWriteStall);
  co_await s.async_wait(Socket::wait_write, reserved(ec));
  w.disarm();
  if (ec) throw boost::system::system_error(ec);
}

awaitable<void> write_from(Socket& s, Watchdog& w, std::string_view data, std::size_t& done) {
  while (!write_now(s, data, done)) co_await wait_to_write(s, w);
}

// What the runtime would make where nothing may throw, as a task waits on
// a timer or takes a socket: room in its timer queue for kTimerRoom timers
// that expire at once (one that never expires takes none), and the records
// of kSocketRoom sockets, kept for reuse. Made as a server starts, as far as
// there is memory for it; what the sessions' watchdogs need past it is made
// where a shortage fails that step alone.
constexpr std::size_t kTimerRoom = 128;
constexpr std::size_t kSocketRoom = 32;

void make_runtime_room(asio::io_context& io) noexcept {
  try {
    std::vector<WaitTimer> timers;
    timers.reserve(kTimerRoom);
    for (std::size_t i = 0; i < kTimerRoom; ++i) {
      timers.emplace_back(io, std::chrono::hours(24));
      timers.back().async_wait([](error_code) {});
    }
  } catch (const std::bad_alloc&) {
  }
  try {
    std::vector<Socket> sockets;
    sockets.reserve(kSocketRoom);
    for (std::size_t i = 0; i < kSocketRoom; ++i) {
      error_code ec;
      sockets.emplace_back(io).open(tcp::v4(), ec);
      if (ec) break;
    }
  } catch (const std::bad_alloc&) {
  }
}

// Starts `task` on the runtime, from inside it. The coroutine machinery
// starts a task with an operation it gives memory where nothing may throw:
// it takes that from the block the runtime's thread keeps for operations,
// which is made big enough here first. The block it keeps for a task's
// frames is made as big, so that a task that waits again as it wakes
// reuses the frame of its last wait whatever that held. Throws
// std::bad_alloc when there is no memory for the block or the task.
bool keep_operation_block() noexcept {
  using asio::detail::thread_info_base;
  thread_info_base* t = asio::detail::thread_context::thread_call_stack::top();
  if (!t) return false;
  // The most a kept block holds: 255 chunks of 4 bytes.
  constexpr std::size_t kKept = 1020;
  try {
    void* p = thread_info_base::allocate(thread_info_base::default_tag(), t, kKept);
    thread_info_base::deallocate(thread_info_base::default_tag(), t, p, kKept);
    void* f = thread_info_base::allocate(thread_info_base::awaitable_frame_tag(), t, kKept);
    thread_info_base::deallocate(thread_info_base::awaitable_frame_tag(), t, f, kKept);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <class Task, class Done>
void spawn(const Executor& ex, Task&& task, Done&& done) {
  if (!keep_operation_block()) throw alloc::OutOfMemory();
  asio::co_spawn(ex, std::forward<Task>(task), std::forward<Done>(done));
}

// A step of the runtime that ran out of memory is tried again after a
// moment (waited on the runtime's thread: a wait of its own would need
// memory too); a session's reads are tried that often before it is closed
// with the cause.
constexpr auto kShortRest = std::chrono::milliseconds(25);
constexpr int kShortTries = 80;

void rest_after_shortage(const char* where) noexcept;

// The task make() answers (a coroutine's frame is allocated as it is
// called), made again after a moment when there is no memory for it.
template <class Make>
auto made_task(Make&& make, const char* what) -> decltype(make()) {
  for (int tries = 1;; ++tries) {
    try {
      return make();
    } catch (const std::bad_alloc&) {
      if (tries >= kShortTries) throw;
    }
    rest_after_shortage(what);
  }
}

void rest_after_shortage(const char* where) noexcept {
  char l[256];
  std::snprintf(l, sizeof l, "korvanth webapp: memory ran out while %s; it is tried again\n", where);
  diag::write_line_now_and_then(l);
  std::this_thread::sleep_for(kShortRest);
}

void wait_reset(WaitTimer& t) { t.expires_at(WaitTimer::time_point::max()); }

// A wait on t until it is cancelled. The wait's own task frame is all it
// asks (none of its own), which the runtime's thread keeps for reuse: a
// task that waits again as it wakes finds one when memory has run out.
awaitable<void> wait_on(WaitTimer& t) {
  wait_reset(t);
  thread_local error_code ignored;
  return t.async_wait(reserved(ignored));
}

// ---- WebSocket session -------------------------------------------------------

std::string close_code(std::uint16_t code) { return std::string{char(code >> 8), char(code & 0xFF)}; }

struct Session {
  // Takes the connection's socket only once every record of its own is
  // made: short of memory for one, the socket stays the caller's.
  Session(Socket& sock, std::shared_ptr<Watchdog> w)
      : socket(sock.get_executor()),
        watch(std::move(w)),
        signal(sock.get_executor()),
        room(sock.get_executor()),
        finished(sock.get_executor()) {
    socket = std::move(sock);
  }
  Socket socket;
  std::shared_ptr<Watchdog> watch;
  WaitTimer signal;    // wakes the writer
  WaitTimer room;      // wakes a reader paused for its replies to drain
  WaitTimer finished;  // wakes the connection once the writer has ended
  std::deque<std::string> replies;  // this session's own update frames
  std::size_t reply_bytes = 0;
  // Events handed to the callback threads, and those whose replies are back.
  std::uint64_t events_sent = 0;
  std::uint64_t events_done = 0;
  std::shared_ptr<CallbackPool::Queue> jobs;
  // Only the latest unanswered ping is answered (RFC 6455 5.5.3), so pings
  // from a client that does not read cannot pile up; the pong keeps the place
  // of the first of them among the replies, behind the replies to the events
  // that came before it.
  std::optional<std::string> pong;
  std::size_t replies_before_pong = 0;
  std::uint64_t pong_after_event = 0;
  std::optional<std::string> close_frame;
  UpdateChannel::Receiver rx;
  std::deque<UpdateFrame> outbox;  // broadcast updates taken from rx, one per element
  std::optional<UpdateFrame> held;  // taken from rx with no room in the outbox: it goes after it
  // The frame being written (one of its own, or a shared broadcast one) and
  // how much of it is out; a write cut short goes on from there.
  std::string sending_own;
  UpdateFrame sending_shared;
  std::size_t sent = 0;
  bool sending = false;
  bool sending_close = false;
  void send_own(std::string f) noexcept {
    sending_own = std::move(f);
    sending_shared = nullptr;
    sent = 0;
    sending = true;
  }
  void send_shared(UpdateFrame f) noexcept {
    sending_shared = std::move(f);
    sent = 0;
    sending = true;
  }
  std::string_view sending_bytes() const noexcept {
    return sending_shared ? std::string_view(sending_shared->frame) : std::string_view(sending_own);
  }
  void sent_all() noexcept {
    sending = false;
    sending_shared = nullptr;
    std::string().swap(sending_own);
  }
  bool broadcast_turn = false;  // given by the fan-out
  bool reading_done = false;
  bool writer_done = false;
  bool sent_close = false;
  bool peer_closed = false;  // the client's close frame was read
  bool ended = false;

  void wake() { signal.cancel(); }
  void reply(std::string frame) {
    replies.push_back(std::move(frame));
    reply_bytes += replies.back().size();
    wake();
  }
  bool paused() const { return reply_bytes >= kReplyBytes || events_sent - events_done >= kPendingEvents; }
  // The replies to event number `n` (counted from 1) are back, as their
  // frames; an event whose callbacks could not run closes the session with
  // the cause, so the page is not left waiting for an answer that never comes.
  void replied(std::uint64_t n, std::vector<std::string>& frames, const char* failure) noexcept {
    events_done = n;
    if (!ended)
      for (auto& f : frames) {
        try {
          reply(std::move(f));
        } catch (const std::bad_alloc&) {
          failure = "memory ran out while this event's updates were queued";
          break;
        }
        if (pong && n <= pong_after_event) ++replies_before_pong;
      }
    if (failure && !ended) fail_with(failure);
    if (!paused()) room.cancel();
    wake();
  }
  // Closes with 1011 (the server could not do what was asked) and the cause;
  // short of memory for that close, with the one made as the session began.
  void fail_with(std::string_view cause) noexcept {
    if (close_frame || sent_close) return;
    try {
      close_with(close_code(1011) + std::string(cause.substr(0, 123)));
    } catch (const std::bad_alloc&) {
      close_frame = std::move(short_close);
      wake();
    }
  }
  // The close for a session the server has no memory left to answer.
  std::string short_close = write_ws_frame(8, close_code(1011) + "memory ran out while this session was answered");
  bool closing() const { return close_frame || sent_close; }
  void close_with(std::string payload) {
    close_frame = write_ws_frame(8, payload);
    wake();
  }
  // Tears the session down: every wait ends and nothing more is written.
  void end() {
    ended = true;
    signal.cancel();
    room.cancel();
    error_code ec;
    socket.cancel(ec);
  }
};

// Drops each update that a later one of the same element replaces; short
// of memory to tell them apart, it keeps them all.
void coalesce(std::deque<UpdateFrame>& box) noexcept {
  std::vector<std::string_view> seen;
  try {
    seen.reserve(box.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  std::size_t keep = box.size();
  for (std::size_t i = box.size(); i-- > 0;) {
    std::string_view id = box[i]->id;
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    box[--keep] = std::move(box[i]);
  }
  box.erase(box.begin(), box.begin() + std::ptrdiff_t(keep));
}

// Writes the session's frames in their order. A step that runs out of
// memory is tried again after a moment, a frame part-way out going on from
// where it was cut.
awaitable<void> session_writer(std::shared_ptr<Session> s) {
  for (;;) {
    bool short_of_memory = false;
    try {
      if (s->ended) break;
      if (s->sending) {
        // Written here while the socket takes it: a frame, a close above
        // all, goes out when there is no memory for a task of its own.
        while (!write_now(s->socket, s->sending_bytes(), s->sent)) co_await wait_to_write(s->socket, *s->watch);
        s->sent_all();
        if (s->sending_close) {
          error_code ec;
          s->socket.shutdown(Socket::shutdown_send, ec);
          s->sent_close = true;
          break;
        }
        continue;
      }
      if (s->close_frame) {
        s->send_own(std::move(*s->close_frame));
        s->close_frame.reset();
        s->sending_close = true;
        continue;
      }
      if (s->reading_done) break;
      if (s->pong && s->replies_before_pong == 0 && s->events_done >= s->pong_after_event) {
        s->send_own(write_ws_frame(10, *s->pong));
        s->pong.reset();
        continue;
      }
      if (!s->replies.empty()) {
        s->send_own(std::move(s->replies.front()));
        s->replies.pop_front();
        s->reply_bytes -= s->sending_own.size();
        if (s->pong && s->replies_before_pong) --s->replies_before_pong;
        if (!s->paused()) s->room.cancel();
        continue;
      }
      // Broadcast updates go out in the session's turn, up to what the
      // channel holds: a session that lags sends from the shared last 64.
      if (s->broadcast_turn) {
        // Everything published since the last write is taken at once, and of
        // several updates of one element only the newest goes out: a session
        // that lags catches up to the present, not through the past.
        bool took = false;
        while (!s->held) {
          auto m = s->rx.try_recv();
          if (!m) break;
          try {
            s->outbox.push_back(std::move(*m));
            took = true;
          } catch (const std::bad_alloc&) {
            s->held = std::move(*m);
          }
        }
        if (took) coalesce(s->outbox);
        if (!s->outbox.empty()) {
          s->send_shared(std::move(s->outbox.front()));
          s->outbox.pop_front();
          continue;
        }
        if (s->held) {
          s->send_shared(std::move(*s->held));
          s->held.reset();
          continue;
        }
        s->broadcast_turn = false;
      }
      co_await wait_on(s->signal);
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
    if (short_of_memory) rest_after_shortage("a session's frames were written");
  }
}

// Gives every live session its broadcast turn once per publication, a batch
// at a time, with everything else that is ready run between two batches.
// A round that runs out of memory is given again after a moment, so that no
// session misses the update.
awaitable<void> fan_out(std::shared_ptr<Server> srv) {
  const auto exec = co_await asio::this_coro::executor;
  for (;;) {
    bool short_of_memory = false;
    try {
      while (!srv->publish_due) co_await wait_on(*srv->fanout_signal);
      srv->publish_due = false;
      srv->round_on = true;
      srv->round.assign(srv->live.begin(), srv->live.end());
      std::size_t k = 0;
      for (auto& w : srv->round) {
        if (auto s = w.lock()) {
          s->broadcast_turn = true;
          s->wake();
        }
        if (++k % kFanoutBatch == 0) co_await asio::post(exec, reserved());
      }
      // The last batch writes before this resumes.
      co_await asio::post(exec, reserved());
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
    if (short_of_memory) {
      srv->publish_due = true;
      rest_after_shortage("the sessions were given an update");
      continue;
    }
    srv->round.clear();
    srv->round_on = false;
    srv->round_done->cancel();
  }
}

// Room for one posted handler at a time, so that the post needs no memory of
// its own: a post made when memory has run out still goes. The runtime
// gives the room back before the handler runs.
struct HandlerRoom {
  alignas(std::max_align_t) unsigned char bytes[256];
  std::atomic<bool> taken{false};
  void* take(std::size_t n) {
    if (n <= sizeof bytes && !taken.exchange(true)) return bytes;
    return ::operator new(n);
  }
  void give(void* p) noexcept {
    if (p == bytes) taken.store(false);
    else ::operator delete(p);
  }
};

template <class T>
struct RoomAllocator {
  using value_type = T;
  HandlerRoom* room;
  explicit RoomAllocator(HandlerRoom* r) noexcept : room(r) {}
  template <class U>
  RoomAllocator(const RoomAllocator<U>& o) noexcept : room(o.room) {}
  T* allocate(std::size_t n) { return static_cast<T*>(room->take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { room->give(p); }
  template <class U>
  bool operator==(const RoomAllocator<U>& o) const noexcept { return room == o.room; }
  template <class U>
  bool operator!=(const RoomAllocator<U>& o) const noexcept { return room != o.room; }
};

// Wakes the waiter of a timer job once the job is over: it returned, threw
// (the pool reports what it throws), or was dropped unrun.
struct TimerWake {
  std::shared_ptr<std::atomic<bool>> finished;
  std::weak_ptr<WaitTimer> waiter;
  std::shared_ptr<PostGate> gate;
  TimerWake(std::shared_ptr<std::atomic<bool>> f, std::weak_ptr<WaitTimer> w, std::shared_ptr<PostGate> g)
      : finished(std::move(f)), waiter(std::move(w)), gate(std::move(g)) {}
  TimerWake(const TimerWake&) = delete;
  TimerWake& operator=(const TimerWake&) = delete;
  ~TimerWake() {
    finished->store(true);
    try {
      gate->post([w = waiter] {
        if (auto t = w.lock()) t->cancel();
      });
    } catch (...) {
      // Out of memory for the wake: the waiter sees the flag on its next look.
    }
  }
};

// Runs `job` on the timer threads in `q`'s order and resumes on the socket
// thread once it is done (never, when the server ends first).
awaitable<void> run_timer_job(Server& srv, const std::shared_ptr<CallbackPool::Queue>& q, std::function<void()> job) {
  auto done = std::make_shared<WaitTimer>(co_await asio::this_coro::executor);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto wake = std::make_shared<TimerWake>(finished, done, srv.gate);
  srv.timer_pool->submit(q, [job = std::move(job), wake] { job(); });
  wake.reset();
  while (!finished->load()) {
    error_code ec;
    done->expires_after(std::chrono::seconds(1));
    co_await done->async_wait(reserved(ec));
  }
}

// The answer to one event, sent to its session once: the updates its
// callbacks made, or the cause they could not run. An answer destroyed
// unsent is an event that no thread could run (none ran, none could start,
// or the stop left it unrun). On a stop the session is closing anyway: only
// the count moves on. Everything the answer's trip to the session needs is
// made with it, on the socket thread, as the event is queued: its post
// takes its memory from the answer's own slip, so a callback thread that
// ran out of memory, or a job dropped for want of it, still answers.
class EventAnswer {
 public:
  EventAnswer(std::shared_ptr<PostGate> gate, std::weak_ptr<Session> session, std::weak_ptr<Server> server,
              std::uint64_t n)
      : gate_(std::move(gate)), slip_(std::make_shared<Slip>(std::move(session), std::move(server), n)) {}
  EventAnswer(const EventAnswer&) = delete;
  EventAnswer& operator=(const EventAnswer&) = delete;
  ~EventAnswer() {
    if (!sent_) post("no thread could be started to run this event's callbacks");
  }
  // The event was not queued after all: nothing is said of it.
  void withdraw() noexcept { sent_ = true; }
  // The event's update frames; `failure`, when given, is a literal: it
  // outlives the post.
  void send(std::vector<std::string> frames, const char* failure) noexcept {
    sent_ = true;
    slip_->frames = std::move(frames);
    post(failure);
  }

 private:
  struct Slip {
    Slip(std::weak_ptr<Session> s, std::weak_ptr<Server> v, std::uint64_t k) noexcept
        : session(std::move(s)), server(std::move(v)), n(k) {}
    std::weak_ptr<Session> session;
    std::weak_ptr<Server> server;
    std::uint64_t n;
    std::vector<std::string> frames;
    const char* failure = nullptr;
    HandlerRoom room;
  };
  struct Told {
    std::shared_ptr<Slip> slip;
    using allocator_type = RoomAllocator<void>;
    allocator_type get_allocator() const noexcept { return allocator_type(&slip->room); }
    void operator()() {
      auto srv = slip->server.lock();
      if (auto p = slip->session.lock()) p->replied(slip->n, slip->frames, srv && !srv->stopping ? slip->failure : nullptr);
    }
  };
  void post(const char* failure) noexcept {
    slip_->failure = failure;
    try {
      gate_->post(Told{slip_});
    } catch (const std::bad_alloc&) {
      // Past the slip's room: the runtime itself had none.
      memory_ran_out("an event was answered");
    }
  }
  std::shared_ptr<PostGate> gate_;
  std::shared_ptr<Slip> slip_;
  bool sent_ = false;
};

awaitable<void> ws_session(std::shared_ptr<Session> s, std::shared_ptr<Server> srv, std::uint64_t id,
                           ConnSlot& slot) {
  std::string buf;
  std::array<char, 4096> area;
  // A message sent in fragments: what it is, and a text's bytes so far.
  enum class Pieces { none, text, binary } pieces = Pieces::none;
  std::string message;
  std::uint64_t binary_bytes = 0;
  bool closing = false;
  auto fail = [&](std::uint16_t code) {
    s->close_with(close_code(code));
    closing = true;
  };
  std::weak_ptr<Session> weak = s;
  std::weak_ptr<Server> weak_srv = srv;
  auto handle_text = [&](const std::string& payload) {
    AppEventMessage ev;
    switch (decode_event(payload, ev)) {
      case EventStatus::not_utf8: fail(1007); return;
      case EventStatus::not_json: return;
      case EventStatus::ok: break;
    }
    // A session already closing for a failed event takes no more.
    if (s->closing()) return;
    const std::uint64_t n = ++s->events_sent;
    // Without memory to queue it the event is answered with the cause.
    std::shared_ptr<EventAnswer> answer;
    try {
      answer = std::make_shared<EventAnswer>(srv->gate, weak, weak_srv, n);
      // Events of one input run the same callbacks: they tend to take alike.
      const std::uint64_t kind = std::hash<std::string_view>()(ev.id) | 1;
      srv->pool->submit(s->jobs, [app = srv->app, answer, id, ev = std::move(ev)] {
        std::vector<std::string> frames;
        const char* failure = nullptr;
        try {
          std::vector<AppUpdateMessage> ups = on_event(*app, id, ev.id, ev.value);
          // Framed here, off the sockets' thread; an update without room for
          // its frame goes as the note that says so.
          frames.reserve(ups.size());
          for (auto& u : ups) frames.push_back(session_frame(u));
        } catch (abi::__forced_unwind&) {
          throw;
        } catch (const CallbackPool::RunAgainAlone&) {
          throw;  // the pool runs it again; the answer waits for that run
        } catch (const std::bad_alloc&) {
          if (CallbackPool::may_run_again_alone()) throw CallbackPool::RunAgainAlone{};
          frames.clear();
          failure = "memory ran out while this event's callbacks ran";
        } catch (...) {
          frames.clear();
          failure = "this event's callbacks failed with an error";
        }
        if (failure) {
          char line[160];
          std::snprintf(line, sizeof line, "korvanth webapp: %s; its session was closed with the cause\n", failure);
          diag::write_line_now_and_then(line);
        }
        answer->send(std::move(frames), failure);
      }, kind);
    } catch (const std::bad_alloc&) {
      // Not queued: its frame is read again after a moment.
      if (answer) answer->withdraw();
      --s->events_sent;
      throw;
    }
  };
  // A step that runs out of memory (a read, the buffer's growth, a frame's
  // payload, an event's decoding) is tried again after a moment; a frame
  // counts as read once it is handled. Past kShortTries in a row the session
  // is closed with the cause.
  int short_tries = 0;
  auto ran_short = [&] {
    if (++short_tries < kShortTries) {
      rest_after_shortage("a session's messages were read");
      return;
    }
    s->fail_with("memory ran out while this session's messages were read");
    closing = true;
  };
  std::size_t unread = 0;  // bytes read into area not yet in buf
  while (!closing && !s->ended) {
    bool short_of_memory = false;
    try {
      if (!unread) {
        error_code ec;
        std::size_t n =
            co_await s->socket.async_read_some(asio::buffer(area), reserved(ec));
        if (s->ended) break;
        if (ec == asio::error::eof || (!ec && n == 0)) break;
        if (ec) throw boost::system::system_error(ec);
        unread = n;
        slot.touch();
      }
      buf.append(area.data(), unread);
      unread = 0;
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
    if (short_of_memory) {
      ran_short();
      continue;
    }
    std::size_t off = 0;
    while (!closing && !s->ended) {
      try {
        while (s->paused() && !s->ended) co_await wait_on(s->room);
        if (s->ended) break;
        WsFrame f;
        auto st = parse_ws_frame(std::string_view(buf).substr(off), f, kMaxMessage);
        if (st == ParseStatus::more) break;
        if (st == ParseStatus::too_big) {
          fail(1009);
          break;
        }
        // Client frames must be masked (RFC 6455 5.1).
        if (st == ParseStatus::protocol || !f.masked) {
          fail(1002);
          break;
        }
        switch (f.opcode) {
          case 1:
          case 2:
            // A new message while another is still in fragments (RFC 6455 5.4).
            if (pieces != Pieces::none) {
              fail(1002);
              break;
            }
            if (!f.fin) {
              pieces = f.opcode == 1 ? Pieces::text : Pieces::binary;
              if (f.opcode == 1) message = std::move(f.payload);
              else binary_bytes = f.payload.size();
              break;
            }
            if (f.opcode == 1) handle_text(f.payload);
            break;
          case 0: {
            if (pieces == Pieces::none) {
              fail(1002);  // a continuation of nothing
              break;
            }
            const std::uint64_t have = pieces == Pieces::text ? message.size() : binary_bytes;
            if (have + f.payload.size() > kMaxMessage) {
              fail(1009);
              break;
            }
            if (!f.fin) {
              if (pieces == Pieces::text) message += f.payload;
              else binary_bytes += f.payload.size();
              break;
            }
            // The whole message is made beside the pieces, which stay as
            // they are until it has been handled.
            if (pieces == Pieces::text) {
              std::string whole;
              whole.reserve(message.size() + f.payload.size());
              whole += message;
              whole += f.payload;
              handle_text(whole);
            }
            pieces = Pieces::none;
            binary_bytes = 0;
            std::string().swap(message);
            break;
          }
          case 8:
            s->peer_closed = true;
            // A sound close is answered with its own status; a malformed one
            // with the protocol's refusal.
            if (std::uint16_t bad = close_payload_fault(f.payload)) {
              fail(bad);
            } else {
              s->close_with(f.payload.substr(0, std::min<std::size_t>(2, f.payload.size())));
              closing = true;
            }
            break;
          case 9:
            if (!s->pong) {
              s->replies_before_pong = s->replies.size();
              s->pong_after_event = s->events_sent;
            }
            s->pong = std::move(f.payload);
            s->wake();
            break;
          default:  // pong
            break;
        }
        off += f.consumed;
        short_tries = 0;
      } catch (const std::bad_alloc&) {
        short_of_memory = true;
      }
      if (short_of_memory) {
        short_of_memory = false;
        ran_short();
      }
    }
    buf.erase(0, std::min(off, buf.size()));
  }
}

bool quiet_error(const boost::system::error_code& ec) { return ec == asio::error::operation_aborted; }

void start_writer(const std::shared_ptr<Session>& s) {
  spawn(s->socket.get_executor(), session_writer(s), [s](std::exception_ptr e) {
    // The session ends below whether or not its error could be told.
    if (e && !s->ended && !s->watch->fired()) {
      try {
        try {
          std::rethrow_exception(e);
        } catch (const boost::system::system_error& x) {
          if (!quiet_error(x.code())) report(x.code().message());
        } catch (const std::exception& x) {
          report(x.what());
        }
      } catch (const std::bad_alloc&) {
        memory_ran_out("a session's error was told");
      }
    }
    s->writer_done = true;
    if (e) s->end();  // a failed write ends the reads too
    s->finished.cancel();
  });
}

// The session's reads, until it ends, and its end: the writer sends a
// pending close frame first.
awaitable<void> session_reads(std::shared_ptr<Session> s, std::shared_ptr<Server> srv, std::uint64_t sid,
                              ConnSlot& slot, std::shared_ptr<Watchdog> watch) {
  AppHandle app = srv->app;
  std::exception_ptr err;
  try {
    co_await made_task([&] { return ws_session(s, srv, sid, slot); }, "a session began");
  } catch (...) {
    if (!s->ended && !watch->fired()) err = std::current_exception();
  }
  // The writer sends a pending close frame, then ends.
  s->reading_done = true;
  s->wake();
  while (!s->writer_done) {
    bool short_of_memory = false;
    try {
      co_await wait_on(s->finished);
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
    if (short_of_memory) rest_after_shortage("a session ended");
  }
  // On a stop, a client that has answered the close sends nothing more.
  if (s->sent_close && !s->ended && !(srv->stopping && s->peer_closed)) {
    watch->arm(kCloseLinger);
    std::array<char, 4096> sink;
    std::size_t dropped = 0;
    for (;;) {
      error_code ec;
      std::size_t n = co_await s->socket.async_read_some(asio::buffer(sink), reserved(ec));
      if (ec || n == 0 || (dropped += n) > 2 * kMaxMessage) break;
    }
  }
  watch->release();
  // The session's values go with it, once the callbacks of its last events
  // (which store them) have run.
  auto forget = [app, sid] {
    auto g = app->state.lock();
    if (g) (**g).session_values.erase(sid);
  };
  forget();
  try {
    srv->pool->submit(s->jobs, forget);
  } catch (const std::bad_alloc&) {
    // The values were taken away above; an event still running may store
    // some again, which go with the App.
  }
  if (err) std::rethrow_exception(err);
}

// Takes the socket of an upgraded connection. The session's records are
// made before it reads: a step that runs out of memory is tried again after a
// moment, and past kShortTries the connection ends.
awaitable<void> run_session(Socket& sock, std::shared_ptr<Watchdog> watch, ConnSlot& slot,
                            std::shared_ptr<Server> srv) {
  AppHandle app = srv->app;
  struct Live {
    std::list<std::weak_ptr<Session>>& list;
    std::list<std::weak_ptr<Session>>::iterator it{};
    bool listed = false;
    ~Live() {
      if (listed) list.erase(it);
    }
  } live{srv->live};
  std::shared_ptr<Session> s;
  std::uint64_t sid = 0;
  bool numbered = false, subscribed = false, writing = false;
  for (int tries = 1;; ++tries) {
    try {
      if (!s) s = std::make_shared<Session>(sock, watch);
      std::weak_ptr<Session> weak = s;
      watch->watch(s->socket, [weak] {
        if (auto p = weak.lock()) p->end();
      });
      slot.move_to(srv->sessions);
      if (!s->jobs) s->jobs = srv->pool->queue(true);
      if (!live.listed) {
        live.it = srv->live.insert(srv->live.end(), weak);
        live.listed = true;
      }
      if (!numbered) {
        auto g = app->state.lock();
        if (!g) warn_poisoned_once("open_session");
        else sid = (**g).next_session_id++;
        numbered = true;
      }
      if (!subscribed) {
        std::exception_ptr oom;
        {
          auto g = app->state.lock();
          if (g) oom = whole_on_oom([&] { s->rx = app->updates.subscribe(); });
        }
        if (oom) std::rethrow_exception(oom);
        subscribed = true;
      }
      if (!writing) {
        start_writer(s);
        writing = true;
      }
      break;
    } catch (const std::bad_alloc&) {
      if (tries >= kShortTries) throw;
    }
    rest_after_shortage("a session began");
  }
  co_await made_task([&] { return session_reads(s, srv, sid, slot, watch); }, "a session began");
}

std::string peer_address(const Socket& sock) {
  error_code ec;
  auto ep = sock.remote_endpoint(ec);
  return ec ? std::string() : ep.address().to_string();
}

// Reads a request's body to its end, dropping it; `st` is `more` when the
// client closed first.
awaitable<void> read_body(Socket& sock, Watchdog& watch, const Request& req, std::string_view early,
                          ChunkedBody::Status& st) {
  ChunkedBody chunks;
  std::uint64_t left = req.length;
  auto take = [&](std::string_view d) {
    if (req.chunked) return chunks.feed(d);
    left -= std::min<std::uint64_t>(left, d.size());
    return left == 0 ? ChunkedBody::done : ChunkedBody::more;
  };
  if (!req.chunked && req.length > kBodyCap) {
    st = ChunkedBody::too_large;
    co_return;
  }
  st = take(early);
  std::array<char, 4096> area;
  while (st == ChunkedBody::more) {
    error_code ec;
    std::size_t n = co_await sock.async_read_some(asio::buffer(area), reserved(ec));
    if (watch.fired() || ec == asio::error::eof) break;
    if (ec) throw boost::system::system_error(ec);
    st = take(std::string_view(area.data(), n));
  }
}

// Checks a request's credentials against the App's, keeping the address's
// count of failed logins; false with `answer` set (429 while the address
// must wait, else 401) when it may not go on.
bool authorized_now(Server& srv, const Socket& sock, const Request& req,
                    const std::pair<std::string, std::string>& cred, std::string& answer) {
  const auto a = req.headers.find("authorization");
  bool ok = false;
  if (a != req.headers.end()) {
    const std::string peer = peer_address(sock);
    const auto now = Clock::now();
    if (std::uint64_t wait = srv.logins.wait_seconds(peer, now)) {
      answer = plain_answer("429 Too Many Requests", "Retry-After: " + std::to_string(wait) + "\r\n");
      return false;
    }
    ok = authorized(a->second, cred);
    if (ok) srv.logins.succeeded(peer);
    else srv.logins.failed(peer, now);
  }
  if (!ok) answer = plain_answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"korvanth\"\r\n");
  return ok;
}

// Drops what the client has sent by now, up to past kBodyCap, from a
// non-blocking socket; false where nothing more can come (the client
// closed its side or failed) or past the cap.
bool drop_sent(Socket& sock, std::size_t& dropped) noexcept {
  std::array<char, 4096> sink;
  while (dropped <= kBodyCap) {
    error_code ec;
    std::size_t n = sock.read_some(asio::buffer(sink), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return true;
    if (ec || n == 0) return false;
    dropped += n;
  }
  return false;
}

// Answers kShortAnswer on a non-blocking socket and ends the sending side,
// without memory of its own (a fresh connection's send buffer takes the
// answer whole), then drops what the client has sent so far: a close with
// unread bytes would reset the connection, and the client could lose the
// answer to the reset. False where nothing more can come.
bool answer_short(Socket& sock, std::size_t& dropped) noexcept {
  error_code ec;
  sock.write_some(asio::buffer(kShortAnswer.data(), kShortAnswer.size()), ec);
  sock.shutdown(Socket::shutdown_send, ec);
  return drop_sent(sock, dropped);
}

// GCC 12 reports a mismatched delete for this coroutine's frame, which the
// frame's own operator new and delete allocate and free: a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
awaitable<void> handle_connection(std::shared_ptr<Socket> held, std::shared_ptr<Server> srv) {
  Socket sock = std::move(*held);
  held.reset();
  // Its watchdog and its place in the lists, tried again after a moment
  // when memory runs out for them.
  std::shared_ptr<Watchdog> watch;
  std::optional<ConnSlot> placed;
  for (int tries = 1; !placed; ++tries) {
    try {
      if (!watch) watch = std::make_shared<Watchdog>(sock);
      placed.emplace(srv, watch);
    } catch (const std::bad_alloc&) {
      if (tries >= kShortTries) break;
      rest_after_shortage("a client was let in");
    }
  }
  // Without its place the connection is answered short all the same.
  struct Release {
    Watchdog* w;
    ~Release() {
      if (w) w->release();
    }
  } release{watch.get()};
  ConnSlot* slot = placed ? &*placed : nullptr;
  AppHandle app = srv->app;
  // The request is read and its answer made; the answer is written below,
  // going on where a shortage cut the write. Short of memory before it, a
  // request is answered with the failure by name.
  std::string answer;
  enum class Then { close, linger, session } then = Then::close;
  bool short_of_memory = !placed;
  if (placed) try {
    std::string head;
    head.reserve(kHeadCap);
    std::array<char, kHeadCap> area;
    watch->arm(kHeadTimeout);
    // The head is read until its blank line (or the cap), so a head split over
    // several segments is answered whole.
    std::size_t end = std::string::npos;
    bool cut = false;  // the client closed its side inside the head
    for (;;) {
      error_code ec;
      std::size_t n = co_await sock.async_read_some(asio::buffer(area.data(), kHeadCap - head.size()), reserved(ec));
      if (watch->fired()) co_return;  // too slow, or evicted for a newer client
      if (ec == asio::error::eof) {
        cut = true;
        break;
      }
      if (ec) throw boost::system::system_error(ec);
      head.append(area.data(), n);
      if ((end = head_end(head)) != std::string::npos || head.size() >= kHeadCap) break;
    }
    if (head.empty()) co_return;
    Request req;
    Verdict v = kBadRequest;
    // A head past the cap is refused whole, never read in its cut form: a
    // request line that does not end within it as too long a target, else
    // as too large a set of fields (RFC 9112 3, RFC 6585 5).
    if (end == std::string::npos && !cut)
      v = {Verdict::refuse, head.find('\n') == std::string::npos ? std::string_view("414 URI Too Long")
                                                                  : std::string_view("431 Request Header Fields Too Large")};
    else if (!cut) v = parse_request(std::string_view(head).substr(0, end), req);
    if (v.kind == Verdict::quiet) co_return;
    std::string_view refusal = v.kind == Verdict::refuse ? v.status : std::string_view();
    // A body is read to its end (and dropped), within the head's time, so
    // its framing is known sound before anything is answered.
    if (refusal.empty() && (req.chunked || req.length > 0)) {
      std::string_view early = end == std::string::npos ? std::string_view() : std::string_view(head).substr(end);
      ChunkedBody::Status st = ChunkedBody::more;
      co_await read_body(sock, *watch, req, early, st);
      if (watch->fired()) co_return;
      // A body cut short is not answered: its request never arrived whole.
      if (st == ChunkedBody::more) co_return;
      if (st == ChunkedBody::bad) refusal = kBadRequest.status;
      if (st == ChunkedBody::too_large) refusal = "413 Content Too Large";
    }
    watch->disarm();
    slot->move_to(srv->others);
    std::optional<std::pair<std::string, std::string>> cred;
    if (refusal.empty()) {
      auto g = app->state.lock_ignoring_poison();
      cred = g->credentials;
    }
    const auto h = req.headers.find("host");
    if (!refusal.empty()) {
      answer = plain_answer(refusal);
      then = Then::linger;
    } else if (srv->loopback && h != req.headers.end() && !names_loopback(h->second)) {
      // Served on the loopback, only loopback names are answered: another
      // name is a remote site's, pointed at this machine.
      answer = plain_answer("421 Misdirected Request");
    } else if (cred && !authorized_now(*srv, sock, req, *cred, answer)) {
      // answered: 429 while the address waits, else 401
    } else if (req.target == "/ws") {
      if (auto bad = handshake_refusal(req)) {
        answer = std::move(*bad);
      } else if (!origin_ok(req)) {
        answer = plain_answer("403 Forbidden");
      } else {
        answer = upgrade_response(websocket_accept_key(req.headers.find("sec-websocket-key")->second));
        then = Then::session;
      }
    } else if (std::optional<std::string> page = page_html(*app, req.target)) {
      answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
      answer += std::to_string(page->size());
      answer += "\r\nConnection: close\r\n\r\n";
      answer.reserve(answer.size() + page->size());
      answer += *page;
    } else {
      answer = plain_answer("404 Not Found");
    }
  } catch (const boost::system::system_error& e) {
    if (!quiet_error(e.code()) && !watch->fired()) report(e.code().message());
    co_return;
  } catch (const std::bad_alloc&) {
    short_of_memory = true;
  } catch (const std::exception& e) {
    report(e.what());
    co_return;
  }
  std::size_t dropped = 0;
  bool linger = false;
  if (short_of_memory) {
    if (placed) memory_ran_out("a request was read");
    std::string().swap(answer);
    linger = answer_short(sock, dropped);
  } else {
    const std::string_view out = answer;
    std::size_t written = 0;
    for (int tries = 1;; ++tries) {
      bool again = false;
      try {
        co_await write_from(sock, *watch, out, written);
        break;
      } catch (const boost::system::system_error& e) {
        if (!quiet_error(e.code()) && !watch->fired()) report(e.code().message());
        co_return;
      } catch (const std::bad_alloc&) {
        if (tries >= kShortTries) co_return;
        again = true;
      }
      if (again) rest_after_shortage("a request was answered");
    }
    try {
      if (then == Then::session) {
        std::string().swap(answer);
        co_await made_task([&] { return run_session(sock, watch, *slot, srv); }, "a session began");
        co_return;
      }
      error_code ec;
      sock.shutdown(Socket::shutdown_send, ec);
    } catch (const boost::system::system_error& e) {
      if (!quiet_error(e.code()) && !watch->fired()) report(e.code().message());
    } catch (const std::bad_alloc&) {
      memory_ran_out("a session began");
    } catch (const std::exception& e) {
      report(e.what());
    }
    linger = then == Then::linger;
  }
  // After a refusal or a short answer, what the client still sends is read
  // and dropped for a moment, so that the close does not reset the
  // connection before the client has read the answer. Where there is no
  // memory to wait for its bytes, they are taken as they come between
  // rests, until the moment is up.
  if (linger) {
    const auto until = Clock::now() + kCloseLinger;
    bool armed = watch != nullptr;
    try {
      if (armed) watch->arm(kCloseLinger);
    } catch (const std::bad_alloc&) {
      armed = false;
    }
    std::array<char, 4096> sink;
    while (dropped <= kBodyCap) {
      bool rest = !armed;
      if (armed) {
        try {
          error_code ec;
          std::size_t n = co_await sock.async_read_some(asio::buffer(sink), reserved(ec));
          if (ec || n == 0) break;
          dropped += n;
        } catch (const std::bad_alloc&) {
          rest = true;
        }
      }
      if (rest) {
        if (Clock::now() >= until) break;
        rest_after_shortage("a connection was closed");
        if (!drop_sent(sock, dropped)) break;
      }
    }
    if (watch) watch->disarm();
  }
}
#pragma GCC diagnostic pop

awaitable<void> tick_timer(std::shared_ptr<Server> srv, double seconds, std::size_t position) {
  double s = (seconds > 0.01) ? seconds : 0.01;
  double ns = std::nearbyint(s * 1e9);
  if (!(ns < 9.2e18)) co_return;  // no duration holds this period
  auto period = std::chrono::nanoseconds(std::int64_t(ns));
  WaitTimer t(co_await asio::this_coro::executor);
  std::shared_ptr<CallbackPool::Queue> queue;
  AppHandle app = srv->app;
  auto due = Clock::now();
  for (;;) {
    // A tick that runs out of memory is dropped; the timer goes on.
    bool failed = false;
    try {
      if (!queue) queue = srv->timer_pool->queue(true);
      t.expires_at(due);
      co_await t.async_wait(reserved());
      // A server still sending the last publication is behind: the tick waits
      // for that round (one, so pushes from other threads cannot hold it off),
      // and the ticks that fall due meanwhile are this one.
      if (srv->behind()) co_await wait_on(*srv->round_done);
      // Named, not a temporary of the co_await expression: this compiler
      // destroys such temporaries twice.
      std::function<void()> tick = [app, position] { tick_once(*app, position); };
      co_await run_timer_job(*srv, queue, std::move(tick));
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    if (failed) memory_ran_out("a timer ticked");
    due = std::max(due + period, Clock::now());
  }
}

// Outputs that a callback names and that have no HTML yet are drawn once,
// from the registered values, on the timer threads.
awaitable<void> first_draw(std::shared_ptr<Server> srv) {
  AppHandle app = srv->app;
  std::function<void()> draw = [app] { draw_initial(*app); };
  try {
    co_await run_timer_job(*srv, srv->timer_pool->queue(true), std::move(draw));
  } catch (const std::bad_alloc&) {
    memory_ran_out("the outputs were first drawn");
  }
  srv->drawing = false;
}

// Lets a client in: its task takes the socket from `held` once it runs, so
// that a task that could not be made leaves the socket here.
void admit(const std::shared_ptr<Socket>& held, const std::shared_ptr<Server>& srv) {
  spawn(held->get_executor(), handle_connection(held, srv), asio::detached);
}

// Without memory for its task a client is let in after a moment; one that
// still finds none then is answered with the failure by name, and the
// server goes on.
void admit_or_drop(Socket sock, const std::shared_ptr<Server>& srv) {
  error_code ec;
  if (srv->open() >= kMaxConnections && !srv->evict_one()) {
    sock.close(ec);
    return;
  }
  sock.set_option(tcp::no_delay(true), ec);
  sock.non_blocking(true, ec);
  std::shared_ptr<Socket> held;
  for (int tries = 1; tries <= kShortTries; ++tries) {
    try {
      if (!held) held = std::make_shared<Socket>(std::move(sock));
      admit(held, srv);
      return;
    } catch (const std::bad_alloc&) {
    }
    rest_after_shortage("a client was let in");
  }
  // The accept loop must not wait here: only what the client has sent by
  // now is dropped before the close.
  Socket& s = held ? *held : sock;
  std::size_t dropped = 0;
  answer_short(s, dropped);
  s.close(ec);
}

// Clients are taken once the acceptor is readable, by accepts made here:
// an accept that the runtime completed itself would make the client's
// records where a shortage is thrown past this task, which would be lost.
awaitable<void> accept_loop(Acceptor& acc, std::shared_ptr<Server> srv, std::string& error) {
  for (;;) {
    error_code ec;
    bool failed = false;
    try {
      co_await acc.async_wait(Acceptor::wait_read, reserved(ec));
      if (!ec) {
        // The backlog is taken in the same turn (the acceptor does not
        // block): a crowd connecting at once is not let in one per turn of
        // everything else.
        for (int k = 0; k < 256; ++k) {
          Socket sock(acc.get_executor());
          acc.accept(sock, ec);
          if (ec) break;
          admit_or_drop(std::move(sock), srv);
        }
        if (ec == asio::error::would_block || ec == asio::error::try_again) ec = {};
      }
    } catch (const std::bad_alloc&) {
      // (A client the accept took is closed as its records are dropped.)
      failed = true;
    }
    if (failed) {
      rest_after_shortage("the server took its clients");
      continue;
    }
    if (ec) {
      if (srv->stopping) co_return;
      if (ec == asio::error::connection_aborted) continue;
      if (ec == asio::error::no_descriptors) {
        // Out of descriptors: free one the way the cap does, then try again.
        srv->evict_one();
        bool waited = false;
        try {
          WaitTimer t(acc.get_executor(), std::chrono::milliseconds(50));
          co_await t.async_wait(reserved(ec));
          waited = true;
        } catch (const std::bad_alloc&) {
        }
        if (!waited) rest_after_shortage("the server waited for a descriptor");
        continue;
      }
      error = ec.message();
      co_return;
    }
  }
}

// A stop: no new connections or callbacks at once, every session is sent a
// close frame (1001, going away), and the runtime ends once they have closed
// or after a short while.
awaitable<void> shut_down(std::shared_ptr<Server> srv, Acceptor& acc, asio::io_context& io) {
  srv->stopping = true;
  srv->pool->close();
  srv->timer_pool->close();
  error_code ec;
  acc.close(ec);
  // Short of memory for the close frames or the wait, the runtime ends at
  // once: a stop always stops.
  try {
    for (auto& w : srv->live)
      if (auto s = w.lock()) s->close_with(close_code(1001));
    WaitTimer t(io);
    const auto until = Clock::now() + kStopClose;
    while (!srv->live.empty() && Clock::now() < until) {
      t.expires_after(std::chrono::milliseconds(10));
      co_await t.async_wait(reserved(ec));
    }
  } catch (const std::bad_alloc&) {
  }
  io.stop();
}

// Clients are taken once the outputs' first drawing is done (or has taken
// long), so the first pages show them drawn. A shortage never ends the
// taking of clients: it goes on after a rest, the clients waiting in the
// backlog meanwhile.
awaitable<void> accept_after_first_draw(Acceptor& acc, std::shared_ptr<Server> srv, std::string& error) {
  const auto until = Clock::now() + kFirstDrawWait;
  for (;;) {
    bool short_of_memory = false;
    try {
      WaitTimer t(acc.get_executor());
      while (srv->drawing && !srv->stopping && Clock::now() < until) {
        t.expires_after(std::chrono::milliseconds(5));
        error_code ec;
        co_await t.async_wait(reserved(ec));
      }
      co_await accept_loop(acc, srv, error);
      co_return;
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
    if (short_of_memory) rest_after_shortage("the server took its clients");
  }
}

// A handler of the runtime that runs out of memory fails alone: the runtime
// goes on with the next one (a run that threw may be run again).
void run_io(asio::io_context& io) {
  const SegmentHold hold;
  for (;;) {
    try {
      io.run();
      return;
    } catch (const std::bad_alloc&) {
      memory_ran_out("the server answered");
    }
  }
}

// Gives the signal handlers their turn, with the interpreter lock; false
// once one raised (kept for serve to raise, the server asked to stop) or
// the interpreter is going (its exit hook stops the server).
bool signals_let_serve_on(ServerRun& run) {
  auto gil = ServerGil::take();
  if (!gil) return false;
  if (PyErr_CheckSignals() < 0) {
    run.keep_interrupt();
    return false;
  }
  return true;
}

// Signal handlers run only on the main thread, inside the interpreter: a
// server there runs its sockets on a thread of its own and gives the
// handlers their turn from the main thread, so the wait for the interpreter
// lock is never the sockets'. An exception they raise (Ctrl+C's
// KeyboardInterrupt) ends the server and is raised by serve. False, with
// nothing run, when the sockets' thread could not start.
bool run_watching_signals(asio::io_context& io, ServerRun& run, SpareRunner& spare) {
  std::exception_ptr failure;
  SizedThread sockets;
  try {
    sockets = SizedThread(sync::ThreadKind::sockets, kSocketStack, [&] {
      in_server_thread() = true;
      try {
        run_io(io);
      } catch (...) {
        failure = std::current_exception();
      }
      spare.finish();
    });
  } catch (const std::exception&) {
    return false;  // no room for it (or its records) now
  }
  bool polling = true;
  auto poll_at = Clock::now() + kSignalPoll;
  for (;;) {
    std::function<void()> job;
    const SpareRunner::Turn turn = spare.next(job, poll_at);
    if (turn == SpareRunner::Turn::done) break;
    if (turn == SpareRunner::Turn::job) {
      // It catches what it throws (the pool wrapped it).
      job();
      job = nullptr;
      if (Clock::now() < poll_at) continue;
    }
    poll_at = Clock::now() + kSignalPoll;
    if (polling) polling = signals_let_serve_on(run);
  }
  sockets.join();
  if (failure) std::rethrow_exception(failure);
  return true;
}

// A server on the main thread with no room for a thread of its sockets runs
// them on the main thread itself, and gives the signal handlers their turn
// from a timer of the runtime.
awaitable<void> watch_signals(ServerRun& run) {
  WaitTimer t(co_await asio::this_coro::executor);
  for (;;) {
    t.expires_after(kSignalPoll);
    error_code ec;
    bool short_of_memory = false;
    try {
      co_await t.async_wait(reserved(ec));
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
    if (short_of_memory) {
      rest_after_shortage("the server waited to look for signals");
      continue;
    }
    if (ec || !signals_let_serve_on(run)) co_return;
  }
}

// Made again after a rest while memory is short, so that a server short of
// memory in its first instants waits for memory and serves; false once a
// stop was asked (by App.stop, the interpreter's exit, or Ctrl+C, whose
// handler a server on the main thread lets run meanwhile).
template <class F>
bool made_while_serving(ServerRun& run, bool main_thread, const char* what, F&& make) {
  auto poll_at = Clock::now() + kSignalPoll;
  for (;;) {
    try {
      make();
      return true;
    } catch (const std::bad_alloc&) {
    }
    if (run.stop_requested()) return false;
    rest_after_shortage(what);
    if (main_thread && Clock::now() >= poll_at) {
      poll_at = Clock::now() + kSignalPoll;
      if (!signals_let_serve_on(run)) return false;
    }
  }
}

// Ends with an error text, or with none when a stop was asked.
std::optional<std::string> run_server(const std::string& host, std::uint16_t port, const AppHandle& app,
                                      ServerRun& run, bool main_thread) {
  std::optional<asio::io_context> runtime;
  // The stop goes before the runtime it reaches.
  struct Unhook {
    ServerRun& run;
    ~Unhook() { run.clear_stopper(); }
  } unhook{run};
  auto made = [&](const char* what, auto&& make) { return made_while_serving(run, main_thread, what, make); };
  std::shared_ptr<PostGate> gate;
  if (!made("the server's runtime was made", [&] {
        if (!runtime) runtime.emplace(1);
        gate = std::make_shared<PostGate>(*runtime);
      }))
    return std::nullopt;
  asio::io_context& io = *runtime;
  struct Shut {
    PostGate& gate;
    ~Shut() { gate.close(); }
  } shut{*gate};
  // Listening on the first address that takes it; `refused` says why none did.
  std::optional<Acceptor> listening;
  std::string refused;
  auto listen = [&] {
    std::vector<tcp::endpoint> eps;
    error_code ec;
    auto addr = asio::ip::make_address(host, ec);
    if (!ec) {
      eps.emplace_back(addr, port);
    } else {
      tcp::resolver res(io);
      auto r = res.resolve(host, std::to_string(port), ec);
      if (ec) {
        refused = ec.message();
        return;
      }
      for (const auto& e : r) eps.push_back(e.endpoint());
    }
    refused = "could not resolve to any address";
    listening.reset();
    Acceptor& a = listening.emplace(io);
    for (const auto& ep : eps) {
      error_code e;
      a.open(ep.protocol(), e);
      if (!e) a.set_option(Acceptor::reuse_address(true), e);
      if (!e) a.bind(ep, e);
      if (!e) a.listen(1024, e);
      if (!e) {
        refused.clear();
        return;
      }
      refused = e.message();
      error_code c;
      a.close(c);
    }
  };
  if (!made("the server began to listen", listen)) return std::nullopt;
  if (!refused.empty()) return refused;
  Acceptor& acc = *listening;
  error_code ec;
  // From here on the server waits for memory where its records find none:
  // clients wait in the backlog meanwhile.
  // A handler on these threads cannot start a server, and its Ctrl+C goes
  // to this run.
  // Under an address-space limit, threads are started only while they and
  // their work fit; past that, callbacks run on a thread that exists: the
  // main thread while it waits, else the runtime's own.
  // Made while there is room, for the operations that later find none.
  OpReserve::get().make();
  make_runtime_room(io);
  const bool limited = alloc::address_space_limited();
  const bool arenas_shared = limited && share_malloc_arenas();
  // libc's arenas are shared there, so its blocks cost a thread no space of
  // its own: the threads a burst started give all back when they end. A
  // thread started once a limit has fallen does the same (unless the user
  // chose the arenas' count): a segment of the allocator's own may no
  // longer fit.
  const bool libc_threads = arenas_shared;
  auto start = [r = &run, libc_threads] {
    if (libc_threads || (alloc::address_space_limited() && share_malloc_arenas())) alloc::use_libc_here();
    in_server_thread() = true;
    set_current_run(r);
  };
  const ThreadPlan plan = plan_threads(arenas_shared, libc_threads);
  // The sockets' thread of a main-thread server is one more thread too.
  const bool sockets_thread =
      main_thread &&
      (!limited || room_for_thread(kSocketStack + (alloc::using_mimalloc() ? kAllocatorSegment : 0)));
  SpareRunner spare;
  std::optional<CallbackPool> pool, timer_pool;
  struct StopPools {
    std::optional<CallbackPool>& a;
    std::optional<CallbackPool>& b;
    ~StopPools() {
      const auto until = Clock::now() + kStopGrace;
      if (a) a->stop(until);
      if (b) b->stop(until);
    }
  } stop_pools{pool, timer_pool};
  if (!made("the server's threads were planned", [&] {
        CallbackPool::Options options;
        if (limited) options.may_start = [bytes = plan.thread_bytes] { return room_for_thread(bytes); };
        // The main thread while it waits for the sockets' thread, else (or
        // once it cannot) the runtime's own.
        options.spare = [&spare, gate](std::function<void()>&& job) {
          return spare.take(std::move(job)) || gate->try_post(std::move(job));
        };
        // Each pool thread has its interpreter state from its start: none takes
        // the interpreter lock for the first time when memory may be short.
        options.host = &interpreter_seats();
        CallbackPool::Options timer_options = options;
        timer_options.kind = sync::ThreadKind::timer;
        if (!pool) pool.emplace(plan.sessions, kKeptThreads, start, plan.session_ceiling, std::move(options));
        if (!timer_pool)
          timer_pool.emplace(plan.timers, kKeptTimerThreads, start, plan.timer_ceiling, std::move(timer_options));
      }))
    return std::nullopt;
  if (!sockets_thread) spare.finish();
  // One wake per publication for all this server's sessions, posted from
  // the publishing thread; while one is on its way, later sends ride on it.
  // The wake's post takes its memory from a room of its own: a publication
  // made when memory has run out still reaches the sessions.
  struct Waker {
    std::atomic<bool> due{false};
    std::weak_ptr<Server> server;
    HandlerRoom room;
  };
  struct Wake {
    std::shared_ptr<Waker> w;
    using allocator_type = RoomAllocator<void>;
    allocator_type get_allocator() const noexcept { return allocator_type(&w->room); }
    void operator()() const {
      w->due.store(false);
      if (auto s = w->server.lock()) s->wake_sessions();
    }
  };
  std::shared_ptr<Server> srv;
  std::shared_ptr<Waker> waker;
  std::optional<UpdateChannel::Listener> listener;
  std::vector<double> secs;
  if (!made("the server's records were made", [&] {
        if (!srv) {
          auto made_srv = std::make_shared<Server>();
          made_srv->app = app;
          made_srv->pool = &*pool;
          made_srv->timer_pool = &*timer_pool;
          made_srv->gate = gate;
          made_srv->fanout_signal.emplace(io);
          made_srv->round_done.emplace(io);
          error_code e;
          auto local = acc.local_endpoint(e);
          made_srv->loopback = !e && local.address().is_loopback();
          srv = std::move(made_srv);
        }
        if (!waker) {
          waker = std::make_shared<Waker>();
          waker->server = srv;
        }
        if (!listener)
          listener.emplace(app->updates.listen([gate, waker = waker] {
            if (waker->due.exchange(true)) return;
            try {
              gate->post(Wake{waker});
            } catch (const std::bad_alloc&) {
              // The update is stored; the sessions get it with the next publication.
              waker->due.store(false);
              memory_ran_out("the sessions were woken for an update");
            }
          }));
        std::exception_ptr oom;
        {
          auto g = app->state.lock();
          if (g)
            oom = whole_on_oom([&] {
              secs.clear();
              for (const auto& t : (**g).timers) secs.push_back(t.seconds);
            });
        }
        if (oom) std::rethrow_exception(oom);
      }))
    return std::nullopt;
  std::string error;
  // The server's tasks start on the runtime itself (see spawn); short of
  // memory for them, they are made again after a rest, before anything else
  // runs there.
  std::size_t begun = 0;  // of its tasks, in the order below
  const std::size_t timers = secs.size();
  auto begin_tasks = [&] {
    while (!run.stop_requested()) {
      try {
        const auto ex = io.get_executor();
        for (; begun < 2 + timers + 1; ++begun) {
          if (begun == 0) {
            spawn(ex, fan_out(srv), asio::detached);
          } else if (begun == 1) {
            srv->drawing = true;
            spawn(ex, first_draw(srv), asio::detached);
          } else if (begun < 2 + timers) {
            spawn(ex, tick_timer(srv, secs[begun - 2], begun - 2), asio::detached);
          } else {
            spawn(ex, accept_after_first_draw(acc, srv, error), [&](std::exception_ptr e) {
              if (e) {
                try {
                  std::rethrow_exception(e);
                } catch (const std::exception& x) {
                  error = x.what();
                }
              }
              if (!srv->stopping) io.stop();
            });
          }
        }
        return;
      } catch (const std::bad_alloc&) {
        if (begun == 1) srv->drawing = false;
      }
      rest_after_shortage("the server started");
    }
    io.stop();
  };
  if (!made("the server's tasks were made", [&] { asio::post(io, begin_tasks); })) return std::nullopt;
  acc.non_blocking(true, ec);
  // A stop may come from any thread (App.stop, a handler, a signal, the
  // interpreter's exit); the shutdown itself runs on the runtime.
  std::atomic<std::int64_t> stop_at{0};
  std::function<void()> stopper;
  if (!made("the server's stop was made", [&] {
        stopper = [&io, &acc, &stop_at, srv] {
          std::int64_t none = 0;
          if (!stop_at.compare_exchange_strong(none, Clock::now().time_since_epoch().count())) return;
          // Started on the runtime; no memory for the orderly close, and the
          // runtime ends at once.
          try {
            asio::post(io, [&io, &acc, srv] {
              try {
                spawn(io.get_executor(), shut_down(srv, acc, io), asio::detached);
              } catch (const std::bad_alloc&) {
                io.stop();
              }
            });
          } catch (const std::bad_alloc&) {
            io.stop();
          }
        };
      }))
    return std::nullopt;
  run.set_stopper(std::move(stopper));
  // A main-thread server whose sockets' thread cannot start runs them here,
  // and looks for signals from a task of the runtime.
  if (!sockets_thread || !run_watching_signals(io, run, spare)) {
    spare.finish();
    if (main_thread &&
        !made("the server began to look for signals", [&] { asio::post(io, [&] { spawn(io.get_executor(), watch_signals(run), asio::detached); }); }))
      return std::nullopt;
    run_io(io);
  }
  run.clear_stopper();
  // A callback still running has a moment to return; one that does not is
  // left behind, and named, so the stop never waits on it.
  const std::int64_t at = stop_at.load();
  const auto from = at ? Clock::time_point(Clock::duration(at)) : Clock::now();
  for (CallbackPool* p : {&*pool, &*timer_pool})
    for (const std::string& name : p->stop(from + kStopGrace)) {
      char l[400];
      std::snprintf(l, sizeof l,
                    "korvanth webapp: %.*s did not return within 2 s of the server's stop; it is left running on its "
                    "own thread\n",
                    int(std::min<std::size_t>(name.size(), 300)), name.data());
      diag::write_line(l);
    }
  if (error.empty() && run.stop_requested()) return std::nullopt;
  return error.empty() ? std::string("server stopped") : error;
}

py::Ref serve(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  auto b = py::Borrow<AppRecord>::shared(self, nullptr);
  KORV_PARAMS(spec, "serve", 0, 2, "port", "host");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::uint32_t p = a[0] ? py::as_u32(a[0], "port") : 8787u;
  if (p > 65535) py::throw_arg_error("port", "out of range integral type conversion attempted", PyExc_OverflowError);
  std::string host = a[1] ? std::string(py::as_str(a[1], "host")) : std::string("127.0.0.1");
  if (in_server_thread()) throw py::runtime_error("Cannot start a runtime from within a runtime.");
  watch_interpreter_exit();
  AppHandle app = b->app;
  const bool main_thread = _PyOS_IsMainThread() != 0;
  ServerRun run(app.get());
  std::optional<std::string> error;
  std::exception_ptr out_of_memory;
  PyThreadState* ts = PyEval_SaveThread();
  in_server_thread() = true;
  set_current_run(&run);
  try {
    // What the served App's callbacks and pages run short of on this thread
    // is theirs, said to their sessions: serve raises only its own failure.
    const alloc::ShortageApart apart;
    error = run_server(host, std::uint16_t(p), app, run, main_thread);
  } catch (const std::bad_alloc&) {
    out_of_memory = std::current_exception();  // MemoryError, once the interpreter is back
  } catch (const std::exception& e) {
    error = e.what();
  }
  set_current_run(nullptr);
  in_server_thread() = false;
  run.mark_closed();
  restore_after_serve(ts);
  if (run.restore_interrupt()) throw py::ErrorAlreadySet();
  if (out_of_memory) std::rethrow_exception(out_of_memory);
  if (error) throw py::runtime_error(*error);
  return py::none();
}

PyObject* stop(PyObject* self, PyObject*) noexcept {
  return py::guarded([&]() -> PyObject* {
    AppHandle app = app_handle(self);
    stop_servers(app.get());
    Py_RETURN_NONE;
  });
}

constexpr char kServe[] = "App.serve()";

constexpr py::Item kItems[] = {
    py::method("serve", "serve($self, port=8787, host=\"127.0.0.1\")\n--\n\n", py::named_entry<serve, kServe>),
    py::method_noargs("stop", "stop($self)\n--\n\n", stop),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<AppRecord> reg(kBlock);

}  // namespace
}  // namespace korv::webapp

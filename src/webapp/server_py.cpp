// App.serve: one single-threaded Asio runtime on the calling thread, one task
// per connection and per timer. The wire bytes the App fixes (answers, 101,
// frames) are written here over Asio directly, so every byte stays ours.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>

#include "lib/classes.hpp"
#include "platform/net/base64.hpp"
#include "webapp/events.hpp"
#include "webapp/app_py.hpp"
#include "webapp/ws.hpp"

namespace korv::webapp {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kHeadCap = 8192;
constexpr auto kHeadTimeout = std::chrono::seconds(10);
// Connections past this many open ones are closed at accept.
constexpr std::size_t kMaxConnections = 4096;

struct Server {
  AppHandle app;
  std::size_t open = 0;
};

void report(const std::string& what) {
  std::string l = "korvanth webapp: connection error: " + what + "\n";
  std::fwrite(l.data(), 1, l.size(), stderr);
}

std::string not_found_response() {
  return "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 13\r\nConnection: close\r\n\r\n404 "
         "Not Found";
}
std::string unauthorized_response() {
  return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"korvanth\"\r\nContent-Type: "
         "text/plain\r\nContent-Length: 16\r\nConnection: close\r\n\r\n401 Unauthorized";
}
std::string forbidden_response() {
  return "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 13\r\nConnection: close\r\n\r\n403 "
         "Forbidden";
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
  std::string target;
  std::map<std::string, std::string, std::less<>> headers;
};

// False when the connection is to be closed without an answer.
bool parse_request(std::string_view head, Request& r) {
  std::size_t eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  if (line.empty()) return false;
  std::size_t sp = line.find(' ');
  if (sp == std::string_view::npos) return false;
  std::string_view rest = line.substr(sp + 1);
  r.target = std::string(rest.substr(0, rest.find(' ')));
  if (eol == std::string_view::npos) return true;
  std::string_view hs = head.substr(eol + 2);
  while (!hs.empty()) {
    std::size_t e = hs.find("\r\n");
    std::string_view h = hs.substr(0, e);
    if (h.empty()) break;
    std::size_t colon = h.find(':');
    if (colon != std::string_view::npos) {
      std::string name(trim(h.substr(0, colon)));
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      r.headers[name] = std::string(trim(h.substr(colon + 1)));
    }
    if (e == std::string_view::npos) break;
    hs.remove_prefix(e + 2);
  }
  return true;
}

bool authorized(const Request& r, const std::pair<std::string, std::string>& cred) {
  auto it = r.headers.find("authorization");
  if (it == r.headers.end()) return false;
  std::string_view v = it->second;
  if (v.size() < 6 || v.substr(0, 6) != "Basic ") return false;
  auto dec = net::base64_decode_strict(v.substr(6));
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

awaitable<void> write_all(tcp::socket& s, std::string_view data) {
  co_await asio::async_write(s, asio::buffer(data.data(), data.size()), use_awaitable);
}

// ---- WebSocket session -------------------------------------------------------

struct Session {
  explicit Session(tcp::socket sock) : socket(std::move(sock)), signal(socket.get_executor()) {
    signal.expires_at(asio::steady_timer::time_point::max());
  }
  tcp::socket socket;
  asio::steady_timer signal;  // cancelled to wake the writer
  std::deque<std::string> outgoing;
  UpdateChannel::Receiver rx;
  bool closing = false;
  bool done = false;
  void wake() { signal.cancel(); }
};

awaitable<void> session_writer(std::shared_ptr<Session> s) {
  for (;;) {
    while (auto m = s->rx.try_recv()) s->outgoing.push_back(update_frame(*m));
    if (!s->outgoing.empty()) {
      std::string f = std::move(s->outgoing.front());
      s->outgoing.pop_front();
      co_await write_all(s->socket, f);
      continue;
    }
    if (s->closing || s->done) break;
    boost::system::error_code ec;
    co_await s->signal.async_wait(asio::redirect_error(use_awaitable, ec));
    s->signal.expires_at(asio::steady_timer::time_point::max());
  }
  if (s->closing) {
    boost::system::error_code ec;
    s->socket.shutdown(tcp::socket::shutdown_send, ec);
  }
}

awaitable<void> ws_session(std::shared_ptr<Session> s, AppHandle app, std::uint64_t id) {
  std::string buf;
  std::array<char, 4096> area;
  std::string message;  // fragments of a text message being assembled
  bool assembling = false;
  auto close_with = [&](std::uint16_t code) {
    std::string p{char(code >> 8), char(code & 0xFF)};
    s->outgoing.push_back(write_ws_frame(8, p));
    s->closing = true;
    s->wake();
  };
  while (!s->closing) {
    boost::system::error_code ec;
    std::size_t n = co_await s->socket.async_read_some(asio::buffer(area), asio::redirect_error(use_awaitable, ec));
    if (ec == asio::error::eof || (!ec && n == 0)) break;
    if (ec) throw boost::system::system_error(ec);
    buf.append(area.data(), n);
    std::size_t off = 0;
    while (!s->closing) {
      WsFrame f;
      auto st = parse_ws_frame(std::string_view(buf).substr(off), f, kMaxMessage);
      if (st == ParseStatus::more) break;
      if (st == ParseStatus::too_big) {
        close_with(1009);
        break;
      }
      off += f.consumed;
      switch (f.opcode) {
        case 1:
          if (!f.fin) {
            message = std::move(f.payload);
            assembling = true;
            break;
          }
          assembling = false;
          if (auto ev = decode_event(f.payload))
            for (auto& u : on_event(*app, id, ev->id, ev->value)) s->outgoing.push_back(update_frame(u));
          s->wake();
          break;
        case 0:
          if (!assembling) break;
          if (message.size() + f.payload.size() > kMaxMessage) {
            close_with(1009);
            break;
          }
          message += f.payload;
          if (f.fin) {
            assembling = false;
            f.payload = std::move(message);
            message.clear();
            if (auto ev = decode_event(f.payload))
              for (auto& u : on_event(*app, id, ev->id, ev->value)) s->outgoing.push_back(update_frame(u));
            s->wake();
          }
          break;
        case 8: {
          // Answer a close with a close carrying the same status.
          std::string p = f.payload.substr(0, std::min<std::size_t>(2, f.payload.size()));
          s->outgoing.push_back(write_ws_frame(8, p));
          s->closing = true;
          s->wake();
          break;
        }
        case 9:
          s->outgoing.push_back(write_ws_frame(10, f.payload));
          s->wake();
          break;
        default:
          break;
      }
    }
    buf.erase(0, off);
  }
  s->done = true;
  s->wake();
}

awaitable<void> handle_connection(tcp::socket sock, std::shared_ptr<Server> srv) {
  ++srv->open;
  struct Dec {
    Server* s;
    ~Dec() { --s->open; }
  } dec{srv.get()};
  AppHandle app = srv->app;
  try {
    std::string head;
    head.reserve(kHeadCap);
    std::array<char, kHeadCap> area;
    asio::steady_timer deadline(sock.get_executor());
    deadline.expires_after(kHeadTimeout);
    bool timed_out = false;
    deadline.async_wait([&](boost::system::error_code ec) {
      if (!ec) {
        timed_out = true;
        boost::system::error_code e2;
        sock.cancel(e2);
      }
    });
    // The head is read until its blank line (or the cap), so a head split over
    // several segments is answered whole.
    for (;;) {
      boost::system::error_code ec;
      std::size_t n = co_await sock.async_read_some(asio::buffer(area.data(), kHeadCap - head.size()),
                                                    asio::redirect_error(use_awaitable, ec));
      if (ec == asio::error::eof) break;
      if (timed_out) co_return;
      if (ec) throw boost::system::system_error(ec);
      head.append(area.data(), n);
      if (head.size() >= kHeadCap || head.find("\r\n\r\n") != std::string::npos ||
          head.find("\n\n") != std::string::npos)
        break;
    }
    deadline.cancel();
    if (head.empty()) co_return;
    Request req;
    if (!parse_request(head, req)) co_return;
    std::optional<std::pair<std::string, std::string>> cred;
    {
      auto g = app->state.lock_ignoring_poison();
      cred = g->credentials;
    }
    if (cred && !authorized(req, *cred)) {
      co_await write_all(sock, unauthorized_response());
      co_return;
    }
    if (req.target == "/ws") {
      if (!origin_ok(req)) {
        co_await write_all(sock, forbidden_response());
        co_return;
      }
      auto key = req.headers.find("sec-websocket-key");
      if (key == req.headers.end()) co_return;
      co_await write_all(sock, upgrade_response(websocket_accept_key(key->second)));
      std::uint64_t sid = 0;
      auto s = std::make_shared<Session>(std::move(sock));
      {
        auto g = app->state.lock();
        if (!g) warn_poisoned_once("open_session");
        else sid = (**g).next_session_id++;
      }
      {
        auto g = app->state.lock();
        if (g) s->rx = app->updates.subscribe();
      }
      std::weak_ptr<Session> weak = s;
      auto ex = s->socket.get_executor();
      s->rx.on_send([weak, ex] {
        asio::post(ex, [weak] {
          if (auto p = weak.lock()) p->wake();
        });
      });
      asio::co_spawn(ex, session_writer(s), [s](std::exception_ptr e) {
        if (e) {
          try {
            std::rethrow_exception(e);
          } catch (const std::exception& x) {
            report(x.what());
          }
        }
        boost::system::error_code ec;
        s->socket.close(ec);
      });
      try {
        co_await ws_session(s, app, sid);
      } catch (...) {
        s->done = true;
        s->wake();
        {
          auto g = app->state.lock();
          if (g) (**g).session_values.erase(sid);
        }
        throw;
      }
      // The session's values go with it.
      auto g = app->state.lock();
      if (g) (**g).session_values.erase(sid);
      co_return;
    }
    std::optional<std::string> page = page_html(*app, req.target);
    if (!page) {
      co_await write_all(sock, not_found_response());
      co_return;
    }
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    out += std::to_string(page->size());
    out += "\r\nConnection: close\r\n\r\n";
    out += *page;
    co_await write_all(sock, out);
    boost::system::error_code ec;
    sock.shutdown(tcp::socket::shutdown_send, ec);
  } catch (const boost::system::system_error& e) {
    if (e.code() != asio::error::operation_aborted) report(e.code().message());
  } catch (const std::exception& e) {
    report(e.what());
  }
}

awaitable<void> tick_timer(AppHandle app, double seconds, std::size_t position) {
  double s = (seconds > 0.01) ? seconds : 0.01;
  double ns = std::nearbyint(s * 1e9);
  if (!(ns < 9.2e18)) co_return;  // no duration holds this period
  auto period = std::chrono::nanoseconds(std::int64_t(ns));
  asio::steady_timer t(co_await asio::this_coro::executor);
  auto due = std::chrono::steady_clock::now();
  for (;;) {
    t.expires_at(due);
    co_await t.async_wait(use_awaitable);
    tick_once(*app, position);
    due += period;  // due times keep their places; late ticks come back to back
  }
}

awaitable<void> accept_loop(tcp::acceptor& acc, std::shared_ptr<Server> srv, std::string& error) {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket sock = co_await acc.async_accept(asio::redirect_error(use_awaitable, ec));
    if (ec) {
      if (ec == asio::error::would_block || ec == asio::error::try_again ||
          ec == asio::error::connection_aborted)
        continue;
      if (ec == asio::error::no_descriptors) {
        // Out of descriptors: wait a moment instead of spinning.
        asio::steady_timer t(acc.get_executor(), std::chrono::milliseconds(50));
        co_await t.async_wait(use_awaitable);
        continue;
      }
      error = ec.message();
      co_return;
    }
    if (srv->open >= kMaxConnections) {
      sock.close(ec);
      continue;
    }
    sock.set_option(tcp::no_delay(true), ec);
    asio::co_spawn(acc.get_executor(), handle_connection(std::move(sock), srv), asio::detached);
  }
}

std::string run_server(const std::string& host, std::uint16_t port, const AppHandle& app) {
  asio::io_context io(1);
  std::vector<tcp::endpoint> eps;
  boost::system::error_code ec;
  auto addr = asio::ip::make_address(host, ec);
  if (!ec) {
    eps.emplace_back(addr, port);
  } else {
    tcp::resolver res(io);
    auto r = res.resolve(host, std::to_string(port), ec);
    if (ec) return ec.message();
    for (const auto& e : r) eps.push_back(e.endpoint());
  }
  if (eps.empty()) return "could not resolve to any address";
  tcp::acceptor acc(io);
  std::string last;
  bool bound = false;
  for (const auto& ep : eps) {
    boost::system::error_code e;
    acc.open(ep.protocol(), e);
    if (!e) acc.set_option(tcp::acceptor::reuse_address(true), e);
    if (!e) acc.bind(ep, e);
    if (!e) acc.listen(1024, e);
    if (!e) {
      bound = true;
      break;
    }
    last = e.message();
    boost::system::error_code c;
    acc.close(c);
  }
  if (!bound) return last;
  auto srv = std::make_shared<Server>();
  srv->app = app;
  std::vector<double> secs;
  {
    auto g = app->state.lock();
    if (g)
      for (const auto& t : (**g).timers) secs.push_back(t.seconds);
  }
  for (std::size_t i = 0; i < secs.size(); ++i) asio::co_spawn(io, tick_timer(app, secs[i], i), asio::detached);
  std::string error;
  asio::co_spawn(io, accept_loop(acc, srv, error), [&](std::exception_ptr e) {
    if (e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        error = x.what();
      }
    }
    io.stop();
  });
  io.run();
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
  std::string error;
  Py_BEGIN_ALLOW_THREADS;
  in_server_thread() = true;
  try {
    error = run_server(host, std::uint16_t(p), app);
  } catch (const std::exception& e) {
    error = e.what();
  }
  in_server_thread() = false;
  Py_END_ALLOW_THREADS;
  throw py::runtime_error(error);
}

constexpr py::Item kItems[] = {
    py::method("serve", "serve($self, port=8787, host=\"127.0.0.1\")\n--\n\n", py::entry<serve>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<AppRecord> reg(kBlock);

}  // namespace
}  // namespace korv::webapp

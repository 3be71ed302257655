/*
 * Decides whether a Host value names the loopback, parsing its text without a name lookup, and
 * keeps a table of failed logins by address. Each recorded failure updates the entry whose
 * deadline later wait queries read, and a success erases it. Callers pass in the current time.
 */
#include "webapp/guard.hpp"

#include <algorithm>

#include <boost/asio/ip/address.hpp>

#include "platform/text/unicode.hpp"

namespace korv::webapp {

namespace {

bool digits(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool names_loopback(std::string_view host) {
  namespace ip = boost::asio::ip;
  boost::system::error_code ec;
  if (!host.empty() && host.front() == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && digits(rest.substr(1)))) return false;
    auto a = ip::make_address_v6(std::string(host.substr(1, close - 1)), ec);
    return !ec && a.is_loopback();
  }
  // Without brackets the first colon starts the port, so a bare "::1" leaves ":1" as its port and
  // is refused.
  std::size_t colon = host.find(':');
  std::string_view name = host.substr(0, colon);
  if (colon != std::string_view::npos && !digits(host.substr(colon + 1))) return false;
  if (text::ascii_iequals(name, "localhost")) return true;
  auto a = ip::make_address_v4(std::string(name), ec);
  return !ec && a.is_loopback();
}

std::uint64_t LoginThrottle::wait_seconds(const std::string& addr, Clock::time_point now) const {
  auto it = seen_.find(addr);
  if (it == seen_.end() || it->second.until <= now) return 0;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.until - now).count();
  // Rounds up: 4001 ms left gives 5, not 4.
  return std::uint64_t((left + 999) / 1000);
}

void LoginThrottle::failed(const std::string& addr, Clock::time_point now) {
  if (seen_.size() >= kAddresses && !seen_.count(addr)) {
    // Keep the table bounded: forget the quiet addresses first, then any.
    for (auto it = seen_.begin(); it != seen_.end();)
      it = (now - it->second.last > kForget && it->second.until <= now) ? seen_.erase(it) : std::next(it);
    if (seen_.size() >= kAddresses) seen_.erase(seen_.begin());
  }
  Entry& e = seen_[addr];
  // A stale entry restarts from zero, so this failure counts as its first.
  if (e.failures && now - e.last > kForget) e = Entry{};
  ++e.failures;
  e.last = now;
  if (e.failures >= kFree) {
    // The fifth failure gives shift 0 and 5 s, then 10, 20 and 40 s; the ninth's 80 s is cut to
    // 60. The cap of 4 keeps the shift in range however many follow.
    const unsigned shift = std::min(e.failures - kFree, 4u);
    e.until = now + std::min<Clock::duration>(kFirstWait * (1u << shift), kLongestWait);
  }
}

}  // namespace korv::webapp

#pragma once
// What the server checks about who asks before it answers: whether a Host
// header names the loopback (a page served on the loopback must not answer a
// name a remote site can point at it) and how often one address may fail a
// login.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korv::webapp {

// localhost, 127.x.y.z or [::1], each with or without a port.
bool names_loopback(std::string_view host);

// Failed logins per client address: the first few go free, then each further
// failure makes the address wait longer (5 s, doubling up to a minute)
// before its next try is checked.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr unsigned kFree = 5;
  static constexpr auto kFirstWait = std::chrono::seconds(5);
  static constexpr auto kLongestWait = std::chrono::seconds(60);
  // A quiet address is forgiven after this long.
  static constexpr auto kForget = std::chrono::minutes(15);
  static constexpr std::size_t kAddresses = 4096;

  // Whole seconds (rounded up) before the address may try again; 0 when now.
  std::uint64_t wait_seconds(const std::string& addr, Clock::time_point now) const;
  void failed(const std::string& addr, Clock::time_point now);
  void succeeded(const std::string& addr) { seen_.erase(addr); }

 private:
  struct Entry {
    unsigned failures = 0;
    Clock::time_point last{};
    Clock::time_point until{};
  };
  std::unordered_map<std::string, Entry> seen_;
};

}  // namespace korv::webapp

// Where the time of one large bar chart goes: payload reading, rendering and
// finishing, for 100,000 bars. Run: build/bench/bench_bar_stages
#include <chrono>
#include <cstdio>
#include <string>

#include "bindings/call_registry.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/utils/finish.hpp"

using Clock = std::chrono::steady_clock;

static double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int main() {
  const int n = 100000;
  std::string payload = "{\"title\":\"t\",\"labels\":[";
  for (int i = 0; i < n; ++i) payload += (i ? ",\"L" : "\"L") + std::to_string(i) + "\"";
  payload += "],\"values\":[";
  for (int i = 0; i < n; ++i) payload += (i ? "," : "") + std::to_string((i * 37 % 1000) / 7.0);
  payload += "]}";
  const korv::CallEntry* bar = korv::find_call("build_bar");
  if (!bar) return 1;
  for (int round = 0; round < 3; ++round) {
    auto t0 = Clock::now();
    korv::plot::All all = korv::plot::parse_chart_input(payload);
    auto t1 = Clock::now();
    std::string page;
    bar->handler(payload, page);
    auto t2 = Clock::now();
    std::string copy = page;
    auto t3 = Clock::now();
    std::string fin = korv::plot::finish_chart_page_unrotated(std::move(copy), all.options);
    auto t4 = Clock::now();
    std::printf("parse %.1f ms | whole call %.1f ms | one page copy %.1f ms | finisher alone %.1f ms | page %.1f MB\n",
                ms(t0, t1), ms(t1, t2), ms(t2, t3), ms(t3, t4), page.size() / 1e6);
  }
  return 0;
}

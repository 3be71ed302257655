// Where the time of one bar chart goes: payload reading, rendering and
// finishing. Run: build/bench/bench_bar_stages [bars, default 100000]
#include <chrono>
#include <cstdio>
#include <string>

#include "services/registry/call_registry.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/utils/finish.hpp"

using Clock = std::chrono::steady_clock;

static double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

#include <cstdlib>

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string payload = "{\"title\":\"t\",\"labels\":[";
  // The first label has no leading comma: i = 0 appends "L0" in quotes, and later labels bring
  // their own comma, so the list needs no trimming.
  for (int i = 0; i < n; ++i) payload += (i ? ",\"L" : "\"L") + std::to_string(i) + "\"";
  payload += "],\"values\":[";
  // Values cycle below 1000 / 7: i = 1 gives 37 / 7 = 5.285714, and i = 28 wraps 1036 to 36 and
  // gives 5.142857.
  for (int i = 0; i < n; ++i) payload += (i ? "," : "") + std::to_string((i * 37 % 1000) / 7.0);
  payload += "]}";
  const korv::CallEntry* bar = korv::find_call("build_bar");
  if (!bar) return 1;
  const int rounds = n <= 10000 ? 200 : 3;
  for (int round = 0; round < rounds; ++round) {
    auto t0 = Clock::now();
    korv::plot::All all = korv::plot::parse_chart_input(payload);
    auto t1 = Clock::now();
    std::string page;
    // The handler gets the raw payload, not `all`, so this span also includes any reading it does
    // itself.
    bar->handler(payload, page);
    auto t2 = Clock::now();
    // The finisher consumes its input by move, so it gets a copy, timed apart; `page` stays whole
    // for the size printed below.
    std::string copy = page;
    auto t3 = Clock::now();
    std::string fin = korv::plot::finish_chart_page_unrotated(std::move(copy), all.options);
    auto t4 = Clock::now();
    // Only the last three rounds print, once caches and memory are warm: of 200 rounds these are
    // 197, 198 and 199.
    if (round + 3 < rounds) continue;
    std::printf("parse %.3f ms | whole call %.3f ms | one page copy %.3f ms | finisher alone %.3f ms | page %.3f MB\n",
                ms(t0, t1), ms(t1, t2), ms(t2, t3), ms(t3, t4), page.size() / 1e6);
  }
  return 0;
}

// Nanoseconds a number for the two decimal readers (the CSV loader's
// text::read_decimal and the JSON reader's list loop) on one thread, beside
// std::from_chars, for the forms real inputs carry: shortest round-trip
// forms of normal draws ("repr"), short decimals, integers and exponents.
//   bench_decimal [--n N] [--runs R]
// Built with the other benches by bash scripts/build.sh (after it,
// cmake --build build --target bench_decimal rebuilds this one)
// (then build/bench/bench_decimal).
// Prints one line per form: "<form> read_decimal <ns> json <ns> from_chars <ns>".
#include <tbb/global_control.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "best_of.hpp"
#include "platform/json/json.hpp"
#include "platform/text/decimal.hpp"

namespace {

// Comma-separated texts of one form.
std::string make_form(const std::string& form, std::size_t n) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> normal;
  std::string out;
  out.reserve(n * 24);
  char buf[64];
  for (std::size_t i = 0; i < n; ++i) {
    char* e = buf;
    if (form == "repr") {
      e = std::to_chars(buf, buf + sizeof buf, normal(rng)).ptr;
    } else if (form == "short") {
      const double d = double(std::int64_t(rng() % 2001) - 1000) / 100.0;  // "3.25", "-0.5"
      e = std::to_chars(buf, buf + sizeof buf, d).ptr;
    } else if (form == "int") {
      e = std::to_chars(buf, buf + sizeof buf, std::int64_t(rng() % 2000000) - 1000000).ptr;
    } else {  // "exp": "1.2345678e-05"
      const double d = normal(rng) * std::pow(10.0, int(rng() % 41) - 20);
      e = buf + std::snprintf(buf, sizeof buf, "%.7e", d);
    }
    if (i) out += ',';
    out.append(buf, e);
  }
  return out;
}

volatile double g_sink;

}  // namespace

int main(int argc, char** argv) {
  std::size_t n = 2000000;
  int runs = 7;
  bench::read_size_args(argc, argv, n, runs);
  tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  for (const char* form : {"repr", "short", "int", "exp"}) {
    const std::string text = make_form(form, n);
    const char* const end = text.data() + text.size();
    std::vector<double> got(n);
    // As the CSV loader calls it: the sign taken outside, the line's end as the bound.
    const double dec = bench::best_ns(runs, n, [&] {
      const char* p = text.data();
      for (std::size_t i = 0; i < n; ++i) {
        const bool neg = *p == '-';
        double v;
        const char* e = korv::text::read_decimal(p + neg, end, v);
        got[i] = neg ? -v : v;
        p = e + 1;
      }
    });
    const double lib = bench::best_ns(runs, n, [&] {
      const char* p = text.data();
      for (std::size_t i = 0; i < n; ++i) {
        double v;
        p = std::from_chars(p, end, v).ptr + 1;
        got[i] = v;
      }
    });
    // JSON lists of 50,000 (short of the parallel tail), read by the list loop.
    constexpr std::size_t kList = 50000;
    std::vector<std::string> lists;
    for (std::size_t i = 0, at = 0; i < n; i += kList) {
      std::size_t stop = at;
      for (std::size_t k = 0; k < kList && stop < text.size(); ++k) {
        stop = text.find(',', stop);
        if (stop == std::string::npos) stop = text.size();
        else if (k + 1 < kList) ++stop;
      }
      std::string l = "[";
      l.append(text, at, stop - at);
      if (!l.empty() && l.back() == ',') l.pop_back();
      l += ']';
      lists.push_back(std::move(l));
      at = stop < text.size() ? stop + 1 : stop;
    }
    std::vector<double> out;
    out.reserve(kList);
    const double js = bench::best_ns(runs, n, [&] {
      for (const std::string& l : lists) {
        out.clear();
        korv::json::Cursor c(l);
        c.begin_array();
        bool first = true;
        c.read_number_run(out, first, 0);
        g_sink = out.back();
      }
    });
    g_sink = got[n / 2];
    std::printf("%-6s read_decimal %6.2f  json %6.2f  from_chars %6.2f  ns/number\n", form, dec, js, lib);
  }
  return 0;
}

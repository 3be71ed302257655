// Nanoseconds a number for the float writers on one thread: the JSON
// writer's raw form (json::write_f64, the debug float form of every reply
// and page payload) beside std::to_chars' shortest form, for values real
// replies carry: scaled features in [0, 1), normal draws, whole numbers and
// values of any exponent. Then the data value writer of markup
// (text::write_value) beside the two-decimal writer it replaced in data
// attributes, the same values plus values of two decimals ("cents"), the
// rounds of the two rotated.
//   bench_float_text [--n N] [--runs R]
// Built with the other benches by bash scripts/build.sh (after it,
// cmake --build build --target bench_float_text rebuilds this one)
// Prints one line per form: "<form> write_f64 <ns> to_chars <ns>", then
// "<form> write_value <ns> two_decimals <ns>".
#include <algorithm>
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
#include "platform/text/numtext.hpp"

namespace {

std::vector<double> make_form(const std::string& form, std::size_t n) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> unit;
  std::vector<double> v(n);
  for (double& x : v) {
    if (form == "unit") x = unit(rng);
    else if (form == "normal") x = normal(rng);
    else if (form == "int") x = double(std::int64_t(rng() % 2000000) - 1000000);
    else if (form == "cents") x = double(std::int64_t(rng() % 2000000) - 1000000) / 100.0;
    else x = normal(rng) * std::pow(10.0, int(rng() % 61) - 30);
  }
  return v;
}

volatile std::size_t g_sink;

}  // namespace

int main(int argc, char** argv) {
  std::size_t n = 2000000;
  int runs = 7;
  bench::read_size_args(argc, argv, n, runs);
  std::string out(n * (korv::json::kF64Max + 1), '\0');
  for (const char* form : {"unit", "normal", "int", "wide"}) {
    const std::vector<double> v = make_form(form, n);
    const double ours = bench::best_ns(runs, n, [&] {
      char* p = out.data();
      for (double x : v) {
        p = korv::json::write_f64(p, x);
        *p++ = ',';
      }
      g_sink = static_cast<std::size_t>(p - out.data());
    });
    const double lib = bench::best_ns(runs, n, [&] {
      char* p = out.data();
      for (double x : v) {
        p = std::to_chars(p, p + korv::json::kF64Max, x).ptr;
        *p++ = ',';
      }
      g_sink = static_cast<std::size_t>(p - out.data());
    });
    std::printf("%-7s write_f64 %6.2f  to_chars %6.2f  ns/number\n", form, ours, lib);
  }
  // The value writer and the two-decimal writer, one round of each in turn;
  // every value text is read back once, untimed.
  for (const char* form : {"cents", "int", "unit", "normal", "wide"}) {
    const std::vector<double> v = make_form(form, n);
    double ours = 1e300, two = 1e300;
    for (int r = 0; r < runs; ++r) {
      const double a = bench::best_ns(1, n, [&] {
        char* p = out.data();
        for (double x : v) {
          p = korv::text::write_value(p, x);
          *p++ = ',';
        }
        g_sink = static_cast<std::size_t>(p - out.data());
      });
      if (r == 0) {
        const char* q = out.data();
        for (double x : v) {
          double back = 0;
          q = std::from_chars(q, out.data() + out.size(), back).ptr;
          if (back != x) {
            std::printf("%s: %.17g read back as %.17g\n", form, x, back);
            return 1;
          }
          ++q;
        }
      }
      const double b = bench::best_ns(1, n, [&] {
        char* p = out.data();
        for (double x : v) {
          p = korv::text::write_two_decimals(p, x);
          *p++ = ',';
        }
        g_sink = static_cast<std::size_t>(p - out.data());
      });
      ours = std::min(ours, a);
      two = std::min(two, b);
    }
    std::printf("%-7s write_value %6.2f  two_decimals %6.2f  ns/number\n", form, ours, two);
  }
  return 0;
}

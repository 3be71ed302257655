// JSON numbers into doubles: this reader against simdjson's on-demand parser,
// on the same ~1,000,000-number payload, interleaved, in one run.
//   build/bench/bench_json_simdjson [numbers, default 1000000] [rounds, default 15]
// Built only where Debian's libsimdjson-dev is installed.
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/array_source.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The numbers chart payloads carry: whole numbers, negatives, short decimals
// and full 17-digit doubles, in equal shares.
std::string payload(std::size_t n) {
  // A fixed nonzero start gives the same payload on each run. The three xor-shifts below never
  // turn a nonzero state into zero, so the sequence can't get stuck.
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  std::string out = "[";
  out.reserve(n * 14 + 2);
  for (std::size_t i = 0; i < n; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    char buf[40];
    int len;
    // The lowest two bits choose the form, while the digits come from higher bits. Whole numbers
    // keep 24 bits (up to 16777215) and negatives 14 bits (down to -16383).
    switch (s % 4) {
      case 0: len = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(s >> 40)); break;
      case 1: len = std::snprintf(buf, sizeof buf, "-%llu", static_cast<unsigned long long>(s >> 50)); break;
      // The value is a count of thousandths printed with four decimals, so 1234567 becomes
      // 1234.5670.
      case 2: len = std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(s >> 32) / 1000.0); break;
      // The 53 bits left by the shift fit a double exactly, and scaling by 2^-53 puts the value in
      // [0, 1). Seventeen significant digits are enough to read the same double back.
      default: len = std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(s >> 11) * 0x1p-53); break;
    }
    if (i) out += ',';
    out.append(buf, static_cast<std::size_t>(len));
  }
  out += ']';
  return out;
}

// The path chart input takes for a list of numbers.
double korv_cursor(const std::string& text, std::vector<double>& out) {
  // The cursor must already be inside the array when CursorElems draws elements from it, hence
  // begin_array first. The finished list replaces the buffer of `out`, so capacity reserved by the
  // caller isn't reused. Returning the last number needs a list that isn't empty.
  korv::json::Cursor c(text);
  if (!c.begin_array()) std::abort();
  korv::plot::detail::CursorElems src(c);
  std::optional<std::vector<double>> list;
  korv::plot::detail::read_list<korv::plot::detail::KindElem<korv::json::F64>>(src, list);
  c.finish();
  out = std::move(*list);
  return out.back();
}

// Builds the whole document as a tree, then copies the numbers out in a second pass. The tree is
// freed on return, so a caller's timing includes that too.
double korv_tree(const std::string& text, std::vector<double>& out) {
  out = std::vector<double>();
  const korv::json::Value v = korv::json::parse(text);
  for (const korv::json::Value& e : v.items()) out.push_back(korv::json::F64::read(e));
  return out.back();
}

// Into a fresh vector, as the chart input list above is.
double simd_ondemand(simdjson::ondemand::parser& parser, const simdjson::padded_string& text,
                     std::vector<double>& out) {
  out = std::vector<double>();
  // On-demand parsing reads the text as the loop advances, so `text` must outlive `doc`, and its
  // padding lets the parser read past the end. A value that is no number throws at the conversion
  // to double.
  simdjson::ondemand::document doc = parser.iterate(text);
  for (simdjson::ondemand::value e : doc.get_array()) out.push_back(double(e.get_double()));
  return out.back();
}

// Takes the vector by value, so sorting leaves the caller's order alone. Of 15 times it returns
// index 7; an even count gives the upper middle one.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  const std::string text = payload(n);
  const simdjson::padded_string padded(text);
  simdjson::ondemand::parser parser;
  std::vector<double> a, b, c;
  a.reserve(n), b.reserve(n), c.reserve(n);

  // One untimed pass of each reader warms memory and fills the vectors to compare. Equality is
  // exact, with no tolerance, so a difference in the last bit of one number stops the run before
  // any timing; -0 and 0 still count as equal.
  korv_cursor(text, a);
  korv_tree(text, b);
  simd_ondemand(parser, padded, c);
  if (a != c || b != c) {
    std::printf("readers disagree\n");
    return 1;
  }
  std::vector<double> tk, tt, ts;
  // Running all three in each round spreads a slow spell of the machine over them instead of
  // charging it to one.
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    korv_cursor(text, a);
    auto t1 = Clock::now();
    simd_ondemand(parser, padded, c);
    auto t2 = Clock::now();
    korv_tree(text, b);
    auto t3 = Clock::now();
    tk.push_back(std::chrono::duration<double>(t1 - t0).count());
    ts.push_back(std::chrono::duration<double>(t2 - t1).count());
    tt.push_back(std::chrono::duration<double>(t3 - t2).count());
  }
  const double mb = static_cast<double>(text.size()) / 1e6;
  // The factor is simdjson's time over ours, so above 1 means faster than simdjson: 10 ms against
  // its 8 ms prints 0.80x.
  const double k = median(tk), t = median(tt), s = median(ts);
  std::printf("%zu numbers, %.1f MB, medians of %d interleaved rounds\n", n, mb, rounds);
  std::printf("  korvanth cursor      %8.2f ms %8.0f MB/s  %.2fx simdjson\n", k * 1e3, mb / k, s / k);
  std::printf("  korvanth tree        %8.2f ms %8.0f MB/s  %.2fx simdjson\n", t * 1e3, mb / t, s / t);
  std::printf("  simdjson on-demand   %8.2f ms %8.0f MB/s\n", s * 1e3, mb / s);
  return 0;
}

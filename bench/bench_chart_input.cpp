// parse_chart_input on a 1,000,000-value payload: values, labels and 20
// options. Usage: bench_chart_input [payload.json] [runs]
// Without a file the payload is generated here, byte for byte the one that
// chart_input_vs_python.py writes.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "services/plot/chart_input/parse/chart_input.hpp"

namespace {

constexpr std::size_t N = 1'000'000;

std::string make_payload() {
  std::string s;
  s.reserve(N * 24);
  s += "{\"title\":\"Benchmark\",\"labels\":[";
  for (std::size_t i = 0; i < N; ++i) {
    if (i) s += ',';
    s += "\"item_" + std::to_string(i) + "\"";
  }
  s += "],\"values\":[";
  std::uint64_t x = 12345;
  for (std::size_t i = 0; i < N; ++i) {
    x = (x * 6364136223846793005ull + 1442695040888963407ull);
    const std::uint64_t r = x >> 33;
    if (i) s += ',';
    if (r % 10 == 0) s += '-';
    s += std::to_string(r % 100000) + "." + std::to_string(10 + r % 90);
  }
  s += "],";
  s += R"("width":900,"height":480,"x_label":"Item","y_label":"Value","gridlines":true,)"
       R"("sort_order":"desc","legend_position":"top","palette":[6516474,15684923,52374],)"
       R"("background":"white","orientation":"v","show_values":false,"stroke_width":1.5,)"
       R"("variant":"basic","bins":20,"fill_opacity":0.35,"priority":"1 2 3",)"
       R"("annotations":[{"kind":"hline","y":0.5,"text":"mid"}],"value_labels":true,)"
       R"("title_color":"#333","max_points":5000})";
  return s;
}

long rusage_peak_kb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// Peak RSS of this address space. getrusage's figure also keeps the peak of
// the process image before exec (a large parent's, when run from a script),
// so the bench prints both and works with this one.
long hwm_kb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return rusage_peak_kb();
}

long current_rss_kb() {
  std::ifstream f("/proc/self/statm");
  long pages_total = 0, pages_rss = 0;
  f >> pages_total >> pages_rss;
  return pages_rss * 4;
}

// Resets the peak RSS (VmHWM) so that it covers the reading alone.
bool reset_peak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return (std::fclose(f) == 0) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string payload;
  if (argc > 1 && std::string(argv[1]) != "-") {
    std::ifstream f(argv[1], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 2;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    payload = std::move(ss).str();
  } else {
    payload = make_payload();
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  const bool reset = reset_peak();
  const long base = current_rss_kb();
  std::vector<double> ms;
  std::size_t check = 0;
  long peak_first = 0;
  long rusage_first = 0;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    korv::plot::All all = korv::plot::parse_chart_input(payload);
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (r == 0) {
      peak_first = hwm_kb();
      rusage_first = rusage_peak_kb();
    }
    check += all.data.values ? all.data.values->size() : 0;
    check += all.data.labels ? all.data.labels->size() : 0;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("payload_bytes %zu\n", payload.size());
  std::printf("elements %zu\n", check / static_cast<std::size_t>(runs));
  std::printf("parse_ms_min %.2f\n", ms.front());
  std::printf("parse_ms_median %.2f\n", ms[ms.size() / 2]);
  std::printf("rss_before_kb %ld\n", base);
  std::printf("peak_rss_kb %ld\n", peak_first);
  std::printf("getrusage_maxrss_kb %ld\n", rusage_first);
  std::printf("peak_above_payload_kb %ld%s\n", peak_first - base, reset ? "" : " (peak not reset)");
  return 0;
}

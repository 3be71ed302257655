// JSON reader throughput on two deterministic ~10 MB payloads: rows of
// numbers and a list of short strings.
//   bench_json [--out DIR] [--runs N]
// With --out the payloads are also written to DIR/numbers.json and
// DIR/strings.json so that other readers can be timed on the same text.
// Prints one line per payload: "<name> <bytes> <best seconds> <MB/s>".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/json/json.hpp"

namespace {

constexpr std::size_t kTarget = 10u << 20;

struct Rng {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

// {"rows":[[...],...]} with whole numbers, negative numbers and decimals of
// the sizes chart payloads carry.
std::string numbers_payload() {
  Rng rng;
  std::string out;
  out.reserve(kTarget + 4096);
  out += "{\"rows\":[";
  bool first_row = true;
  while (out.size() < kTarget) {
    if (!first_row) out += ',';
    first_row = false;
    out += '[';
    for (int i = 0; i < 64; ++i) {
      if (i) out += ',';
      const std::uint64_t r = rng.next();
      char buf[40];
      int n;
      switch (r % 4) {
        case 0: n = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(r >> 40)); break;
        case 1: n = std::snprintf(buf, sizeof buf, "-%llu", static_cast<unsigned long long>(r >> 50)); break;
        case 2: n = std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(r >> 32) / 1000.0); break;
        default: n = std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(r >> 11) * 0x1p-53); break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    out += ']';
  }
  out += "]}";
  return out;
}

// ["label 12","Q3",...] with a few escapes and non-ASCII words.
std::string strings_payload() {
  static const char* words[] = {"alpha", "beta", "Q3", "north", "caf\xC3\xA9", "series", "x", "total",
                                "sales \\\"2024\\\"", "r\xC3\xA9gion", "a\\nb", "\\u00e9t\\u00e9"};
  Rng rng;
  std::string out;
  out.reserve(kTarget + 4096);
  out += '[';
  bool first = true;
  while (out.size() < kTarget) {
    if (!first) out += ',';
    first = false;
    const std::uint64_t r = rng.next();
    out += '"';
    out += words[r % 12];
    if (r & 0x100) {
      out += ' ';
      out += std::to_string((r >> 16) % 1000);
    }
    out += '"';
  }
  out += ']';
  return out;
}

double best_seconds(const std::string& text, int runs, std::size_t& items) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    korv::json::Value v = korv::json::parse(text);
    const auto t1 = std::chrono::steady_clock::now();
    items = v.is_array() ? v.items().size() : v.members().size();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

bool write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir;
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_json [--out DIR] [--runs N]\n");
      return 2;
    }
  }
  const std::pair<const char*, std::string> payloads[] = {{"numbers", numbers_payload()},
                                                          {"strings", strings_payload()}};
  for (const auto& [name, text] : payloads) {
    if (!out_dir.empty() && !write_file(out_dir + "/" + name + ".json", text)) {
      std::fprintf(stderr, "bench_json: cannot write %s/%s.json\n", out_dir.c_str(), name);
      return 1;
    }
    std::size_t items = 0;
    const double s = best_seconds(text, runs, items);
    std::printf("%s %zu %.6f %.1f\n", name, text.size(), s, static_cast<double>(text.size()) / s / 1e6);
  }
  return 0;
}

// Name resolution of the call door for an alias near the end of the static
// table (target: under 1 us), and a registry name that passes through.
// Run: build/bench/bench_dispatch
#include <chrono>
#include <cstdio>
#include <string>

#include "services/registry/call_registry.hpp"

int main() {
  const char* names[] = {"wordcloud", "build_bar", "ml_ridge", "DBSCAN"};
  for (const char* name : names) {
    constexpr int kIters = 200000;
    std::size_t sink = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kIters; ++i) {
      std::string resolved = korv::resolve_call_name(name);
      const korv::CallEntry* e = korv::find_call(resolved);
      sink += resolved.size() + (e != nullptr);
    }
    auto t1 = std::chrono::steady_clock::now();
    double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / kIters;
    std::printf("%-12s resolve + registry walk: %7.1f ns per call (target < 1000 ns) [%zu]\n", name, ns, sink % 7);
  }
  return 0;
}

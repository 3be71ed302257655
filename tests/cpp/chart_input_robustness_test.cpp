// Mutated payloads: whatever the bytes, the reader answers a record or the
// one fallback line, and never crashes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"

namespace {

const std::vector<std::string> kSeeds = {
    R"({"title":"T","labels":["a","b"],"values":[1,2.5,-3e2],"variant":"grouped","width":900})",
    R"({"series":[[1,2],[3,NaN]],"series_names":["x","y"],"annotations":[{"kind":"line","x":1,"y":2}]})",
    R"({"x":[1,2,3],"y":[4,5,6],"colors":["#fff","red"],"show_legend":true,"palette":["#111"],"opacity":0.5})",
    R"({"title":"\u00e9\ud83d\ude00","labels":["\"q\"","<b>"],"values":[Infinity,-Infinity,1e308]})",
    "[[[[[[[[[[{}]]]]]]]]]]",
};

// Applies one to four random edits: insert a piece, erase up to three bytes, overwrite one byte,
// or cut the tail. A cut at 0 can leave an empty payload if it is the last edit; otherwise the
// next round starts again from "{".
std::string mutate(std::string s, std::mt19937& rng) {
  static const char* kPieces[] = {"{", "}", "[", "]", ",", ":", "\"", "\\", "NaN", "-", "1e999", "null",
                                  "\\u", "\\ud800", "\x80", "\xff", " ", "\n", "true", "0.5", "\"title\":1"};
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    if (s.empty()) s = "{";
    // The + 1 lets an insert land at the very end, which is why erase and overwrite check at
    // against the size first.
    std::size_t at = rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0: s.insert(at, kPieces[rng() % std::size(kPieces)]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 3); break;
      case 2: if (at < s.size()) s[at] = char(rng() % 256); break;
      case 3: s.resize(at); break;
    }
  }
  return s;
}

// The strict size test demands a non-empty reason between head and tail, and the newline test
// allows exactly one line.
bool is_fallback_line(const std::string& err) {
  const std::string head = "korvanth: failed to parse chart input JSON (";
  const std::string tail = "), using defaults\n";
  return err.size() > head.size() + tail.size() && err.compare(0, head.size(), head) == 0 &&
         err.compare(err.size() - tail.size(), tail.size(), tail) == 0 &&
         err.find('\n') == err.size() - 1;
}

}  // namespace

TEST(ChartInputRobustness, MutatedPayloadsGiveARecordOrOneLine) {
  // The fixed seed and plain modulo, with no library distribution, repeat the same payloads on
  // every run.
  std::mt19937 rng(20261218);
  int fallbacks = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string payload = mutate(kSeeds[i % kSeeds.size()], rng);
    testing::internal::CaptureStderr();
    korv::plot::All all = korv::plot::parse_chart_input(payload);
    std::string err = testing::internal::GetCapturedStderr();
    // A mutated width or height of 0 or less reads, with the least page's line.
    if (const std::size_t at = err.find("no page size"); at != std::string::npos && err.rfind("korvanth: the ", at) == 0)
      err.erase(0, err.find('\n', at) + 1);
    if (err.empty()) continue;
    ++fallbacks;
    ASSERT_TRUE(is_fallback_line(err)) << "payload: " << payload << "\nstderr: " << err;
    // A failed parse must not leak fields read before the error, such as a title already seen.
    EXPECT_EQ(all.title, "");
  }
  EXPECT_GT(fallbacks, 1000);  // the mutations do reach the failure paths
}

TEST(ChartInputRobustness, DeepAndWideDocumentsStayBounded) {
  // The object is level one and each loop adds depth - 1 brackets, so 127 means one object around
  // 126 arrays. That is the deepest that still parses; 128 hits the limit, even under an unknown
  // key.
  for (int depth : {126, 127, 128, 5000}) {
    std::string p = "{\"no_such_key\":";
    for (int d = 1; d < depth; ++d) p += '[';
    for (int d = 1; d < depth; ++d) p += ']';
    p += '}';
    testing::internal::CaptureStderr();
    korv::plot::parse_chart_input(p);
    const std::string err = testing::internal::GetCapturedStderr();
    if (depth <= 127) EXPECT_EQ(err, "") << depth;
    else EXPECT_NE(err.find("recursion limit exceeded"), std::string::npos) << depth;
  }
}
